#pragma once
// The update reminder's decision, free of windows and settings.

#include <QDate>
#include <QVariant>
#include <optional>

namespace lune {

inline const QString kReminderSettingKey = QStringLiteral("LastUpdateReminder");

enum class ReminderDecision {
    StoreToday, // first start (or an unreadable value): remember today, ask nothing
    Ask, // ask the question, then remember today whatever the answer
    Nothing,
};

// The stored value as a date; nullopt when absent or not readable as a date.
std::optional<QDate> readReminderDate(const QVariant &stored);
QVariant reminderValue(const QDate &day);

// Asks when the stored day lies more than 14 days before or after today.
ReminderDecision decideReminder(const std::optional<QDate> &stored, const QDate &today);

} // namespace lune
