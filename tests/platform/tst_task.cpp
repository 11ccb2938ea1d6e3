// Work off the interface thread: results reach the context's thread, a cancelled or
// orphaned task delivers nothing, errors arrive as text, progress arrives in order,
// and cancelAndWait returns only once the work has stopped.

#include "platform/task.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>

using lune::TaskControl;

namespace {

// Work that runs until it is cancelled or let go, checking between "rows".
int untilCancelled(TaskControl &control, const std::shared_ptr<std::atomic_int> &rows,
                   const std::shared_ptr<std::atomic_bool> &release)
{
    while (!control.cancelled() && !release->load()) {
        ++*rows;
        QThread::msleep(1);
    }
    return rows->load();
}

} // namespace

class TestTask : public QObject
{
    Q_OBJECT

private slots:
    void resultArrivesOnTheContextThread()
    {
        QObject context;
        QThread *deliveredOn = nullptr;
        int result = 0;
        QThread *workedOn = nullptr;
        lune::startTask<int>(
            &context,
            [&workedOn](TaskControl &) {
                workedOn = QThread::currentThread();
                return 42;
            },
            [&](int value) {
                result = value;
                deliveredOn = QThread::currentThread();
            },
            {});
        QTRY_COMPARE(result, 42);
        QCOMPARE(deliveredOn, QThread::currentThread());
        QVERIFY(workedOn != QThread::currentThread());
    }

    void errorsArriveAsText()
    {
        QObject context;
        QString error;
        bool done = false;
        lune::startTask<int>(
            &context, [](TaskControl &) -> int { throw std::runtime_error("database is locked"); },
            [&done](int) { done = true; }, [&error](const QString &e) { error = e; });
        QTRY_COMPARE(error, QStringLiteral("database is locked"));
        QVERIFY(!done);
    }

    void progressArrivesInOrder()
    {
        QObject context;
        QList<int> seen;
        int total = 0;
        bool done = false;
        lune::startTask<int>(
            &context,
            [](TaskControl &control) {
                for (int i = 1; i <= 5; ++i) {
                    control.progress(i, 5);
                    QThread::msleep(5);
                }
                return 5;
            },
            [&done](int) { done = true; }, {},
            [&](int value, int of) {
                seen << value;
                total = of;
            });
        QTRY_VERIFY(done);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(total, 5);
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    }

    // Cancelling returns at once, the work stops at its next check and nothing is
    // delivered; cancelAndWait returns only when the work has returned.
    void cancelledWorkStopsAndDeliversNothing()
    {
        QObject context;
        auto rows = std::make_shared<std::atomic_int>(0);
        auto release = std::make_shared<std::atomic_bool>(false);
        bool delivered = false;
        lune::TaskHandle task = lune::startTask<int>(
            &context, [rows, release](TaskControl &c) { return untilCancelled(c, rows, release); },
            [&delivered](int) { delivered = true; },
            [&delivered](const QString &) { delivered = true; });
        QTRY_VERIFY(rows->load() > 3);
        QVERIFY(task.running());
        task.cancelAndWait();
        QVERIFY(!task.running());
        const int stoppedAt = rows->load();
        QTest::qWait(50);
        QCOMPARE(rows->load(), stoppedAt);
        QVERIFY(!delivered);
    }

    // A context that goes first (a window closed while it counts) gets nothing, and
    // nothing crashes when the work ends later.
    void contextGoneBeforeTheWorkEnds()
    {
        auto rows = std::make_shared<std::atomic_int>(0);
        auto release = std::make_shared<std::atomic_bool>(false);
        auto delivered = std::make_shared<bool>(false);
        lune::TaskHandle task;
        {
            auto *context = new QObject;
            task = lune::startTask<int>(
                context,
                [rows, release](TaskControl &c) { return untilCancelled(c, rows, release); },
                [delivered](int) { *delivered = true; }, {});
            QTRY_VERIFY(rows->load() > 3);
            delete context;
        }
        release->store(true);
        QTRY_VERIFY(!task.running());
        QTest::qWait(50);
        QVERIFY(!*delivered);
    }
};

QTEST_GUILESS_MAIN(TestTask)
#include "tst_task.moc"
