// Find in Journal: the bar above the tree, the tree narrowed to what was found (or to
// the entries holding one symbol), and the hits marked in the shown entry's text.

#include "journalwindow.h"

#include "findbar.h"
#include "journalsearch.h"
#include "journaltree.h"

#include "keywords/keywordmatcher.h"
#include "platform/guard.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <QTreeView>

#include <optional>

namespace lune {

using namespace journal;

namespace {

// Tells our marks from other extra selections of the editor.
constexpr int kFindMarkProperty = QTextFormat::UserProperty + 0x46;
// More marks than this in one text (a one-letter search in a very long entry) would
// slow typing and painting down for no use: the first ones are marked.
constexpr std::size_t kMostMarks = 10000;

QTextCharFormat findMarkFormat()
{
    QTextCharFormat f;
    f.setBackground(QColor(0xff, 0xe0, 0x3d));
    f.setForeground(QColor(Qt::black));
    f.setProperty(kFindMarkProperty, true);
    return f;
}

// Up to this many entries found, every month is opened; beyond it, the years only, so
// that a first letter typed does not lay out thousands of rows.
constexpr int kOpenMonthsUpTo = 1000;
// Rows measured for the width of the narrowed tree's column (the rows in sight always
// are): measuring a thousand rows' texts at each key typed would slow typing down.
constexpr int kNarrowedRowsMeasured = 100;

void openNarrowedTree(QTreeView *tree, const JournalTreeModel &model)
{
    if (model.shownEntryCount() <= kOpenMonthsUpTo)
        tree->expandAll();
    else
        tree->expandToDepth(1);
}

QSet<qint64> idsOf(const std::vector<qint64> &ids, const QSet<qint64> &more)
{
    QSet<qint64> set(ids.begin(), ids.end());
    set.unite(more);
    return set;
}

// A save or deletion changes the index in place rather than reading the journal
// again, as long as the index was current.
template<typename Change> void changeIndex(FindBar &bar, Change change)
{
    // A read under way may have begun before the change: read again.
    if (bar.search->reading()) {
        bar.search->readIndex();
        return;
    }
    if (!bar.indexCurrent || !bar.search->hasIndex())
        return;
    SearchIndex index = bar.search->index();
    change(index);
    bar.search->setIndex(std::move(index)); // searches again when searching
    bar.indexUpdated = true;
}

// The entry number a tree key's id holds; none for a key that is not an entry's.
std::optional<qint64> entryNumber(const QString &id)
{
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

QWidget *JournalWindow::buildFindBar()
{
    findBar = new FindBar(this);
    findBar->setVisible(false);
    findBar->search = new JournalSearch(findBar);
    connect(findBar, &FindBar::textEdited, this,
            [this](const QString &text) { guarded(this, [this, text] { findTextEdited(text); }); });
    connect(findBar, &FindBar::closeRequested, this,
            [this] { guarded(this, [this] { endNarrowing(true); }); });
    connect(findBar, &FindBar::treeRequested, this,
            [this] { tvDreams->setFocus(Qt::TabFocusReason); });
    connect(findBar->search, &JournalSearch::found, this, [this](const SearchResult &result) {
        guarded(this, [this, result] { showFindResult(result); });
    });
    connect(findBar->search, &JournalSearch::indexRead, this,
            [this] { guarded(this, [this] { findIndexRead(); }); });
    // The store's reason: in a box when the bar opens, beside the box once typing.
    connect(findBar->search, &JournalSearch::readFailed, this, [this](const QString &message) {
        if (findBar->mode == FindBar::Mode::Search)
            findBar->setCount(QStringLiteral("The journal cannot be searched: %1").arg(message));
        else
            reportError(this, message);
    });
    // The marks follow the text as it is loaded, reverted or typed.
    connect(rtbJournalText, &QPlainTextEdit::textChanged, this, [this] {
        if (findBar->mode != FindBar::Mode::Off)
            findBar->markTimer->start();
    });
    connect(findBar->markTimer, &QTimer::timeout, this, [this] { markFindHits(); });
    return findBar;
}

void JournalWindow::mnuFind_Click()
{
    findBar->open();
    // The journal is read for searching as the bar opens, on the searcher's thread:
    // the first letters typed are answered as soon as it is read.
    findBar->indexCurrent = findBar->indexCurrent && findBar->search->hasIndex();
    if (!findBar->indexCurrent && !findBar->search->reading())
        findBar->search->readIndex();
}

void JournalWindow::findIndexRead()
{
    FindBar &bar = *findBar;
    bar.indexCurrent = true;
    if (bar.mode == FindBar::Mode::Search && !searchWords(bar.box()->text()).isEmpty())
        bar.search->search(bar.box()->text());
}

void JournalWindow::findTextEdited(const QString &text)
{
    FindBar &bar = *findBar;
    bar.pinned.clear();
    if (searchWords(text).isEmpty()) {
        // An empty box: the whole tree again; the bar stays for the next search.
        endNarrowing(false);
        return;
    }
    if (bar.mode != FindBar::Mode::Search) {
        bar.mode = FindBar::Mode::Search;
        bar.symbol.clear();
        bar.symbolIds.clear();
        bar.result = SearchResult();
        bar.setCount(kFindSearching);
    }
    if (!bar.indexCurrent || !bar.search->hasIndex()) {
        // Searched once the journal is read (findIndexRead); a failure is said
        // beside the box rather than in a box per letter typed.
        bar.setCount(kFindSearching);
        if (!bar.search->reading())
            bar.search->readIndex();
        return;
    }
    bar.search->search(text);
}

void JournalWindow::showFindResult(const SearchResult &result)
{
    FindBar &bar = *findBar;
    if (bar.mode != FindBar::Mode::Search || result.query != bar.box()->text() || !result.ids)
        return;
    bar.result = result;
    narrowTree(idsOf(*result.ids, bar.pinned));
    bar.setCount(findCountText(int(result.ids->size()), result.total));
    markFindHits();
    emit bar.resultShown(result.query);
}

void JournalWindow::narrowToSymbol(const QString &keyword, const QList<qint64> &entryIds)
{
    FindBar &bar = *findBar;
    bar.search->cancel();
    bar.mode = FindBar::Mode::Symbol;
    bar.result = SearchResult();
    bar.pinned.clear();
    bar.symbol = keyword;
    bar.symbolIds = QSet<qint64>(entryIds.begin(), entryIds.end());
    bar.setBoxQuietly(QString());
    bar.setVisible(true);
    narrowTree(bar.symbolIds);
    bar.setCount(symbolCountText(keyword, int(bar.symbolIds.size())));
    markFindHits();
    emit bar.resultShown(QString());
}

void JournalWindow::narrowTree(QSet<qint64> entryIds)
{
    // The same entries again (a search that found what it found before): the view stays
    // as the user left it.
    if (m_tree->isNarrowed() && m_tree->narrowedTo() == entryIds)
        return;
    if (!m_tree->isNarrowed()) {
        findBar->measuredRows = tvDreams->header()->resizeContentsPrecision();
        tvDreams->header()->setResizeContentsPrecision(kNarrowedRowsMeasured);
    }
    m_tree->narrow(std::move(entryIds));
    openNarrowedTree(tvDreams, *m_tree);
    selectFromCode(m_selectedKey, false);
}

void JournalWindow::endNarrowing(bool closeBar)
{
    FindBar &bar = *findBar;
    bar.search->cancel();
    bar.mode = FindBar::Mode::Off;
    bar.result = SearchResult();
    bar.symbol.clear();
    bar.symbolIds.clear();
    bar.pinned.clear();
    bar.setCount(QString());
    const bool hadFocus = bar.isAncestorOf(QApplication::focusWidget());
    if (closeBar) {
        bar.setBoxQuietly(QString());
        bar.setVisible(false);
    }
    if (m_tree->isNarrowed()) {
        tvDreams->header()->setResizeContentsPrecision(findBar->measuredRows);
        m_tree->widen();
        tvDreams->expand(m_tree->index(0, 0));
        // The node the editor belongs to: the one selected before the search, unless
        // the user opened another one from the narrowed tree.
        selectFromCode(m_selectedKey, false);
    }
    markFindHits();
    if (closeBar && hadFocus)
        tvDreams->setFocus(Qt::OtherFocusReason);
    emit bar.resultShown(QString());
}

void JournalWindow::markFindHits()
{
    const FindBar &bar = *findBar;
    QList<QTextEdit::ExtraSelection> marks;
    const auto current = rtbJournalText->extraSelections();
    for (const QTextEdit::ExtraSelection &s : current) {
        if (!s.format.hasProperty(kFindMarkProperty))
            marks << s;
    }
    const bool shown = bar.mode != FindBar::Mode::Off
        && m_entry.mode() == EditorBaseline::Mode::Stored && node(entryKey(m_entry.id())).isValid();
    if (shown) {
        QTextDocument *document = rtbJournalText->document();
        const QString text = document->toRawText();
        const std::vector<keywords::TextRange> ranges = bar.mode == FindBar::Mode::Search
            ? searchHits(text, bar.result.words)
            : keywords::keywordOccurrences(text, bar.symbol);
        const QTextCharFormat format = findMarkFormat();
        if (findBar->revealHit && !ranges.empty()) {
            // A hit far down a long entry would be marked out of sight: the caret goes
            // to the first one (the text stays as it is).
            QTextCursor first(document);
            first.setPosition(ranges.front().start);
            rtbJournalText->setTextCursor(first);
            rtbJournalText->ensureCursorVisible();
        }
        for (std::size_t i = 0; i < ranges.size() && i < kMostMarks; ++i) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(document);
            mark.cursor.setPosition(ranges[i].start);
            mark.cursor.setPosition(ranges[i].end(), QTextCursor::KeepAnchor);
            mark.format = format;
            marks << mark;
        }
    }
    rtbJournalText->setExtraSelections(marks);
    findBar->revealHit = false;
}

void JournalWindow::findEntryShown()
{
    if (!findBar || findBar->mode == FindBar::Mode::Off)
        return;
    findBar->revealHit = true;
    findBar->markTimer->start();
}

void JournalWindow::findTreeRebuilt()
{
    if (!findBar)
        return;
    FindBar &bar = *findBar;
    // Rebuilt for another reason than a save or deletion (arrangement, a restored
    // journal): what the index holds is not known any more, nor what a read under
    // way would bring; a search under way reads the journal again.
    if (!bar.indexUpdated) {
        bar.indexCurrent = false;
        if (bar.mode == FindBar::Mode::Search)
            bar.search->readIndex();
        else
            bar.search->cancelRead();
    }
    bar.indexUpdated = false;
    if (!m_tree->isNarrowed())
        return;
    openNarrowedTree(tvDreams, *m_tree);
    if (bar.mode == FindBar::Mode::Search && !bar.indexCurrent) {
        QTimer::singleShot(0, this, [this] {
            guarded(this, [this] {
                if (findBar->mode == FindBar::Mode::Search && !findBar->indexCurrent)
                    findTextEdited(findBar->box()->text());
            });
        });
    }
}

void JournalWindow::findEntryStored(const QString &id, const StoredFields &fields)
{
    const std::optional<qint64> entry = entryNumber(id);
    if (!findBar || !entry)
        return;
    FindBar &bar = *findBar;
    const qint64 n = *entry;
    changeIndex(bar, [&](SearchIndex &index) {
        index.put(n, fields.journalName.toString(), fields.journalText.toString());
    });
    if (m_tree->isNarrowed()) {
        bar.pinned.insert(n);
        QSet<qint64> ids = m_tree->narrowedTo();
        ids.insert(n);
        m_tree->narrow(std::move(ids));
    }
}

void JournalWindow::findEntryDeleted(const QString &id)
{
    const std::optional<qint64> entry = entryNumber(id);
    if (!findBar || !entry)
        return;
    FindBar &bar = *findBar;
    const qint64 n = *entry;
    changeIndex(bar, [n](SearchIndex &index) { index.remove(n); });
    bar.pinned.remove(n);
    if (bar.mode == FindBar::Mode::Symbol && bar.symbolIds.remove(n))
        bar.setCount(symbolCountText(bar.symbol, int(bar.symbolIds.size())));
}

} // namespace lune
