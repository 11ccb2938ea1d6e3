/*
 * Imports keywords from an update file into the keyword library through a modal dialog.
 * ProcessUpdateData() must run first: it opens the file named by m_fileName, lists every record
 * with ShowUpdateKeywords(), then MarkNewKeywords() ticks and sorts the rows. The user then picks
 * how existing keywords are treated and adjusts the ticks. cmdImport_Click() hands every row to
 * LibraryUpdater::import() through ImportKeywords(), which reports the outcome and closes. While
 * m_importing is set, closing, rejecting and done() are all refused, and every way out releases
 * m_file.
 */
#include "keyupdatewindow.h"

#include "keywordlibrary.h"
#include "listrows.h"

#include "data/store.h"
#include "platform/guard.h"
#include "platform/platform.h"
#include "platform/twips.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace lune {

using namespace keywords;

namespace {

// Sizes are in twips and go through twipsToPx() before use.
constexpr int kWindowWidth = 9000;
constexpr int kWindowHeight = 7600;
constexpr int kColumnWidth = 1440;
// Column 2 is hidden and holds kNewMarker or kExistingMarker, which setAllTicks() compares
// against.
constexpr int kMarkerColumn = 2;
const QString kNewMarker = QStringLiteral("0");
const QString kExistingMarker = QStringLiteral("1");
// How often a long import lets the window repaint, in milliseconds.
constexpr int kRepaintEvery = 40;

// A button that is not auto-default never becomes the dialog's default when it has focus, so Enter
// does not press it.
QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// A partially checked row counts as not ticked.
bool ticked(const QTreeWidgetItem *item)
{
    return item->checkState(0) == Qt::Checked;
}

} // namespace

KeywordUpdateWindow::KeywordUpdateWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(kKeywordUpdateName);
    setWindowTitle(kKeywordWindowTitle);
    setWindowIcon(QIcon(QStringLiteral(":/images/lunedream.svg")));
    setModal(true);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMinimum(0);
    ProgressBar1->setValue(0);
    lblProgressbar = new QLabel(this);
    lblProgressbar->setObjectName(QStringLiteral("lblProgressbar"));

    Frame1 = new QGroupBox(QStringLiteral("If Keyword Already Exists"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    // The index of each caption is the ExistingKeyword value that chosenOption() returns for it,
    // so the order of these captions must follow that enum.
    const QString captions[3] = {QStringLiteral("&Overwrite existing keywords"),
                                 QStringLiteral("&Do not overwrite existing keywords"),
                                 QStringLiteral("&Append to existing keywords")};
    auto *group = new QButtonGroup(this);
    auto *options = new QVBoxLayout(Frame1);
    for (int i = 0; i < 3; ++i) {
        optOption[std::size_t(i)] = new QRadioButton(captions[i], Frame1);
        optOption[std::size_t(i)]->setObjectName(QStringLiteral("optOption_%1").arg(i));
        // The button id is the same index i, and the group keeps at most one option checked.
        group->addButton(optOption[std::size_t(i)], i);
        options->addWidget(optOption[std::size_t(i)]);
    }

    lblInfo = new QLabel(QStringLiteral("Update Records"), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    cmdImport = button("cmdImport", QStringLiteral("&Import"), this);
    cmdCancel = button("cmdCancel", QStringLiteral("&Cancel"), this);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(3);
    // Only two labels are given for three columns; the third column is the hidden marker.
    ListView1->setHeaderLabels({QStringLiteral("Keyword"), QStringLiteral("Description")});
    // The marker ("0" new, "1" in the library) rides along unseen.
    ListView1->setColumnHidden(kMarkerColumn, true);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->header()->setStretchLastSection(false);
    ListView1->setColumnWidth(0, twipsToPx(kColumnWidth));
    ListView1->setColumnWidth(1, twipsToPx(kColumnWidth));

    cmdCkeckAll = button("cmdCkeckAll", QStringLiteral("Check All"), this);
    cmdUncheckAll = button("cmdUncheckAll", QStringLiteral("Uncheck All"), this);
    cmdCheckNewOnly = button("cmdCheckNewOnly", QStringLiteral("Check Only New Keywords"), this);

    // Import and Cancel run through guarded(), and the tick buttons call their handlers directly.
    connect(cmdImport, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdImport_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdCancel_Click(); }); });
    connect(cmdCkeckAll, &QPushButton::clicked, this, [this] { cmdCkeckAll_Click(); });
    connect(cmdUncheckAll, &QPushButton::clicked, this, [this] { cmdUncheckAll_Click(); });
    connect(cmdCheckNewOnly, &QPushButton::clicked, this, [this] { cmdCheckNewOnly_Click(); });

    auto *top = new QHBoxLayout;
    top->addWidget(Frame1);
    auto *commands = new QVBoxLayout;
    commands->addWidget(cmdImport);
    commands->addWidget(cmdCancel);
    commands->addStretch(1);
    top->addStretch(1);
    top->addLayout(commands);

    auto *ticks = new QHBoxLayout;
    for (QPushButton *b : {cmdCkeckAll, cmdUncheckAll, cmdCheckNewOnly})
        ticks->addWidget(b);
    ticks->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(twipsToPx(120), twipsToPx(120), twipsToPx(120), twipsToPx(120));
    layout->setSpacing(twipsToPx(90));
    layout->addWidget(ProgressBar1);
    layout->addWidget(lblProgressbar);
    layout->addLayout(top);
    layout->addWidget(lblInfo);
    layout->addWidget(ListView1, 1);
    layout->addLayout(ticks);

    QWidget *order[] = {optOption[0], optOption[1], optOption[2],  cmdImport,      cmdCancel,
                        ListView1,    cmdCkeckAll,  cmdUncheckAll, cmdCheckNewOnly};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Loading the window: placed at the top of the screen, centred.
    resize(twipsToPx(kWindowWidth), twipsToPx(kWindowHeight));
    // Without a primary screen, the window is centred on screenWidthPx() with its top at 0.
    const QRect screen = QGuiApplication::primaryScreen()
        ? QGuiApplication::primaryScreen()->geometry()
        : QRect(0, 0, screenWidthPx(), 0);
    // For example, a screen 1920 px wide and a window 600 px wide give x = (1920 - 600) / 2 = 660.
    move(screen.left() + (screen.width() - width()) / 2, screen.top());
}

KeywordUpdateWindow::~KeywordUpdateWindow() = default;

// Returns the first checked option, or NotChosen when none is checked, as before the first show.
ExistingKeyword KeywordUpdateWindow::chosenOption() const
{
    for (int i = 0; i < 3; ++i) {
        if (optOption[std::size_t(i)]->isChecked())
            return ExistingKeyword(i);
    }
    return ExistingKeyword::NotChosen;
}

void KeywordUpdateWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The focus goes to the first option, which is thereby chosen.
    if (chosenOption() == ExistingKeyword::NotChosen) {
        optOption[0]->setChecked(true);
        optOption[0]->setFocus();
    }
}

// Returns false with m_refusal set when the file cannot be opened or read. Quotes are first
// stripped from the name, so "\"a.upd\"" becomes a.upd. A failure after opening also drops m_file.
bool KeywordUpdateWindow::ProcessUpdateData()
{
    m_refusal.clear();
    m_fileName.remove(QLatin1Char('"'));
    try {
        m_file = std::make_unique<UpdateFile>(m_fileName);
    } catch (const UpdateFileError &e) {
        m_refusal = e.reason();
        return false;
    }
    try {
        // lblInfo shows the record count followed by kUpdatesFoundSuffix.
        const int count = m_file->recordset().RecordCount();
        lblInfo->setText(QString::number(count) + kUpdatesFoundSuffix);
        ProgressBar1->setMinimum(0);
        ShowUpdateKeywords();
        MarkNewKeywords();
    } catch (const std::exception &e) {
        m_refusal = QString::fromUtf8(e.what());
        m_file.reset();
        return false;
    }
    return true;
}

void KeywordUpdateWindow::ShowUpdateKeywords()
{
    data::Recordset &rs = m_file->recordset();
    // Rewinds so that the list starts at the first record even if the recordset was moved before.
    rs.MoveFirst();
    // Activating the layout first gives ListView1 its final width, which the next line uses.
    if (QLayout *l = layout())
        l->activate();
    // The description column runs 350 twips past the list's right edge.
    ListView1->setColumnWidth(1, ListView1->width() - ListView1->columnWidth(0) + twipsToPx(350));
    ListView1->clear();
    // Rows are built apart and added in one call. The description goes in through setRowText() and
    // is read back with rowText() in ImportKeywords().
    QList<QTreeWidgetItem *> rows;
    rows.reserve(rs.RecordCount());
    while (!rs.Eof()) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, rs.value(kFieldKeyword).toString());
        setRowText(item, 1, rs.value(kFieldDescription).toString());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        rows.append(item);
        rs.MoveNext();
    }
    ListView1->addTopLevelItems(rows);
}

void KeywordUpdateWindow::MarkNewKeywords()
{
    // Looks each keyword up in the library opened on the keyword recordset.
    LibraryUpdater library(data::KeywordRecordset());
    QList<QTreeWidgetItem *> fresh;
    QList<QTreeWidgetItem *> known;
    QTreeWidgetItem *root = ListView1->invisibleRootItem();
    // takeChildren() empties the list. If a lookup throws, the rows are put back in their old
    // order before rethrowing, so the list is not left empty.
    const QList<QTreeWidgetItem *> rows = root->takeChildren();
    try {
        for (QTreeWidgetItem *item : rows) {
            // Also in an empty library: every keyword is then new.
            const bool has = library.has(item->text(0));
            // New keywords start ticked and known ones unticked; the marker records which is which
            // for Check Only New Keywords.
            item->setCheckState(0, has ? Qt::Unchecked : Qt::Checked);
            item->setText(kMarkerColumn, has ? kExistingMarker : kNewMarker);
            (has ? known : fresh).append(item);
        }
    } catch (...) {
        root->addChildren(rows);
        throw;
    }
    // Ordered by marker, new keywords first; each group in the user's locale order.
    QList<QTreeWidgetItem *> ordered;
    ordered.reserve(rows.size());
    // fresh comes first. displayOrder() gives indices into the group, so group[i] maps each index
    // back to its row.
    for (const QList<QTreeWidgetItem *> &group : {fresh, known}) {
        QStringList keywords;
        keywords.reserve(group.size());
        for (const QTreeWidgetItem *item : group)
            keywords.append(item->text(0));
        for (const int i : displayOrder(keywords))
            ordered.append(group[i]);
    }
    root->addChildren(ordered);
}

// When newOnly is set, tick is ignored and only rows marked kNewMarker are ticked.
void KeywordUpdateWindow::setAllTicks(bool tick, bool newOnly)
{
    for (int i = 0, n = ListView1->topLevelItemCount(); i < n; ++i) {
        QTreeWidgetItem *item = ListView1->topLevelItem(i);
        const bool on = newOnly ? item->text(kMarkerColumn) == kNewMarker : tick;
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
}

void KeywordUpdateWindow::cmdCkeckAll_Click()
{
    setAllTicks(true, false);
}

void KeywordUpdateWindow::cmdUncheckAll_Click()
{
    setAllTicks(false, false);
}

void KeywordUpdateWindow::cmdCheckNewOnly_Click()
{
    setAllTicks(true, true);
}

// If no row is ticked, the update message is shown and the dialog stays open. Otherwise the
// progress maximum is the file's record count.
void KeywordUpdateWindow::cmdImport_Click()
{
    bool any = false;
    for (int i = 0, n = ListView1->topLevelItemCount(); i < n && !any; ++i)
        any = ticked(ListView1->topLevelItem(i));
    if (!any) {
        showInfo(this, kUpdatedMessage);
        return;
    }
    ProgressBar1->setMaximum(m_file->recordset().RecordCount());
    ImportKeywords();
}

void KeywordUpdateWindow::ImportKeywords()
{
    // Every row is passed, unticked ones too, with its tick state; import() decides from that
    // flag.
    std::vector<UpdateRow> rows;
    rows.reserve(std::size_t(ListView1->topLevelItemCount()));
    for (int i = 0, n = ListView1->topLevelItemCount(); i < n; ++i) {
        const QTreeWidgetItem *item = ListView1->topLevelItem(i);
        rows.push_back({item->text(0), rowText(item, 1), ticked(item)});
    }

    // The window cannot be used or closed while it writes; it repaints now and then
    // so the progress can be followed.
    m_importing = true;
    setEnabled(false);
    ProgressBar1->setEnabled(true);
    lblProgressbar->setEnabled(true);
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    // Progress is added to the bar's current value, not to zero.
    const int start = ProgressBar1->value();
    int shownCount = -1;
    // done is the number of rows processed and imported the number written. The label is rewritten
    // only when imported changes. At most every kRepaintEvery ms, events other than user input are
    // processed, so the window repaints but takes no clicks or keys.
    auto progress = [&](int done, int imported) {
        ProgressBar1->setValue(start + done);
        if (imported != shownCount) {
            shownCount = imported;
            lblProgressbar->setText(QString::number(imported) + kImportedSuffix);
        }
        if (sinceRepaint.elapsed() >= kRepaintEvery) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceRepaint.restart();
        }
    };

    ImportResult result;
    try {
        // The updater is built inside the try, so a failure to open the library is reported like a
        // failed import.
        LibraryUpdater library(data::KeywordRecordset());
        result = library.import(rows, chosenOption(), progress);
    } catch (const std::exception &e) {
        result.failed = true;
        result.error = QString::fromUtf8(e.what());
    }
    m_importing = false;
    setEnabled(true);

    if (result.failed) {
        // failedRow indexes rows and is negative when no single keyword is to blame. The count of
        // keywords imported before the failure is put in the message.
        QString where;
        if (result.failedRow >= 0)
            where = QStringLiteral(" at the keyword \"%1\"")
                        .arg(rows[std::size_t(result.failedRow)].keyword);
        showExclamation(this,
                        QStringLiteral("The import stopped%1: %2\r%3 keyword(s) imported "
                                       "before it stay in your library.")
                            .arg(where, result.error)
                            .arg(result.imported));
    } else {
        showInfo(this, kUpdatedMessage);
    }
    // The dialog closes after a failed import as well as after a finished one.
    unload();
}

void KeywordUpdateWindow::cmdCancel_Click()
{
    unload();
}

// unload() releases the file and closes with Accepted, whichever button led here. It calls
// QDialog::done() directly, so the m_importing check in done() is passed over.
void KeywordUpdateWindow::unload()
{
    m_file.reset();
    QDialog::done(QDialog::Accepted);
}

// While importing, the close request is ignored so the write runs to its end.
void KeywordUpdateWindow::closeEvent(QCloseEvent *event)
{
    if (m_importing) {
        event->ignore();
        return;
    }
    m_file.reset();
    QDialog::closeEvent(event);
}

// Escape and other rejects do nothing while importing.
void KeywordUpdateWindow::reject()
{
    if (m_importing)
        return;
    m_file.reset();
    QDialog::reject();
}

// Outside an import, the file is released before the dialog ends.
void KeywordUpdateWindow::done(int result)
{
    if (m_importing)
        return;
    m_file.reset();
    QDialog::done(result);
}

} // namespace lune
