#pragma once
// Error boundaries for event handlers. No exception may cross Qt's event loop:
// handlers whose errors "pass out" run inside guarded(), which shows the
// description and leaves the program running; handlers that ignore errors run
// each step inside ignoringErrors().

#include <QString>
#include <exception>
#include <utility>

class QWidget;

namespace lune {

// Shows description in an error box captioned with the application title.
void reportError(QWidget *parent, const QString &description);

template<typename F> bool guarded(QWidget *parent, F &&step) noexcept
{
    try {
        std::forward<F>(step)();
        return true;
    } catch (const std::exception &e) {
        reportError(parent, QString::fromUtf8(e.what()));
    } catch (...) {
        reportError(parent, QStringLiteral("Unexpected error"));
    }
    return false;
}

template<typename F> bool ignoringErrors(F &&step) noexcept
{
    try {
        std::forward<F>(step)();
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace lune
