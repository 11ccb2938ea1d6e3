/*
 * Builds the journal window: a tree of stored entries (tvDreams over a JournalTreeModel), an
 * editor for one entry's name, date and text, and keyword analysis, import and print tools. Tree
 * clicks, and nodes reached with the keyboard through eventFilter, go through tvDreams_NodeClick.
 * It settles unsaved edits first, then applyNodeClick loads the entry from m_store and records it
 * in m_entry, the baseline that Save, Delete, Cancel and the leave checks compare against. Each
 * store or remove attempt rebuilds the whole tree with LoadJournalTree and reselects by key,
 * because model indexes do not survive the rebuild. m_selectedKey holds the node to return to when
 * the user chooses to stay.
 */
#include "journalwindow.h"

#include "datepicker.h"
#include "journaltree.h"

#include "data/store.h"
#include "keywords/keyupdatewindow.h"
#include "keywords/keywordeditor.h"
#include "keywords/keywordlibrary.h"
#include "keywords/keywordmatcher.h"
#include "keywords/keywordupdate.h"
#include "keywords/listrows.h"
#include "keywords/printing.h"
#include "keywords/textmarks.h"
#include "platform/guard.h"
#include "platform/platform.h"
#include "platform/twips.h"
#include "shell/busypointer.h"
#include "shell/shell.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace lune {

using namespace journal;

namespace {

const QString kWindowIcon = QStringLiteral(":/images/lunedream.svg");
// The order must be root, year, month, entry, as JournalTreeModel::setPictures expects.
const QString kPictures[4] = {
    QStringLiteral(":/images/journal-root.svg"),
    QStringLiteral(":/images/journal-year.svg"),
    QStringLiteral(":/images/journal-month.svg"),
    QStringLiteral(":/images/journal-entry.svg"),
};

const QString kArrangeByName = QStringLiteral("Arrange by Name");
const QString kArrangeByDate = QStringLiteral("Arrange by Date");
// cmdSave shows the start caption until first use, kSaveNewCaption while a new entry is being
// written, and kUpdateCaption while a stored entry is shown.
const QString kSaveStartCaption = QStringLiteral("S&ave/Update Journal");
const QString kSaveNewCaption = QStringLiteral("S&ave");
const QString kUpdateCaption = QStringLiteral("Upd&ate");

// Width of lvKeywords' first column, in twips.
constexpr int kKeywordColumnWidth = 2100;

QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel *label(const char *name, const QString &caption, QWidget *parent)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QString nodeKey(const QModelIndex &index)
{
    return JournalTreeModel::keyOf(index);
}

LeaveAnswer leaveAnswer(MsgAnswer answer)
{
    switch (answer) {
    case MsgAnswer::Yes: return LeaveAnswer::Yes;
    case MsgAnswer::No: return LeaveAnswer::No;
    default: return LeaveAnswer::Cancel;
    }
}

} // namespace

JournalWindow::JournalWindow(QWidget *parent) : ProgramWindow(kJournalWindowName, parent)
{
    setWindowTitle(kJournalWindowTitle);
    setWindowIcon(QIcon(kWindowIcon));
    // ImageList1 must be filled before buildControls, which hands a copy of it to the tree model.
    for (std::size_t i = 0; i < ImageList1.size(); ++i)
        ImageList1[i] = QIcon(kPictures[i]);
    buildMenus();
    buildControls();

    // What is stored, the search index follows.
    m_store = new journal::JournalStore(this);
    connect(m_store, &journal::JournalStore::entryStored, this,
            [this](const QString &id, const journal::StoredFields &fields, bool) {
                findEntryStored(id, fields);
            });
    connect(m_store, &journal::JournalStore::entryRemoved, this,
            [this](const QString &id) { findEntryDeleted(id); });

    // As loaded: nothing selected, the editor empty and locked, only New offered.
    EnableEditor(false);
    // ClearEditor sets today's date and marks the text as loaded, so the window starts with no
    // unsaved changes.
    ClearEditor();
    m_entry.lock();
}

JournalWindow::~JournalWindow() = default;

void JournalWindow::buildMenus()
{
    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    // Part of this child window, never the desktop's global menu bar.
    menuBar->setNativeMenuBar(false);

    mnuFile = menuBar->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuImport = mnuFile->addAction(QStringLiteral("&Update Dream Dictionary"));
    mnuImport->setObjectName(QStringLiteral("mnuImport"));
    // Import errors are ignored here, as for the Command1 button.
    connect(mnuImport, &QAction::triggered, this,
            [this] { ignoringErrors([this] { mnuImport_Click(); }); });
    mnuFileSep = mnuFile->addSeparator();
    mnuFileSep->setObjectName(QStringLiteral("mnuFileSep"));
    mnuExit1 = mnuFile->addAction(QStringLiteral("&Exit"));
    mnuExit1->setObjectName(QStringLiteral("mnuExit1"));
    connect(mnuExit1, &QAction::triggered, this, [this] { ignoringErrors([this] { unload(); }); });

    buildJournalMenu();

    const HelpMenu help = addHelpMenu(menuBar, this, QStringLiteral("Check for Software &Update"));
    mnuHelp = help.mnuHelp;
    mnuOnline = help.mnuOnline;
    mnuVisit = help.mnuVisit;
    mnuUpdate = help.mnuUpdate;
    mnuAbout = help.mnuAbout;
    // Separators named mnuSep1 and mnuSep2 in the help menu get a Help prefix and are kept in the
    // window's fields. A field whose separator is not found is left as it was.
    const auto actions = mnuHelp->actions();
    for (QAction *a : actions) {
        if (a->objectName() == QLatin1String("mnuSep1")) {
            a->setObjectName(QStringLiteral("mnuHelpSep1"));
            mnuHelpSep1 = a;
        } else if (a->objectName() == QLatin1String("mnuSep2")) {
            a->setObjectName(QStringLiteral("mnuHelpSep2"));
            mnuHelpSep2 = a;
        }
    }
}

// The journal's own tools, between File and Help. Shortcuts hold Ctrl+Shift so they
// never meet the window's Alt mnemonics or the editor's own keys.
void JournalWindow::buildJournalMenu()
{
    mnuJournal = menuBar->addMenu(QStringLiteral("&Journal"));
    mnuJournal->setObjectName(QStringLiteral("mnuJournal"));
    const auto add = [this](const char *name, const QString &caption, const QKeySequence &keys,
                            void (JournalWindow::*handler)()) {
        QAction *a = mnuJournal->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        // Each action is also added to the window itself with WidgetWithChildrenShortcut, so its
        // shortcut works while focus is anywhere inside this window, not only while the menu is
        // open.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this,
                [this, handler] { guarded(this, [this, handler] { (this->*handler)(); }); });
        return a;
    };
    mnuFind = add("mnuFind", QStringLiteral("&Find in Journal"),
                  QKeySequence(QStringLiteral("Ctrl+Shift+F")), &JournalWindow::mnuFind_Click);
    mnuSymbols
        = add("mnuSymbols", QStringLiteral("Dream &Symbols..."),
              QKeySequence(QStringLiteral("Ctrl+Shift+Y")), &JournalWindow::mnuSymbols_Click);
    mnuExport = add("mnuExport", QStringLiteral("&Export Journal..."),
                    QKeySequence(QStringLiteral("Ctrl+Shift+E")), &JournalWindow::mnuExport_Click);
    mnuJournalSep = mnuJournal->addSeparator();
    mnuJournalSep->setObjectName(QStringLiteral("mnuJournalSep"));
    mnuBackup = add("mnuBackup", QStringLiteral("&Back Up Journal..."),
                    QKeySequence(QStringLiteral("Ctrl+Shift+B")), &JournalWindow::mnuBackup_Click);
    mnuRestore
        = add("mnuRestore", QStringLiteral("&Restore Journal..."),
              QKeySequence(QStringLiteral("Ctrl+Shift+R")), &JournalWindow::mnuRestore_Click);
}

void JournalWindow::buildControls()
{
    // Tree.
    Check1 = new QCheckBox(kArrangeByName, this);
    Check1->setObjectName(QStringLiteral("Check1"));
    connect(Check1, &QCheckBox::clicked, this,
            [this] { ignoringErrors([this] { Check1_Click(); }); });

    // setPictures copies the icons, so ImageList1 must already be filled here; later changes to it
    // do not reach the model.
    m_tree = new JournalTreeModel(this);
    m_tree->setPictures(ImageList1);
    tvDreams = new QTreeView(this);
    tvDreams->setObjectName(QStringLiteral("tvDreams"));
    tvDreams->setModel(m_tree);
    tvDreams->setHeaderHidden(true);
    // Uniform rows spare the view from measuring each row, which counts with thousands of nodes.
    tvDreams->setUniformRowHeights(true);
    tvDreams->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvDreams->setSelectionMode(QAbstractItemView::SingleSelection);
    tvDreams->setExpandsOnDoubleClick(true);
    tvDreams->setMinimumWidth(twipsToPx(3400));
    // Long entry names scroll sideways rather than being cut short.
    tvDreams->header()->setStretchLastSection(false);
    tvDreams->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // The filter turns key navigation into node clicks and the Delete key into a delete (see
    // eventFilter).
    tvDreams->installEventFilter(this);
    connect(tvDreams, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        // By value: a save on the way may rebuild the tree under the view's index.
        const QModelIndex clicked = index;
        guarded(this, [this, clicked] { tvDreams_NodeClick(clicked); });
    });

    // Editor.
    txtJournalName = new QLineEdit(this);
    txtJournalName->setObjectName(QStringLiteral("txtJournalName"));
    // Names have no length limit: Qt's default would cut a long one silently.
    txtJournalName->setMaxLength(std::numeric_limits<int>::max());
    Label1 = label("Label1", QStringLiteral("Journal Name: "), this);
    Label1->setBuddy(txtJournalName);

    ucDTP = new DatePicker(this);
    ucDTP->setObjectName(QStringLiteral("ucDTP"));
    Label2 = label("Label2", QStringLiteral("Journal Date:"), this);

    rtbJournalText = new QPlainTextEdit(this);
    rtbJournalText->setObjectName(QStringLiteral("rtbJournalText"));
    rtbJournalText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    rtbJournalText->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    rtbJournalText->setUndoRedoEnabled(true);
    rtbJournalText->setTabChangesFocus(false);
    // Any text change sets the flag, including setPlainText from code; markEditorLoaded clears it
    // again after each load.
    connect(rtbJournalText, &QPlainTextEdit::textChanged, this, [this] { m_textTouched = true; });

    cmdNewJournal = button("cmdNewJournal", QStringLiteral("Start &New Journal"), this);
    cmdSave = button("cmdSave", kSaveStartCaption, this);
    cmdDelete = button("cmdDelete", QStringLiteral("&Delete Journal"), this);
    cmdCancel = button("cmdCancel", QStringLiteral("&Cancel"), this);
    cmdNewJournal->setEnabled(true);
    cmdSave->setEnabled(false);
    cmdDelete->setEnabled(false);
    cmdCancel->setEnabled(false);
    connect(cmdNewJournal, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdNewJournal_Click(); }); });
    connect(cmdSave, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdSave_Click(); }); });
    connect(cmdDelete, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdDelete_Click(); }); });
    connect(cmdCancel, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdCancel_Click(); }); });

    // Analysis and keyword tools.
    cmdAnalyze = button("cmdAnalyze", QStringLiteral("&Analyze This Dream"), this);
    lvKeywords = new QTreeWidget(this);
    lvKeywords->setObjectName(QStringLiteral("lvKeywords"));
    lvKeywords->setColumnCount(2);
    lvKeywords->setHeaderLabels({QStringLiteral("Keywords"), QStringLiteral("Meaning")});
    lvKeywords->setRootIsDecorated(false);
    lvKeywords->setUniformRowHeights(true);
    lvKeywords->header()->setStretchLastSection(false);
    // 2100 twips are converted to pixels for the screen.
    lvKeywords->setColumnWidth(0, twipsToPx(kKeywordColumnWidth));
    cmdKeywordEditor = button("cmdKeywordEditor", QStringLiteral("Keyword Editor"), this);
    Command1 = button("Command1", QStringLiteral("Update Dream Dictionary"), this);
    cmdPrint = button("cmdPrint", QStringLiteral("&Print"), this);
    // Analyze and Print skip what fails and report it themselves; the editor's load
    // errors pass out; the import from the button ignores errors.
    connect(cmdAnalyze, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdAnalyze_Click(); }); });
    connect(cmdKeywordEditor, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdKeywordEditor_Click(); }); });
    connect(Command1, &QPushButton::clicked, this,
            [this] { ignoringErrors([this] { Command1_Click(); }); });
    connect(cmdPrint, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdPrint_Click(); }); });

    Label5
        = label("Label5",
                QStringLiteral("Click here to download the latest Dream Keywords Database"), this);
    {
        QFont f = Label5->font();
        f.setUnderline(true);
        Label5->setFont(f);
        QPalette p = Label5->palette();
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
        Label5->setPalette(p);
        Label5->setCursor(Qt::PointingHandCursor);
        // Styled like a link; its clicks arrive through eventFilter.
        Label5->installEventFilter(this);
    }
    cmdNav = button("cmdNav", QStringLiteral("Exit"), this);
    connect(cmdNav, &QPushButton::clicked, this, [this] { guarded(this, [this] { unload(); }); });

    // Layout: the tree on the left; the editor, its buttons and the analysis on the right.
    auto *treeColumn = new QVBoxLayout;
    treeColumn->setSpacing(twipsToPx(90));
    treeColumn->addWidget(Check1, 0, Qt::AlignLeft);
    treeColumn->addWidget(tvDreams, 1);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(twipsToPx(120));
    form->setVerticalSpacing(twipsToPx(60));
    form->addWidget(Label1, 0, 0);
    form->addWidget(txtJournalName, 0, 1);
    form->addWidget(Label2, 1, 0);
    form->addWidget(ucDTP, 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    form->setColumnStretch(1, 1);

    auto *editButtons = new QHBoxLayout;
    editButtons->setSpacing(twipsToPx(90));
    for (QPushButton *b : {cmdNewJournal, cmdSave, cmdDelete, cmdCancel})
        editButtons->addWidget(b);
    editButtons->addStretch(1);

    auto *tools = new QVBoxLayout;
    tools->setSpacing(twipsToPx(60));
    for (QPushButton *b : {cmdAnalyze, cmdKeywordEditor, Command1, cmdPrint})
        tools->addWidget(b);
    tools->addStretch(1);
    auto *analysis = new QHBoxLayout;
    analysis->addWidget(lvKeywords, 1);
    analysis->addLayout(tools);

    auto *editorColumn = new QVBoxLayout;
    editorColumn->setSpacing(twipsToPx(90));
    editorColumn->addLayout(form);
    editorColumn->addWidget(rtbJournalText, 3);
    editorColumn->addLayout(editButtons);
    editorColumn->addLayout(analysis, 2);

    auto *top = new QHBoxLayout;
    top->setSpacing(twipsToPx(180));
    top->addLayout(treeColumn, 3);
    top->addLayout(editorColumn, 5);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label5);
    bottom->addStretch(1);
    bottom->addWidget(cmdNav);

    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->setContentsMargins(twipsToPx(120), twipsToPx(120), twipsToPx(120), twipsToPx(120));
    layout->setSpacing(twipsToPx(90));
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    auto *picker = ucDTP;
    // Tab moves through this list pair by pair. The date picker's day, month and year boxes are
    // looked up by their object names.
    QWidget *order[] = {tvDreams,
                        Check1,
                        txtJournalName,
                        picker->findChild<QWidget *>(QStringLiteral("cboDate")),
                        picker->findChild<QWidget *>(QStringLiteral("cboMonth")),
                        picker->findChild<QWidget *>(QStringLiteral("cboYear")),
                        rtbJournalText,
                        cmdNewJournal,
                        cmdSave,
                        cmdDelete,
                        cmdCancel,
                        lvKeywords,
                        cmdAnalyze,
                        cmdKeywordEditor,
                        Command1,
                        cmdPrint,
                        cmdNav};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Inserting at the tree's position puts the find bar directly above the tree.
    treeColumn->insertWidget(treeColumn->indexOf(tvDreams), buildFindBar());
}

// ---------------------------------------------------------------------------
// Loading and closing

void JournalWindow::onLoad()
{
    // The launcher's size, grown where the controls need more room.
    QSize need = minimumSizeHint();
    // When the window sits in a separate frame, the frame's margins are added, so the outer size
    // still leaves the controls their minimum room.
    if (QWidget *frame = frameWindow(); frame != this) {
        const QMargins m = frame->contentsMargins();
        need += QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    resizeOuter(qMax(twipsToPx(kJournalWindowWidth), need.width()),
                qMax(twipsToPx(kJournalWindowHeight), need.height()));
    placeCentredTop();

    RemindOfUpdate(this);

    // The tree always opens sorted by date, which matches Check1 starting unchecked.
    m_sortByDate = true;
    try {
        LoadJournalTree(true);
    } catch (const std::exception &e) {
        // Without its journal the window has nothing to offer: say why (the store
        // error names the file), then close it.
        reportError(this, QString::fromUtf8(e.what()));
        // Queued, so the window closes after onLoad has returned rather than from inside it.
        QMetaObject::invokeMethod(
            this, [this] { ignoringErrors([this] { unload(); }); }, Qt::QueuedConnection);
        return;
    }

    // The meaning column runs 350 twips past the list's right edge.
    if (QLayout *l = frameWindow()->layout())
        l->activate();
    layout()->activate();
    lvKeywords->setColumnWidth(1,
                               lvKeywords->width() - lvKeywords->columnWidth(0) + twipsToPx(350));

    // importUpdateFiles falls back to the same filter while this is still empty.
    m_cdlgFilter = keywords::kUpdateFileFilter;
}

void JournalWindow::onUnload()
{
    setWelcomePanelVisible(true);
}

void JournalWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open when the user stays or the save fails.
    if (!confirmLeave()) {
        event->ignore();
        return;
    }
    ProgramWindow::closeEvent(event);
}

bool JournalWindow::confirmLeave()
{
    // Stays false unless the switch sets it, so leaving needs Go, a successful save or a discard.
    bool go = false;
    guarded(this, [this, &go] {
        const bool unsaved = hasUnsavedChanges();
        LeaveAnswer answer = LeaveAnswer::Yes;
        // When no question is needed, Yes is passed to leaveStep.
        if (mustAskBeforeLeaving(unsaved))
            answer = leaveAnswer(askYesNoCancel(this, kSaveChangesQuestion));
        switch (leaveStep(unsaved, answer)) {
        case LeaveStep::Go: go = true; break;
        // Leaving after Save depends on saveEntry: a blank field or a store error keeps the window
        // open.
        case LeaveStep::SaveThenGo: go = saveEntry(); break;
        case LeaveStep::DiscardThenGo:
            revertEditor();
            go = true;
            break;
        case LeaveStep::Stay: go = false; break;
        }
    });
    return go;
}

bool JournalWindow::hasUnsavedChanges() const
{
    // The text is passed as a callback rather than a value, so it is only built if m_entry calls
    // it.
    return m_entry.hasUnsavedChanges(txtJournalName->text(), ucDTP->Value(),
                                     m_textTouched || rtbJournalText->document()->isModified(),
                                     [this] { return editorText(); });
}

// ---------------------------------------------------------------------------
// Tree

void JournalWindow::LoadJournalTree(bool sortByDate)
{
    std::vector<JournalNode> nodes;
    nodes.reserve(1024);
    // Whatever was read shows, also when a statement fails half way.
    auto show = [&] {
        m_tree->setNodes(std::move(nodes));
        // Opens the root so the years show at once.
        tvDreams->expand(m_tree->index(0, 0));
        findTreeRebuilt();
    };
    try {
        readJournalTree(sortByDate, nodes);
    } catch (...) {
        show();
        // The error still passes on after the partial tree is shown; onLoad reports it and closes
        // the window.
        throw;
    }
    show();
}

QModelIndex JournalWindow::node(const QString &key) const
{
    return m_tree->indexOfKey(key);
}

QString JournalWindow::selectedKey() const
{
    const QModelIndexList selected = tvDreams->selectionModel()->selectedIndexes();
    // With single selection and one column, at most one index is selected.
    return selected.isEmpty() ? QString() : nodeKey(selected.first());
}

void JournalWindow::clearTreeSelection()
{
    tvDreams->selectionModel()->clear();
}

void JournalWindow::selectFromCode(const QString &key, bool expand)
{
    // An empty key, or one not shown in the tree, clears the selection instead.
    const QModelIndex index = key.isEmpty() ? QModelIndex() : node(key);
    if (!index.isValid()) {
        clearTreeSelection();
        return;
    }
    // Selecting from code emits no clicked signal, so tvDreams_NodeClick does not run again.
    tvDreams->setCurrentIndex(index);
    if (expand)
        tvDreams->expand(index);
    // Makes it visible: its year and month open.
    tvDreams->scrollTo(
        index, expand ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
}

void JournalWindow::Check1_Click()
{
    // Checked means arranged by name; the caption then offers the other arrangement.
    m_sortByDate = !Check1->isChecked();
    ignoringErrors([this] { LoadJournalTree(m_sortByDate); });
    // The model reset has dropped the selection, so the remembered key goes too.
    m_selectedKey.clear();
    Check1->setText(Check1->isChecked() ? kArrangeByDate : kArrangeByName);
}

void JournalWindow::tvDreams_NodeClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // The key is read before any save, because a save rebuilds the tree and this index then no
    // longer names the node.
    const QString key = nodeKey(index);
    if (hasUnsavedChanges()) {
        // The entry being edited stays as it is: reloading it would drop the edits.
        if (m_entry.mode() == EditorBaseline::Mode::Stored && key == entryKey(m_entry.id())) {
            m_selectedKey = key;
            return;
        }
        // The same question as on leaving. Stay puts the selection back on the node chosen before.
        switch (leaveStep(true, leaveAnswer(askYesNoCancel(this, kSaveChangesQuestion)))) {
        case LeaveStep::Stay: selectFromCode(m_selectedKey, false); return;
        case LeaveStep::SaveThenGo:
            // A failed save also restores the old selection and leaves the edits in the editor.
            if (!saveEntry()) {
                selectFromCode(m_selectedKey, false);
                return;
            }
            break;
        case LeaveStep::DiscardThenGo: revertEditor(); break;
        case LeaveStep::Go: break;
        }
        // A save rebuilt the tree: the clicked node is found again by its key.
        selectFromCode(key, false);
    }
    applyNodeClick(key);
}

void JournalWindow::applyNodeClick(const QString &key)
{
    m_selectedKey = key;
    if (isEntryKey(key)) {
        // A read failure leaves nothing loaded: the editor is cleared and locked, and Save and
        // Delete are switched off.
        try {
            ShowJournalEntry(key);
        } catch (const std::exception &e) {
            reportError(this, QString::fromUtf8(e.what()));
            ClearEditor();
            EnableEditor(false);
            m_entry.lock();
            cmdSave->setEnabled(false);
            cmdDelete->setEnabled(false);
            return;
        }
        cmdSave->setEnabled(true);
        cmdSave->setText(kUpdateCaption);
        cmdDelete->setEnabled(true);
        findEntryShown();
    } else {
        // Root, year and month nodes have nothing to edit.
        ClearEditor();
        cmdSave->setEnabled(false);
        EnableEditor(false);
        cmdDelete->setEnabled(false);
        m_entry.lock();
    }
}

bool JournalWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tvDreams) {
        // m_forwardingKey stops the event sent back to the tree from entering this branch again.
        if (event->type() == QEvent::KeyPress && !m_forwardingKey) {
            // A node reached with the keyboard counts as clicked, like one clicked with
            // the mouse; the key is handled by the tree first.
            const QPersistentModelIndex before = tvDreams->currentIndex();
            m_forwardingKey = true;
            QCoreApplication::sendEvent(tvDreams, event);
            m_forwardingKey = false;
            const QModelIndex after = tvDreams->currentIndex();
            // Only a move to a new, selected node counts as a click. Keys that leave the current
            // node where it is, such as Delete, give none.
            if (after.isValid() && after != before && tvDreams->selectionModel()->isSelected(after))
                guarded(this, [this, after] { tvDreams_NodeClick(after); });
            // The original event stops here, because the tree has already handled it.
            return true;
        }
        if (event->type() == QEvent::KeyRelease) {
            // The key does what the Delete button may do, and nothing while it is off
            // (an entry that failed to load is still selected then).
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Delete && !key->isAutoRepeat() && cmdDelete->isEnabled())
                guarded(this, [this] { cmdDelete_Click(); });
        }
    } else if (watched == Label5 && event->type() == QEvent::MouseButtonRelease) {
        // The release must fall inside the label, so a press dragged off it does nothing.
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
            && Label5->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            Label5_Click();
    }
    return ProgramWindow::eventFilter(watched, event);
}

void JournalWindow::Label5_Click()
{
    ignoringErrors([] { OpenDownloadPage(); });
}

// ---------------------------------------------------------------------------
// Editor

QString JournalWindow::editorText() const
{
    // Raw text keeps what the user typed (no-break spaces, line separators); only the
    // document's paragraph marks become line feeds.
    QString text = rtbJournalText->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

EditorValues JournalWindow::editorValues() const
{
    return {txtJournalName->text(), editorText(), ucDTP->Value()};
}

void JournalWindow::markEditorLoaded()
{
    rtbJournalText->document()->setModified(false);
    m_textTouched = false;
}

void JournalWindow::ShowJournalEntry(const QString &key)
{
    const QString id = entryIdOfKey(key);
    // Read before any widget changes, so a failed read leaves the fields as they were.
    const StoredFields stored = m_store->read(id);

    txtJournalName->setEnabled(true);
    txtJournalName->setText(stored.journalName.toString());
    txtJournalName->setCursorPosition(0);
    rtbJournalText->setEnabled(true);
    rtbJournalText->setPlainText(stored.journalText.toString());
    ucDTP->setEnabledFlag(true);
    ucDTP->setValue(storedDate(stored.year, stored.month, stored.day));

    // The values the editor holds after loading become the baseline for the unsaved-change checks.
    m_entry.showStored(id, stored, editorValues());
    // Must come after setPlainText, whose textChanged set m_textTouched.
    markEditorLoaded();
}

void JournalWindow::EnableEditor(bool enabled)
{
    txtJournalName->setEnabled(enabled);
    rtbJournalText->setEnabled(enabled);
    ucDTP->setEnabledFlag(enabled);
}

void JournalWindow::ClearEditor()
{
    // Only the text box is disabled here; the name and date keep their enabled state.
    rtbJournalText->setEnabled(false);
    txtJournalName->clear();
    rtbJournalText->clear();
    ucDTP->setValue(platform().today());
    markEditorLoaded();
}

bool JournalWindow::ValidateEntry()
{
    switch (validateEntry(txtJournalName->text(), editorText())) {
    case EntryProblem::NameBlank:
        showExclamation(this, kNameBlankMessage);
        txtJournalName->setFocus();
        return false;
    case EntryProblem::TextBlank:
        showExclamation(this, kTextBlankMessage);
        rtbJournalText->setFocus();
        return false;
    case EntryProblem::None: break;
    }
    return true;
}

void JournalWindow::revertEditor()
{
    // Puts back the values m_entry recorded when the entry was last shown or stored, then marks
    // them as loaded.
    const EditorValues &loaded = m_entry.shown();
    txtJournalName->setText(loaded.name);
    rtbJournalText->setPlainText(loaded.text);
    ucDTP->setValue(loaded.date);
    markEditorLoaded();
}

void JournalWindow::cmdNewJournal_Click()
{
    // Unsaved edits are saved, discarded or kept first; choosing to stay ends here.
    if (!confirmLeave())
        return;
    clearTreeSelection();
    m_selectedKey.clear();
    EnableEditor(true);
    cmdNewJournal->setEnabled(false);
    cmdDelete->setEnabled(false);
    cmdSave->setText(kSaveNewCaption);
    cmdSave->setEnabled(true);
    cmdCancel->setEnabled(true);
    // ClearEditor disables the text box again, which is why it is re-enabled below.
    ClearEditor();
    // The last analysis was of another entry; the new one is analysed when asked.
    lvKeywords->clear();
    rtbJournalText->setEnabled(true);
    txtJournalName->setFocus();
    // The new entry's baseline date is the one ClearEditor just set (today).
    m_entry.startNew(ucDTP->Value());
}

void JournalWindow::cmdSave_Click()
{
    saveEntry();
}

bool JournalWindow::saveEntry()
{
    if (!ValidateEntry())
        return false;
    // Nothing is shown to be saved (the editor is empty and locked).
    if (m_entry.mode() == EditorBaseline::Mode::Locked)
        return false;
    return storeEntry();
}

bool JournalWindow::storeEntry()
{
    // Decides between add and update before the store call changes anything.
    const bool adding = m_entry.mode() == EditorBaseline::Mode::New;
    const EditorValues current = editorValues();
    const StoredFields fields = m_entry.fieldsToStore(current);
    QString id = m_entry.id();
    try {
        // The search index follows the store's announcement (see the constructor).
        if (adding)
            id = m_store->add(fields);
        else
            m_store->update(id, fields);
    } catch (const std::exception &e) {
        // Nothing half-done stays pending in the recordset; the editor keeps the values.
        reportError(this, QString::fromUtf8(e.what()));
        // The tree is rebuilt from the store, and the old key is reselected only if it still
        // exists.
        showStoreAsItIs(m_selectedKey);
        return false;
    }

    // The stored values become the new baseline, so the editor no longer counts as changed.
    m_entry.showStored(id, fields, current);
    markEditorLoaded();
    // The rebuild runs under guarded; the store itself has already succeeded by this point.
    guarded(this, [this] { LoadJournalTree(m_sortByDate); });
    const QString key = entryKey(id);
    // The saved entry is found again by its key in the rebuilt tree, then expanded and centred.
    selectFromCode(key, true);
    m_selectedKey = key;
    cmdNewJournal->setEnabled(true);
    cmdDelete->setEnabled(true);
    cmdSave->setText(kUpdateCaption);
    return true;
}

void JournalWindow::showStoreAsItIs(const QString &key)
{
    ignoringErrors([this] { LoadJournalTree(m_sortByDate); });
    // If the key is gone from the rebuilt tree, the selection and the remembered key are cleared.
    const bool there = node(key).isValid();
    selectFromCode(there ? key : QString(), false);
    if (!there)
        m_selectedKey.clear();
}

void JournalWindow::cmdDelete_Click()
{
    const QModelIndexList selected = tvDreams->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    const QModelIndex item = selected.first();
    const QString key = nodeKey(item);
    if (!isEntryKey(key))
        return;
    // Month and year keys are taken now, while the indexes still point at the old tree.
    // nearestSurvivingKey chooses among them after the rebuild.
    const QModelIndex month = item.parent();
    const QString monthKey = nodeKey(month);
    const QString yearKey = nodeKey(month.parent());

    if (!askYesNo(this, kDeleteQuestion))
        return;

    try {
        m_store->remove(entryIdOfKey(key));
    } catch (const std::exception &e) {
        reportError(this, QString::fromUtf8(e.what()));
        showStoreAsItIs(key);
        return;
    }

    // The editor is cleared and locked before the rebuild, since the entry it showed is gone.
    EnableEditor(false);
    ClearEditor();
    m_entry.lock();
    guarded(this, [this] { LoadJournalTree(m_sortByDate); });
    const QString surviving = nearestSurvivingKey(
        monthKey, yearKey, [this](const QString &k) { return node(k).isValid(); });
    selectFromCode(surviving, true);
    m_selectedKey = surviving;
}

void JournalWindow::cmdCancel_Click()
{
    // Back to the state after loading: only New is on, and the editor is empty and locked.
    cmdNewJournal->setEnabled(true);
    cmdDelete->setEnabled(false);
    ClearEditor();
    cmdSave->setEnabled(false);
    EnableEditor(false);
    clearTreeSelection();
    m_selectedKey.clear();
    cmdCancel->setEnabled(false);
    m_entry.lock();
}

// ---------------------------------------------------------------------------
// Dream analysis and the keyword tools

int JournalWindow::FindReplace(QPlainTextEdit *pRTBName, const QString &pstrReplaceThis)
{
    // Marked through a cursor of its own, so the box's selection never moves.
    QTextDocument *document = pRTBName->document();
    const QString text = document->toRawText();
    int count = 0;
    QTextCursor edit(document);
    // One edit block makes all the marks a single undo step.
    edit.beginEditBlock();
    for (const keywords::TextRange &r : keywords::keywordOccurrences(text, pstrReplaceThis)) {
        keywords::addMark(document, r);
        ++count;
    }
    edit.endEditBlock();
    return count;
}

void JournalWindow::cmdAnalyze_Click()
{
    QString failure;
    {
        // The busy pointer ends with this block, so it is normal again before any error dialog.
        BusyPointer busy;
        lvKeywords->clear();

        std::vector<keywords::LibraryKeyword> library;
        try {
            library = keywords::readLibrary(*data::KeywordRecordset());
        } catch (const std::exception &e) {
            // On failure the library stays empty. The rest still runs, clearing the old marks and
            // leaving the list empty.
            failure = QString::fromUtf8(e.what());
        }

        // Every keyword in one pass; the marks of the last analysis go and the new
        // ones come in one edit.
        QStringList words;
        words.reserve(qsizetype(library.size()));
        for (const keywords::LibraryKeyword &k : library)
            words << k.keyword;
        const keywords::KeywordMatcher matcher(words);
        // found holds one list of ranges per keyword in library order, so found[i] belongs to
        // library[i].
        const auto found = matcher.find(rtbJournalText->document()->toRawText());

        std::vector<keywords::TextRange> marks;
        std::vector<std::size_t> listed;
        QStringList listedWords;
        for (std::size_t i = 0; i < library.size(); ++i) {
            if (found[i].empty())
                continue;
            marks.insert(marks.end(), found[i].begin(), found[i].end());
            listed.push_back(i);
            listedWords << library[i].keyword;
        }
        // Listed in the user's locale order (the library comes in the store's).
        QList<QTreeWidgetItem *> rows;
        // displayOrder gives places in listedWords, which listed maps back to the library.
        // Example: listed = {2, 5} and order {1, 0} show library[5], then library[2].
        for (const int n : keywords::displayOrder(listedWords)) {
            const keywords::LibraryKeyword &k = library[listed[std::size_t(n)]];
            auto *row = new QTreeWidgetItem;
            row->setText(0, k.keyword);
            keywords::setRowText(row, 1, k.description);
            rows.append(row);
        }
        keywords::setMarks(rtbJournalText->document(), marks);
        // All rows are added in one call after sorting.
        lvKeywords->addTopLevelItems(rows);
    }
    // The library could not be read: an empty list would look like a dream without
    // keywords.
    if (!failure.isEmpty())
        reportError(this, failure);
}

QList<QPair<QString, QString>> JournalWindow::analysisRows() const
{
    // Rows come in the list's shown order, each as keyword and meaning, for the printout.
    QList<QPair<QString, QString>> rows;
    for (int i = 0, n = lvKeywords->topLevelItemCount(); i < n; ++i) {
        const QTreeWidgetItem *row = lvKeywords->topLevelItem(i);
        rows.append({row->text(0), keywords::rowText(row, 1)});
    }
    return rows;
}

void JournalWindow::cmdKeywordEditor_Click()
{
    KeywordEditorWindow editor(this);
    // The editor is modal; this returns once it closes.
    editor.load();
    editor.exec();
}

void JournalWindow::mnuImport_Click()
{
    importUpdateFiles();
}

void JournalWindow::Command1_Click()
{
    importUpdateFiles();
}

void JournalWindow::importUpdateFiles()
{
    const QString filter = m_cdlgFilter.isEmpty() ? keywords::kUpdateFileFilter : m_cdlgFilter;
    const QStringList names
        = platform().openFileNames(this, QString(), keywords::qtFileFilter(filter));
    // Several files: imported one after another, each in its own window.
    for (const QString &name : names) {
        KeywordUpdateWindow update(this);
        update.setFileName(name);
        // A refused file is reported and skipped; the other chosen files still go through.
        if (!update.ProcessUpdateData()) {
            showExclamation(this,
                            keywords::refusedFileMessage(update.fileName(), update.refusal()));
            continue;
        }
        update.exec();
    }
}

void JournalWindow::cmdPrint_Click()
{
    QString why;
    const PrintOutcome outcome = printWithDialog(
        this,
        [this] {
            return entryPrintout(txtJournalName->text(), ucDTP->Value(),
                                 *rtbJournalText->document(), analysisRows());
        },
        &why);
    // Only a failure is reported; any other outcome shows nothing.
    if (outcome == PrintOutcome::Failed)
        reportError(this, why);
}

} // namespace lune
