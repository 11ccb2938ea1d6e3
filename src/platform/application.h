#pragma once
#include <QApplication>

namespace lune {

// Last line of defence: an exception that escapes a handler is reported
// instead of unwinding through the event loop.
class Application : public QApplication
{
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace lune
