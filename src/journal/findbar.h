#pragma once
// The Find in Journal bar above the journal tree: the search box, how many entries the
// tree shows, and a close button. It also keeps what the tree is narrowed by (a search
// or one symbol), which the journal window reads when it rebuilds or marks.

#include "journalsearch.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;

namespace lune {

inline const QString kFindPlaceholder = QStringLiteral("Find in journal");
inline const QString kFindSearching = QStringLiteral("Searching…");
inline const QString kFindNoMatch = QStringLiteral("No entries match");
inline const QString kFindCloseTip = QStringLiteral("Close the search and show every entry (Esc)");

// "3 of 120 entries", "1 of 1 entry", or kFindNoMatch.
QString findCountText(int shown, int total);
// "Entries holding “water”: 12".
QString symbolCountText(const QString &keyword, int count);

class FindBar : public QWidget
{
    Q_OBJECT
public:
    enum class Mode { Off, Search, Symbol };

    explicit FindBar(QWidget *parent = nullptr);

    QLineEdit *box() const { return txtFind; }
    QLabel *countLabel() const { return lblFindCount; }

    // Shown with the box focused and its text selected.
    void open();
    // Sets the box without it counting as typed.
    void setBoxQuietly(const QString &text);
    void setCount(const QString &text);

    // What the tree is narrowed by.
    Mode mode = Mode::Off;
    journal::JournalSearch *search = nullptr;
    // The search's latest result shown in the tree, its words marked in the text.
    journal::SearchResult result;
    // The symbol, and the entries that hold it.
    QString symbol;
    QSet<qint64> symbolIds;
    // Entries saved while the tree is narrowed: shown until the narrowing changes, so a
    // save never makes the entry being edited vanish from the tree.
    QSet<qint64> pinned;
    // The search index follows the store; false when it must be read again.
    bool indexCurrent = false;
    // Set by a save or deletion that has already brought the index up to date.
    bool indexUpdated = false;
    // How many rows the tree measures for its width when it shows them all.
    int measuredRows = 1000;
    // Marks the hits again once the editor's text has settled.
    QTimer *markTimer = nullptr;
    // An entry was just opened: the next marking brings its first hit into sight.
    bool revealHit = false;

signals:
    // The box's text, typed or cleared by the user.
    void textEdited(const QString &text);
    void closeRequested();
    // Down or Enter in the box: on to the entries found.
    void treeRequested();
    // A narrowed tree (or the whole tree again) is shown for the box's text.
    void resultShown(const QString &query);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *txtFind = nullptr;
    QLabel *lblFindCount = nullptr;
    QToolButton *cmdFindClose = nullptr;
    bool m_quiet = false;
};

} // namespace lune
