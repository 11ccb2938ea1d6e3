#pragma once
// What the window benchmarks share: one work area for their program windows, and a
// main that runs the benchmarks with a quiet fake platform (every question gets its
// default answer, the update reminder is up to date) and closes the journal after.

#include "support/testhost.h"

#include <QEvent>
#include <QObject>

namespace lune::bench {

// Shown at 1280 x 900 on first use; kept for the whole run.
TestHost &benchHost();

// Watches for the first paint of a widget (install it as an event filter).
class PaintSpy : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The whole main of a window benchmark.
int runWindowBenchmarks(int argc, char **argv);

} // namespace lune::bench
