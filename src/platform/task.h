#pragma once
// Work off the interface thread, one way for every tool: the work runs on Qt's thread
// pool and asks its control between rows whether it is still wanted; its result, or
// the text of what it threw, reaches a callback on the context object's thread, and
// only while the context exists and the task was not cancelled. Cancelling never
// waits; cancelAndWait() does, for the one caller that must know the work has let go
// of the stores (a restore, before it replaces them).
//
// No widgets here: the journal's core uses it.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace lune {

// What the work sees: whether it is still wanted, and where to report progress.
class TaskControl
{
public:
    virtual ~TaskControl() = default;
    virtual bool cancelled() const = 0;
    virtual void progress(int done, int total) = 0;
};

// A task once started; empty by default. Copies refer to the same task.
class TaskHandle
{
public:
    TaskHandle() = default;
    explicit TaskHandle(QFuture<void> future) : m_future(std::move(future)) { }

    // The work stops at its next check; nothing more is delivered. Never waits.
    void cancel() { m_future.cancel(); }
    // As cancel(), then waits until the work has returned (it checks between rows).
    void cancelAndWait()
    {
        m_future.cancel();
        m_future.waitForFinished();
    }
    bool running() const { return m_future.isRunning(); }

private:
    QFuture<void> m_future;
};

template<typename T> struct TaskOutcome
{
    std::optional<T> value;
    QString error;
};

// Runs work(control) on the thread pool. done(result) or failed(error text) runs on
// context's thread once the work returns or throws, unless the task was cancelled or
// context is gone; progress(done, total), when given, runs there as the work reports.
// work must not touch context: it runs while the interface goes on.
template<typename T>
TaskHandle startTask(QObject *context, std::function<T(TaskControl &)> work,
                     std::function<void(T)> done, std::function<void(const QString &)> failed,
                     std::function<void(int, int)> progress = {})
{
    using Outcome = TaskOutcome<T>;
    // What QtConcurrent::run does with a promise, without linking the module (every
    // library linked costs the start-up).
    auto shared = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = shared->future();
    shared->start();
    QThreadPool::globalInstance()->start([shared, work] {
        QPromise<Outcome> &promise = *shared;
        struct Control final : TaskControl
        {
            explicit Control(QPromise<Outcome> &p) : promise(p) { }
            bool cancelled() const override { return promise.isCanceled(); }
            void progress(int done, int total) override
            {
                promise.setProgressRange(0, total);
                promise.setProgressValue(done);
            }
            QPromise<Outcome> &promise;
        } control(promise);
        Outcome outcome;
        try {
            outcome.value.emplace(work(control));
        } catch (const std::exception &e) {
            outcome.error = QString::fromUtf8(e.what());
        } catch (...) {
            outcome.error = QStringLiteral("Unexpected error");
        }
        promise.addResult(std::move(outcome));
        promise.finish();
    });
    // A child of context: gone with it, and with it every delivery.
    auto *watcher = new QFutureWatcher<Outcome>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, done = std::move(done), failed = std::move(failed)] {
                         const QFuture<Outcome> finished = watcher->future();
                         watcher->deleteLater();
                         if (finished.isCanceled() || finished.resultCount() == 0)
                             return;
                         Outcome outcome = finished.result();
                         if (outcome.value)
                             done(std::move(*outcome.value));
                         else if (failed)
                             failed(outcome.error);
                     });
    if (progress)
        QObject::connect(watcher, &QFutureWatcherBase::progressValueChanged, watcher,
                         [watcher, progress = std::move(progress)](int value) {
                             if (!watcher->isCanceled())
                                 progress(value, watcher->progressMaximum());
                         });
    watcher->setFuture(future);
    return TaskHandle(QFuture<void>(future));
}

} // namespace lune
