/*
 * Counts how many journal entries hold each keyword of the library, over the whole journal or a
 * chosen span of dates, then lists those symbols and charts the most frequent ones month by month.
 * count() starts a worker task whose results come back through onProgress, onFinished and
 * onFailed, each tagged with the generation number the count was started with; cancelCount and
 * every new count raise m_generation, so anything a dropped count still delivers is ignored. The
 * chart comes from a library loaded at most once per process through symbolChartLibrary(); when it
 * cannot be loaded, a note stays where the chart would be. Activating a row emits symbolActivated
 * with that symbol's keyword and entry ids.
 */
#include "symbolswindow.h"

#include "journalentry.h"
#include "symbolchartlibrary.h"

#include "data/schema.h"
#include "data/store.h"
#include "platform/guard.h"
#include "platform/platform.h"
#include "shell/privatemodule.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace lune {

// ---------------------------------------------------------------------------
// The chart library

namespace {

// Process-wide result of loading the chart library: the table when it loaded, the reason when it
// did not, and whether a load was tried at all.
struct LoadedCharts
{
    const SymbolChartLibrary *library = nullptr;
    QString why;
    bool tried = false;
};

// A function-local static, so every symbols window, and every later one, shares a single load
// attempt.
LoadedCharts &loadedCharts()
{
    static LoadedCharts state;
    return state;
}

} // namespace

// tried is set before the load, so a failed load is never retried and each later call returns the
// same table or null at once; why is filled only when there is no table, with the reason kept from
// that one attempt.
const SymbolChartLibrary *symbolChartLibrary(QString *why)
{
    LoadedCharts &state = loadedCharts();
    if (!state.tried) {
        state.tried = true;
        const SymbolChartLibrary *table = nullptr;
        const auto accept = [&table](ModuleEntry entry) {
            // The module's entry is cast to the function type the chart header declares and
            // called; a null table, or one whose version differs from kSymbolChartLibraryVersion,
            // makes accept return false, so such a module is refused.
            table = reinterpret_cast<SymbolChartLibraryEntry>(entry)();
            return table && table->version == kSymbolChartLibraryVersion;
        };
        if (loadPrivateModule(QStringLiteral("lune_charts"), kSymbolChartLibraryEntry, accept,
                              &state.why))
            state.library = table;
    }
    if (!state.library && why)
        *why = state.why;
    return state.library;
}

// Reports only the outcome of an earlier attempt; it never starts a load itself.
bool symbolChartLibraryLoaded()
{
    return loadedCharts().library != nullptr;
}

// ---------------------------------------------------------------------------
// The list

namespace {

enum Column { ColSymbol, ColEntries, ColFirst, ColLast };
// Each row keeps its position in m_symbols under this role, so activate still finds the right
// symbol after sorting has moved the rows.
constexpr int kSymbolIndexRole = Qt::UserRole + 1;
// At most this many symbols get a line on the chart.
constexpr int kChartedSymbols = 10;

// Sorts numbers as numbers and dates as dates; ties fall back to the symbol.
class SymbolItem : public QTreeWidgetItem
{
public:
    // The item keeps a reference into m_symbols, so the list's rows must be cleared before
    // m_symbols is replaced, as count, cancelCount and showList do.
    SymbolItem(const journal::SymbolCount &symbol, int index) : m_symbol(symbol)
    {
        const QLocale locale;
        setText(ColSymbol, symbol.keyword);
        setText(ColEntries, locale.toString(symbol.entries));
        const QString format = journal::fullYearDateFormat(locale);
        setText(ColFirst, locale.toString(symbol.first, format));
        setText(ColLast, locale.toString(symbol.last, format));
        setTextAlignment(ColEntries, Qt::AlignRight | Qt::AlignVCenter);
        setData(ColSymbol, kSymbolIndexRole, index);
    }

    // Equal values in the sorted column fall back to the keyword. Example, Entries sorted
    // descending with "bear" and "apple" both at 3: turned makes bear < apple true, so apple ranks
    // higher and the descending list shows apple, then bear.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const journal::SymbolCount &a = m_symbol;
        const journal::SymbolCount &b = static_cast<const SymbolItem &>(other).m_symbol;
        const QTreeWidget *list = treeWidget();
        // An item not yet placed in a tree sorts by its symbol.
        const int column = list ? list->sortColumn() : ColSymbol;
        // A descending sort asks other < this: ties are turned round there too, so
        // they stay in the symbols' order (as in the chart's legend) either way.
        const bool turned = column != ColSymbol && list
            && list->header()->sortIndicatorOrder() == Qt::DescendingOrder;
        switch (column) {
        case ColEntries:
            if (a.entries != b.entries)
                return a.entries < b.entries;
            break;
        case ColFirst:
            if (a.first != b.first)
                return a.first < b.first;
            break;
        case ColLast:
            if (a.last != b.last)
                return a.last < b.last;
            break;
        default: break;
        }
        // Keywords are compared case-folded and locale-aware; only when they fold equal, as "Moon"
        // and "moon" do, does the exact comparison settle their order, so no two distinct keywords
        // tie.
        int byName
            = QString::localeAwareCompare(a.keyword.toCaseFolded(), b.keyword.toCaseFolded());
        if (byName == 0)
            byName = a.keyword.compare(b.keyword);
        return turned ? byName > 0 : byName < 0;
    }

private:
    const journal::SymbolCount &m_symbol;
};

// Gives the "from and to" part of the note shown when a span holds no entries.
QString datesText(const journal::DateRange &range)
{
    const QLocale locale;
    const QString format = journal::fullYearDateFormat(locale);
    return QStringLiteral("%1 and %2")
        .arg(locale.toString(range.from, format), locale.toString(range.to, format));
}

} // namespace

// ---------------------------------------------------------------------------
// The window

SymbolsWindow::SymbolsWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(kSymbolsWindowName);
    setWindowTitle(kSymbolsWindowTitle);
    // The chart area is set up at construction, so the first symbols window made is what triggers
    // loading the chart library.
    buildControls();
    resize(900, 520);
    showChartArea();
}

SymbolsWindow::~SymbolsWindow()
{
    stopWorker();
}

void SymbolsWindow::buildControls()
{
    optAllDates = new QRadioButton(QStringLiteral("&Whole journal"), this);
    optAllDates->setObjectName(QStringLiteral("optAllDates"));
    optAllDates->setChecked(true);
    optDateRange = new QRadioButton(QStringLiteral("&Dates from"), this);
    optDateRange->setObjectName(QStringLiteral("optDateRange"));

    // The span starts as the year up to today; its date edits stay disabled until "Dates from" is
    // chosen.
    const QDate today = platform().today();
    const QString format = journal::fullYearDateFormat(QLocale());
    const auto dateEdit = [this, &format](const char *name, const QDate &date) {
        auto *edit = new QDateEdit(date, this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(format);
        // Both edits are held to the same years as the journal's own date picker.
        edit->setDateRange(QDate(journal::kFirstPickerYear, 1, 1),
                           QDate(journal::kLastPickerYear, 12, 31));
        edit->setEnabled(false);
        return edit;
    };
    dtpFrom = dateEdit("dtpFrom", today.addYears(-1));
    lblTo = new QLabel(QStringLiteral("&to"), this);
    lblTo->setObjectName(QStringLiteral("lblTo"));
    dtpTo = dateEdit("dtpTo", today);
    lblTo->setBuddy(dtpTo);
    lblTo->setEnabled(false);
    // The list must not go on showing a span's counts under "Whole journal".
    connect(optAllDates, &QRadioButton::clicked, this, [this] {
        // clicked fires only on the user's click, not on setChecked; a recount happens only when
        // no count runs and the list shows a span's counts.
        if (!m_counting && !m_countedRange.isAll())
            guarded(this, [this] { count(); });
    });
    connect(optDateRange, &QRadioButton::toggled, this, [this](bool on) {
        dtpFrom->setEnabled(on);
        dtpTo->setEnabled(on);
        lblTo->setEnabled(on);
    });

    cmdCount = new QPushButton(QStringLiteral("&Count"), this);
    cmdCount->setObjectName(QStringLiteral("cmdCount"));
    // The default button, so Enter in the window starts a count.
    cmdCount->setDefault(true);
    connect(cmdCount, &QPushButton::clicked, this, [this] { guarded(this, [this] { count(); }); });

    auto *range = new QHBoxLayout;
    range->addWidget(optAllDates);
    range->addSpacing(12);
    range->addWidget(optDateRange);
    range->addWidget(dtpFrom);
    range->addWidget(lblTo);
    range->addWidget(dtpTo);
    range->addStretch(1);
    range->addWidget(cmdCount);

    lvSymbols = new QTreeWidget(this);
    lvSymbols->setObjectName(QStringLiteral("lvSymbols"));
    lvSymbols->setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Entries"),
                                QStringLiteral("First"), QStringLiteral("Last")});
    lvSymbols->setRootIsDecorated(false);
    lvSymbols->setUniformRowHeights(true);
    lvSymbols->setAllColumnsShowFocus(true);
    lvSymbols->setSortingEnabled(true);
    // The list starts with the most frequent symbols first.
    lvSymbols->sortByColumn(ColEntries, Qt::DescendingOrder);
    lvSymbols->header()->setSectionResizeMode(ColSymbol, QHeaderView::Stretch);
    lvSymbols->header()->setStretchLastSection(false);
    for (int c : {ColEntries, ColFirst, ColLast})
        lvSymbols->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    connect(lvSymbols, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { activate(item); });

    lblNote = new QLabel(this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setAlignment(Qt::AlignCenter);
    lblNote->setWordWrap(true);
    lblNote->setMargin(12);

    // The list and the note share one place: showNote switches to lblNote, showList back to
    // lvSymbols, and note() reads the note only while it is the one shown.
    m_listStack = new QStackedWidget(this);
    m_listStack->addWidget(lvSymbols);
    m_listStack->addWidget(lblNote);

    lblHint = new QLabel(
        QStringLiteral("Double-click a symbol to show its entries in the journal."), this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);

    auto *listSide = new QWidget(this);
    auto *listLayout = new QVBoxLayout(listSide);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_listStack, 1);
    listLayout->addWidget(lblHint);

    // The chart area begins holding only lblChartNote; showChartArea either adds the chart under
    // it and hides it, or leaves it as the message.
    m_chartArea = new QWidget(this);
    m_chartArea->setObjectName(QStringLiteral("chartArea"));
    auto *chartLayout = new QVBoxLayout(m_chartArea);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    lblChartNote = new QLabel(m_chartArea);
    lblChartNote->setObjectName(QStringLiteral("lblChartNote"));
    lblChartNote->setAlignment(Qt::AlignCenter);
    lblChartNote->setWordWrap(true);
    chartLayout->addWidget(lblChartNote);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setChildrenCollapsible(false);
    split->addWidget(listSide);
    split->addWidget(m_chartArea);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    prgCount = new QProgressBar(this);
    prgCount->setObjectName(QStringLiteral("prgCount"));
    prgCount->setTextVisible(false);
    prgCount->setMaximumWidth(220);
    prgCount->hide();
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->hide();
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cancelCount(); });

    auto *status = new QHBoxLayout;
    status->addWidget(lblStatus, 1);
    status->addWidget(prgCount);
    status->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(range);
    layout->addWidget(split, 1);
    layout->addLayout(status);

    // Escape stops a count, or closes the window when none runs.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] {
        if (m_counting)
            cancelCount();
        else
            close();
    });
}

void SymbolsWindow::showChartArea()
{
    QString why;
    m_chartLibrary = symbolChartLibrary(&why);
    if (!m_chartLibrary) {
        lblChartNote->setText(QStringLiteral("The chart is not available."));
        // The reason the library could not be loaded is kept in the tooltip rather than in the
        // message itself.
        lblChartNote->setToolTip(why);
        return;
    }
    m_chart = m_chartLibrary->newChart(m_chartArea);
    m_chartArea->layout()->addWidget(m_chart);
    lblChartNote->hide();
}

journal::DateRange SymbolsWindow::chosenRange() const
{
    // An empty DateRange is the whole journal, as isAll() reports.
    if (optAllDates->isChecked())
        return {};
    return {dtpFrom->date(), dtpTo->date()};
}

QString SymbolsWindow::note() const
{
    return m_listStack->currentWidget() == lblNote ? lblNote->text() : QString();
}

void SymbolsWindow::count()
{
    const journal::DateRange range = chosenRange();
    // A span whose first date is after its last is refused before any worker starts, leaving the
    // previous count's list and chart as they were.
    if (!range.isAll() && range.from > range.to) {
        showNote(QStringLiteral("The first date is after the last one. Choose the dates again."));
        lblStatus->clear();
        return;
    }
    // Found here, where a missing user folder can be reported.
    const QString journalPath = data::StorePath(data::kJournalFile);
    const QString libraryPath = data::StorePath(data::kKeywordsFile);

    // The order matters: the old worker is told to stop, then the generation is raised. Example:
    // with m_generation at 4, this count runs as 5, and a result the old count still posts carries
    // 4 and fails the check in onFinished.
    stopWorker();
    const int generation = ++m_generation;
    // Each count gets a fresh flag; the old worker keeps its own copy of the old flag, which stays
    // set, so it still stops.
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_countedRange = range;
    lvSymbols->clear(); // its rows refer to the symbols
    m_symbols.clear();
    setCounting(true);

    // The worker captures its own shared_ptr, so the flag stays alive even if the window is
    // destroyed while it runs.
    std::shared_ptr<std::atomic_bool> cancel = m_cancel;
    // The work touches nothing of the window; what it delivers reaches the window only
    // while it exists and this count is still the one wanted.
    m_task = startTask<std::shared_ptr<journal::SymbolTally>>(
        this,
        [cancel, journalPath, libraryPath, range](TaskControl &control) {
            // The counting runs on the worker with the paths found above, and reports progress
            // through control, which arrives in onProgress.
            return std::make_shared<journal::SymbolTally>(journal::countJournalSymbols(
                journalPath, libraryPath, range, cancel.get(),
                [&control](int done, int total) { control.progress(done, total); }));
        },
        [this, generation](std::shared_ptr<journal::SymbolTally> tally) {
            onFinished(generation, tally);
        },
        [this, generation](const QString &description) { onFailed(generation, description); },
        [this, generation](int done, int total) { onProgress(generation, done, total); });
}

void SymbolsWindow::cancelCount()
{
    // Does nothing when no count runs, so Escape, closing and stopCountAndWait can call it freely.
    if (!m_counting)
        return;
    if (m_cancel)
        m_cancel->store(true);
    // What the worker still posts belongs to a count no longer wanted.
    ++m_generation;
    setCounting(false);
    lvSymbols->clear();
    m_symbols.clear();
    showNote(QStringLiteral("Counting was cancelled. Click Count to count again."));
    lblStatus->clear();
    if (m_chart)
        m_chartLibrary->showLines(m_chart, QDate(), {});
    // The same signal as a finished or failed count, so listeners learn the count is over however
    // it ended.
    emit countEnded();
}

void SymbolsWindow::stopWorker()
{
    // Never waits: the work stops at its next entry, and what it would deliver is
    // dropped.
    if (m_cancel)
        m_cancel->store(true);
    m_task.cancel();
}

// Cancels as the Cancel button does, then blocks until the task has ended.
void SymbolsWindow::stopCountAndWait()
{
    cancelCount();
    if (m_cancel)
        m_cancel->store(true);
    m_task.cancelAndWait();
}

void SymbolsWindow::closeEvent(QCloseEvent *event)
{
    // The worker stops at the next entry; the window waits for it only when it goes.
    cancelCount();
    QWidget::closeEvent(event);
}

void SymbolsWindow::setCounting(bool counting)
{
    // The Count button is off for as long as a count runs, so a second count cannot be started
    // from it.
    m_counting = counting;
    cmdCount->setEnabled(!counting);
    prgCount->setVisible(counting);
    cmdCancel->setVisible(counting);
    if (counting) {
        // A range of 0 to 0 shows a busy bar until the first progress report gives a total.
        prgCount->setRange(0, 0); // reading the stores: no measure yet
        lblStatus->setText(QStringLiteral("Counting..."));
    }
}

void SymbolsWindow::onProgress(int generation, int done, int total)
{
    // Progress from an older generation, or arriving after the count was cancelled, is ignored.
    if (generation != m_generation || !m_counting)
        return;
    // The maximum of one keeps the bar measurable when total is 0: the range becomes 0 to 1
    // instead of the busy 0 to 0.
    prgCount->setRange(0, std::max(total, 1));
    prgCount->setValue(done);
}

void SymbolsWindow::onFinished(int generation, const std::shared_ptr<journal::SymbolTally> &tally)
{
    if (generation != m_generation)
        return;
    setCounting(false);
    // A tally the worker marked cancelled gets the same note as cancelCount shows.
    if (tally->cancelled) {
        showNote(QStringLiteral("Counting was cancelled. Click Count to count again."));
        lblStatus->clear();
    } else {
        showList(*tally);
    }
    emit countEnded();
}

void SymbolsWindow::onFailed(int generation, const QString &description)
{
    if (generation != m_generation)
        return;
    setCounting(false);
    showNote(QStringLiteral("The symbols could not be counted."));
    lblStatus->clear();
    // The full description goes to the error report; the note itself stays short.
    reportError(this, description);
    emit countEnded();
}

void SymbolsWindow::showNote(const QString &text)
{
    lblNote->setText(text);
    m_listStack->setCurrentWidget(lblNote);
    lblHint->hide();
}

void SymbolsWindow::showList(const journal::SymbolTally &tally)
{
    // The cases are checked in order: an empty keyword library, then no entries in the range, then
    // no keyword found, and only then the list itself.
    lvSymbols->clear(); // its rows refer to the symbols about to be replaced
    m_symbols = tally.symbols;
    const QLocale locale;
    if (tally.keywordsSearched == 0) {
        showNote(QStringLiteral("The keyword library is empty. Add keywords with the keyword "
                                "editor, then count again."));
        lblStatus->clear();
    } else if (tally.entriesCounted == 0) {
        showNote(m_countedRange.isAll()
                     ? QStringLiteral("The journal has no entries yet.")
                     : QStringLiteral("No entries between %1.").arg(datesText(m_countedRange)));
        lblStatus->clear();
    } else if (m_symbols.empty()) {
        showNote(QStringLiteral("No keyword of the library appears in these entries."));
        lblStatus->setText(
            tally.entriesCounted == 1
                ? QStringLiteral("1 entry counted.")
                : QStringLiteral("%1 entries counted.").arg(locale.toString(tally.entriesCounted)));
    } else {
        // Sorting is off while rows are added and turned back on afterwards, so the rows are
        // sorted once, in the column and order the user last chose.
        lvSymbols->setSortingEnabled(false);
        QList<QTreeWidgetItem *> items;
        items.reserve(qsizetype(m_symbols.size()));
        for (std::size_t i = 0; i < m_symbols.size(); ++i)
            items << new SymbolItem(m_symbols[i], int(i));
        lvSymbols->addTopLevelItems(items);
        lvSymbols->setSortingEnabled(true); // sorts by the column and order in force
        m_listStack->setCurrentWidget(lvSymbols);
        lblHint->show();
        const QString symbols = m_symbols.size() == 1
            ? QStringLiteral("1 symbol")
            : QStringLiteral("%1 symbols").arg(locale.toString(qlonglong(m_symbols.size())));
        const QString entries = tally.entriesCounted == 1
            ? QStringLiteral("1 entry")
            : QStringLiteral("%1 entries").arg(locale.toString(tally.entriesCounted));
        lblStatus->setText(QStringLiteral("%1 found in %2.").arg(symbols, entries));
    }
    // The chart is redrawn in every case; with no symbols it receives no lines and empties.
    showChart();
}

void SymbolsWindow::showChart()
{
    if (!m_chart)
        return;
    // m_symbols is most frequent first.
    const std::size_t shown = std::min<std::size_t>(m_symbols.size(), kChartedSymbols);
    QDate firstMonth;
    QDate lastMonth;
    for (std::size_t i = 0; i < shown; ++i) {
        const QDate first = m_symbols[i].perMonth.firstKey();
        const QDate last = m_symbols[i].perMonth.lastKey();
        if (firstMonth.isNull() || first < firstMonth)
            firstMonth = first;
        if (lastMonth.isNull() || last > lastMonth)
            lastMonth = last;
    }
    QList<SymbolChartLine> lines;
    if (shown > 0) {
        // The span counts both end months. Example: from November of one year to February of the
        // next gives 12 + 2 - 11 + 1 = 4 months, and a January entry lands at index 12 + 1 - 11 =
        // 2.
        const int months = (lastMonth.year() - firstMonth.year()) * 12 + lastMonth.month()
            - firstMonth.month() + 1;
        for (std::size_t i = 0; i < shown; ++i) {
            SymbolChartLine line;
            line.name = m_symbols[i].keyword;
            // Months in which a symbol appears in no entry stay at zero, so each line covers the
            // whole span.
            line.counts.fill(0, months);
            for (auto it = m_symbols[i].perMonth.cbegin(); it != m_symbols[i].perMonth.cend();
                 ++it) {
                const int m = (it.key().year() - firstMonth.year()) * 12 + it.key().month()
                    - firstMonth.month();
                line.counts[m] = it.value();
            }
            lines << line;
        }
    }
    m_chartLibrary->showLines(m_chart, firstMonth, lines);
}

void SymbolsWindow::activate(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The stored index, not the row's position, picks the symbol; an index outside m_symbols is
    // ignored.
    const int index = item->data(ColSymbol, kSymbolIndexRole).toInt();
    if (index < 0 || std::size_t(index) >= m_symbols.size())
        return;
    const journal::SymbolCount &symbol = m_symbols[std::size_t(index)];
    // The journal window connects this to narrowToSymbol, which narrows its tree to these entries.
    emit symbolActivated(symbol.keyword, symbol.entryIds);
}

} // namespace lune
