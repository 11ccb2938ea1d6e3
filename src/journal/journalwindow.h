#pragma once
// The Dream Interpretation program: the journal window frmDreamInterpretationMain
// with its tree of entries and the editor of one entry.

#include "journalentry.h"
#include "journalsearch.h"
#include "journalstore.h"
#include "journaltreemodel.h"

#include "shell/programwindow.h"

#include <QIcon>
#include <QList>
#include <QModelIndex>
#include <QPair>

#include <array>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
class QTreeWidget;

namespace lune {

class DatePicker;

inline const QString kJournalWindowName = QStringLiteral("frmDreamInterpretationMain");
inline const QString kJournalWindowTitle = QStringLiteral("Lune Dream Interpretation Software");

// Outer size the launcher gives the window, in twips.
constexpr int kJournalWindowWidth = 12000;
constexpr int kJournalWindowHeight = 7770;

class JournalWindow : public ProgramWindow
{
    Q_OBJECT
public:
    explicit JournalWindow(QWidget *parent = nullptr);
    ~JournalWindow() override;

    // Rebuilds the tree from the journal store, by day (sortByDate) or by name within
    // each month. Selects nothing; only the root is expanded. Throws DbError; the tree
    // then shows what was read before the failure.
    void LoadJournalTree(bool sortByDate);
    bool SortByDate() const { return m_sortByDate; }

    // Editor operations.
    void ShowJournalEntry(const QString &key); // throws DbError
    void EnableEditor(bool enabled);
    void ClearEditor();
    bool ValidateEntry();

    // Before the window goes (another program is picked, or the suite exits): when the
    // editor holds unsaved changes, asks whether to save them. Yes saves, No discards;
    // returns false when the window must stay (Cancel, or the save failed).
    bool confirmLeave() override;
    bool hasUnsavedChanges() const;

    // The node with key; invalid when the tree has none.
    QModelIndex node(const QString &key) const;
    // The key of the selected node; empty when none is selected.
    QString selectedKey() const;

    // The file dialog's filter for keyword update files, set when the window loads.
    QString updateFileFilter() const { return m_cdlgFilter; }

    // Marks every whole-word occurrence of pstrReplaceThis in pRTBName (letter case
    // ignored) and returns how many there are. The text and the visible selection
    // stay as they are.
    int FindReplace(QPlainTextEdit *pRTBName, const QString &pstrReplaceThis);

    // Commands of the analysis and the keyword tools, also reachable from tests.
    void cmdAnalyze_Click();
    void cmdKeywordEditor_Click();
    void mnuImport_Click();
    void Command1_Click();
    void cmdPrint_Click();
    // The rows of the last analysis: keyword and meaning.
    QList<QPair<QString, QString>> analysisRows() const;

    // The Journal menu's tools, beside the entry editor; each in a file of its own.
    // Find in Journal (journalfind.cpp).
    void mnuFind_Click();
    // Narrows the tree to the entries that hold keyword as a whole word (entryIds, as
    // counted by Dream Symbols), says so above the tree, and marks keyword's whole-word
    // occurrences in the shown entry's text. Cleared like a search.
    void narrowToSymbol(const QString &keyword, const QList<qint64> &entryIds);

    // Dream Symbols (symbolscommand.cpp).
    void mnuSymbols_Click();

    // Export Journal (exportcommand.cpp).
    void mnuExport_Click();

    // Back Up Journal and Restore Journal (backupcommands.cpp).
    void mnuBackup_Click();
    void mnuRestore_Click();

protected:
    void onLoad() override;
    void onUnload() override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void buildJournalMenu();
    void buildControls();

    // Handlers.
    void Check1_Click();
    void tvDreams_NodeClick(const QModelIndex &index);
    void cmdNewJournal_Click();
    void cmdSave_Click();
    void cmdDelete_Click();
    void cmdCancel_Click();
    void Label5_Click();

    // The click on a node, once unsaved changes are dealt with.
    void applyNodeClick(const QString &key);
    // Save: adds the new entry or updates the shown one. False when nothing was stored.
    bool saveEntry();
    bool storeEntry();
    void revertEditor();
    // Rebuilds the tree after a store failure and selects key again if it is there.
    void showStoreAsItIs(const QString &key);
    void selectFromCode(const QString &key, bool expand);
    void clearTreeSelection();
    QString editorText() const;
    journal::EditorValues editorValues() const;
    void markEditorLoaded();
    // Picks update files and imports each in its own update window.
    void importUpdateFiles();

    QMenuBar *menuBar = nullptr;
    QMenu *mnuFile = nullptr;
    QAction *mnuImport = nullptr;
    QAction *mnuFileSep = nullptr;
    QAction *mnuExit1 = nullptr;

    QMenu *mnuJournal = nullptr;
    QAction *mnuFind = nullptr;
    QAction *mnuSymbols = nullptr;
    QAction *mnuExport = nullptr;
    QAction *mnuJournalSep = nullptr;
    QAction *mnuBackup = nullptr;
    QAction *mnuRestore = nullptr;

    QMenu *mnuHelp = nullptr;
    QAction *mnuOnline = nullptr;
    QAction *mnuVisit = nullptr;
    QAction *mnuHelpSep1 = nullptr;
    QAction *mnuUpdate = nullptr;
    QAction *mnuHelpSep2 = nullptr;
    QAction *mnuAbout = nullptr;

    QTreeView *tvDreams = nullptr;
    JournalTreeModel *m_tree = nullptr;
    QCheckBox *Check1 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *txtJournalName = nullptr;
    QLabel *Label2 = nullptr;
    DatePicker *ucDTP = nullptr;
    QPlainTextEdit *rtbJournalText = nullptr;
    QPushButton *cmdNewJournal = nullptr;
    QPushButton *cmdSave = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdAnalyze = nullptr;
    QTreeWidget *lvKeywords = nullptr;
    QPushButton *cmdKeywordEditor = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *cmdPrint = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *cmdNav = nullptr;
    // Pictures 1 to 4: root, year, month, entry.
    std::array<QIcon, 4> ImageList1;

    bool m_sortByDate = true;
    QString m_cdlgFilter;
    // The node the editor's state belongs to (empty: none selected).
    QString m_selectedKey;
    journal::EditorBaseline m_entry;
    bool m_forwardingKey = false;
    // The text changed since it was loaded (typed, pasted or set by code).
    bool m_textTouched = false;

    // Find in Journal (journalfind.cpp). The bar above the tree keeps the search's state.
    class FindBar *findBar = nullptr;
    // The entries: the editor reads and writes through it, and follows what it announces.
    journal::JournalStore *m_store = nullptr;
    QWidget *buildFindBar();
    void findTextEdited(const QString &text);
    void findIndexRead();
    void showFindResult(const journal::SearchResult &result);
    // Narrows the tree to entryIds, keeping the editor's node selected when shown.
    void narrowTree(QSet<qint64> entryIds);
    // The whole tree again, the editor's node selected; closeBar hides the bar too.
    void endNarrowing(bool closeBar);
    // Marks the hits in the editor's text when its entry is in the narrowed tree.
    void markFindHits();
    // After the tree is rebuilt, an entry stored or an entry deleted.
    void findTreeRebuilt();
    void findEntryStored(const QString &id, const journal::StoredFields &fields);
    void findEntryDeleted(const QString &id);
    // An entry was opened from the tree.
    void findEntryShown();

    // Dream Symbols.
    // The symbols window, made on first use and kept (hidden when closed) until
    // the journal window goes.
    class SymbolsWindow *m_symbolsWindow = nullptr;
    // The stores were replaced: an open symbols window counts them again.
    void symbolsJournalReplaced();

    // Export Journal.

    // Back Up and Restore.
};

} // namespace lune
