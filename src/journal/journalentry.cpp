/*
 * Carries out the entry editor's rules without widgets: blank checks, date clamping for the picker
 * and for stored rows, line-end handling, and EditorBaseline. A load calls lock(), startNew() or
 * showStored(). hasUnsavedChanges() then compares the editor against the shown values.
 * fieldsToStore() writes back the stored value itself for every field still shown as loaded.
 */
#include "journalentry.h"

#include <algorithm>

namespace lune::journal {

bool isBlank(const QString &text)
{
    // An empty string passes the loop untouched, so it counts as blank.
    for (const QChar c : text) {
        if (c != QLatin1Char(' '))
            return false;
    }
    return true;
}

EntryProblem validateEntry(const QString &name, const QString &text)
{
    if (isBlank(name))
        return EntryProblem::NameBlank;
    if (isBlank(text))
        return EntryProblem::TextBlank;
    return EntryProblem::None;
}

int daysInMonth(int month, int year)
{
    const QDate first(year, month, 1);
    // An impossible month (0, 13) or year 0 makes no valid first day; 31 is then the widest bound.
    if (!first.isValid())
        return 31;
    // February 2024: 2024-02-01 plus a month is 2024-03-01, minus a day 2024-02-29, so 29.
    return first.addMonths(1).addDays(-1).day();
}

int clampDay(int day, int month, int year)
{
    return std::min(day, daysInMonth(month, year));
}

int yearPosition(const QList<int> &years, int year)
{
    // In {1990, 2000}, 1995 goes to index 1 and 2000 is found at index 1.
    return int(std::lower_bound(years.begin(), years.end(), year) - years.begin());
}

QDate storedDate(const QVariant &year, const QVariant &month, const QVariant &day)
{
    // A value that is not a number reads as 0 and so becomes year 1.
    int y = year.toInt();
    if (y == 0)
        y = 1; // the calendar has no year 0
    const int m = std::clamp(month.toInt(), 1, 12);
    // A stored 2023, 2, 31 shows as 2023-02-28; a month of 0 shows as January.
    const int d = std::clamp(day.toInt(), 1, daysInMonth(m, y));
    return QDate(y, m, d);
}

QString fullYearDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // "M/d/yy" becomes "M/d/yyyy"; a format that already has "yyyy" is left alone.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString lineEndOf(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An LF before any CR means the text's first line end is LF.
        if (text.at(i) == QLatin1Char('\n'))
            break;
        if (text.at(i) == QLatin1Char('\r')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                return QStringLiteral("\r\n");
            return QStringLiteral("\r");
        }
    }
    return QStringLiteral("\n");
}

QString withLineEnds(const QString &text, const QString &lineEnd)
{
    if (lineEnd == QLatin1String("\n"))
        return text;
    QString out = text;
    out.replace(QLatin1Char('\n'), lineEnd);
    return out;
}

void EditorBaseline::lock()
{
    m_mode = Mode::Locked;
    m_id.clear();
    m_stored = {};
    m_shown = {};
}

void EditorBaseline::startNew(const QDate &today)
{
    m_mode = Mode::New;
    m_id.clear();
    m_stored = {};
    m_shown = {QString(), QString(), today};
}

void EditorBaseline::showStored(const QString &id, const StoredFields &stored,
                                const EditorValues &shown)
{
    m_mode = Mode::Stored;
    m_id = id;
    m_stored = stored;
    m_shown = shown;
}

bool EditorBaseline::hasUnsavedChanges(const QString &name, const QDate &date, bool textMayDiffer,
                                       const std::function<QString()> &text) const
{
    if (m_mode == Mode::Locked)
        return false;
    if (name != m_shown.name || date != m_shown.date)
        return true;
    // The short-circuit keeps the costly text() call from running unless textMayDiffer.
    return textMayDiffer && text() != m_shown.text;
}

StoredFields EditorBaseline::fieldsToStore(const EditorValues &current) const
{
    StoredFields out {current.name, current.text, current.date.year(), current.date.month(),
                      current.date.day()};
    // New entries keep the editor's values as they are.
    if (m_mode != Mode::Stored)
        return out;
    if (current.name == m_shown.name)
        out.journalName = m_stored.journalName;
    if (current.text == m_shown.text)
        out.journalText = m_stored.journalText;
    else
        out.journalText = withLineEnds(current.text, lineEndOf(m_stored.journalText.toString()));
    // A shown date clamped from an impossible stored one still writes the stored numbers back when
    // the user left it.
    if (current.date == m_shown.date) {
        out.year = m_stored.year;
        out.month = m_stored.month;
        out.day = m_stored.day;
    }
    return out;
}

LeaveStep leaveStep(bool unsaved, LeaveAnswer answer)
{
    if (!unsaved)
        return LeaveStep::Go;
    switch (answer) {
    case LeaveAnswer::Yes: return LeaveStep::SaveThenGo;
    case LeaveAnswer::No: return LeaveStep::DiscardThenGo;
    case LeaveAnswer::Cancel: return LeaveStep::Stay;
    }
    return LeaveStep::Stay;
}

} // namespace lune::journal
