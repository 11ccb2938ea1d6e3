#pragma once
// Stands in for the launcher: a work area for program windows and the welcome
// panel's visibility. Installed as the program host while it lives.

#include "shell/programwindow.h"

#include <QMdiArea>

namespace lune {

class TestHost : public ProgramHost
{
public:
    TestHost() { setProgramHost(this); }
    ~TestHost() override
    {
        if (programHost() == this)
            setProgramHost(nullptr);
    }
    TestHost(const TestHost &) = delete;
    TestHost &operator=(const TestHost &) = delete;

    QMdiArea area;
    bool welcome = true;

    QMdiArea *workArea() override { return &area; }
    void setWelcomeVisible(bool visible) override { welcome = visible; }
    bool welcomeVisible() const override { return welcome; }
};

} // namespace lune
