/*
 * Converts the last reminder day to and from an ISO date string and decides between storing today,
 * asking, or doing nothing.
 */
#include "reminder.h"

namespace lune {

std::optional<QDate> readReminderDate(const QVariant &stored)
{
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    const QDate d = QDate::fromString(stored.toString().trimmed(), Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

QVariant reminderValue(const QDate &day)
{
    return day.toString(Qt::ISODate);
}

ReminderDecision decideReminder(const std::optional<QDate> &stored, const QDate &today)
{
    if (!stored)
        return ReminderDecision::StoreToday;
    // Stored March 1, today March 20: d is -19, outside ±14, so ask; 14 days either way does
    // nothing.
    const qint64 d = today.daysTo(*stored); // stored - today, in calendar days
    if (d < -14 || d > 14)
        return ReminderDecision::Ask;
    return ReminderDecision::Nothing;
}

} // namespace lune
