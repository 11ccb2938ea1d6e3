#pragma once
// The rules of the entry editor that need no widgets: the blank checks before a
// save, what counts as an unsaved change, what a save writes, and the date rules
// of the date picker.

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <functional>

namespace lune::journal {

inline const QString kNameBlankMessage = QStringLiteral("Journal Name cannot be blank.");
inline const QString kTextBlankMessage = QStringLiteral("Journal Entry cannot be blank.");
inline const QString kDeleteQuestion
    = QStringLiteral("Are you sure you want to delete this journal entry ?");
inline const QString kSaveChangesQuestion
    = QStringLiteral("Do you want to save the changes to this journal entry?");

// ---------------------------------------------------------------------------
// Blank checks

// Only the space character counts as blank; tabs and line breaks do not.
bool isBlank(const QString &text);

enum class EntryProblem { None, NameBlank, TextBlank };
// The first problem only: the name's before the text's.
EntryProblem validateEntry(const QString &name, const QString &text);

// ---------------------------------------------------------------------------
// Dates

constexpr int kFirstPickerYear = 1980;
constexpr int kLastPickerYear = 2099;

// Days of month in year (Gregorian): the day before the first of the next month.
int daysInMonth(int month, int year);
// day, or the last day of month in year when day lies beyond it.
int clampDay(int day, int month, int year);
// Where year goes in an ascending list of years: its index when present, otherwise the
// index that keeps the list ascending once it is inserted there.
int yearPosition(const QList<int> &years, int year);
// The date an entry stored as year, month, day shows: exactly that date when it is a
// calendar date; a foreign row's impossible date is brought to the nearest one.
QDate storedDate(const QVariant &year, const QVariant &month, const QVariant &day);
// The locale's short date format with the year written in full: a journal spans
// decades, and "1/5/97" is easily misread.
QString fullYearDateFormat(const QLocale &locale);

// ---------------------------------------------------------------------------
// Line ends

// The editor shows CR LF, CR and LF alike as line breaks and gives its text back with LF.
// A text's line end is its first one ("\r\n", "\r" or "\n"); LF when it has none.
QString lineEndOf(const QString &text);
// text, whose lines end in LF, with lineEnd at the end of each line instead.
QString withLineEnds(const QString &text, const QString &lineEnd);

// ---------------------------------------------------------------------------
// Unsaved changes

// What the editor holds.
struct EditorValues
{
    QString name;
    QString text;
    QDate date;
};

// The fields a save writes, in the store's own values.
struct StoredFields
{
    QVariant journalName;
    QVariant journalText;
    QVariant year;
    QVariant month;
    QVariant day;
};

// What the editor was loaded with, so that it can tell unsaved changes and write
// back a stored value unchanged when the user did not change it.
class EditorBaseline
{
public:
    enum class Mode {
        Locked, // nothing is being edited
        New, // a new entry, not stored yet
        Stored // a stored entry, id()
    };

    Mode mode() const { return m_mode; }
    // The stored entry's Id as text ("42"); empty unless Mode::Stored.
    const QString &id() const { return m_id; }
    // The values the editor showed when it was loaded (empty on today for a new entry).
    const EditorValues &shown() const { return m_shown; }

    void lock();
    // A new entry starts empty on today.
    void startNew(const QDate &today);
    // A stored entry: the fields as read from the store and the values the editor shows
    // for them (the editor may write line ends or dates in its own way).
    void showStored(const QString &id, const StoredFields &stored, const EditorValues &shown);

    // True when the editor holds values that differ from what it was loaded with.
    // text is only asked for when textMayDiffer (reading a long text costs time).
    bool hasUnsavedChanges(const QString &name, const QDate &date, bool textMayDiffer,
                           const std::function<QString()> &text) const;

    // What a save of current writes: each field as the user left it, or the stored
    // value itself where the editor still shows what was loaded. An edited text keeps
    // the stored text's line ends (see lineEndOf); a new entry's lines end in LF.
    StoredFields fieldsToStore(const EditorValues &current) const;

private:
    Mode m_mode = Mode::Locked;
    QString m_id;
    StoredFields m_stored;
    EditorValues m_shown;
};

// The question when unsaved changes would be left: Yes saves, No discards, Cancel stays.
enum class LeaveAnswer { Yes, No, Cancel };
enum class LeaveStep {
    Go, // nothing unsaved: go on without asking
    SaveThenGo, // go on only if the save succeeds
    DiscardThenGo,
    Stay
};
// Whether to ask at all: only when something is unsaved.
inline bool mustAskBeforeLeaving(bool unsaved)
{
    return unsaved;
}
LeaveStep leaveStep(bool unsaved, LeaveAnswer answer);

} // namespace lune::journal
