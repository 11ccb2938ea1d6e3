/*
 * Shows the keyword library as a list and lets the user add, change and delete keywords through
 * two boxes and three buttons. load places the window and calls LoadKeywords, which opens a
 * connection and recordset, reads every record into rows and adds them in displayOrder, each row
 * carrying its record's Id in a hidden column. Picking a row by click or keyboard copies it into
 * the boxes and sets m_pickedId, the record each save or delete acts on; 0 means a new keyword.
 * Changes go through KeywordEditing on the same recordset, then the list is rebuilt and a row
 * picked again. m_filling is set around list changes made by code so their selection signals pick
 * nothing.
 */
#include "keywordeditor.h"

#include "descriptionbox.h"
#include "keywordlibrary.h"
#include "listrows.h"
#include "shell/busypointer.h"

#include "platform/guard.h"
#include "platform/platform.h"
#include "platform/twips.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <limits>

namespace lune {

using namespace keywords;

namespace {

// Outer size, in twips.
constexpr int kEditorWidth = 9600;
constexpr int kEditorHeight = 7200;
// Starting width of both columns; LoadKeywords then resizes the description column from the list's
// width.
constexpr int kColumnWidth = 1440;
// Column holding the record's Id as text, read back by pick and rowOf.
constexpr int kIdColumn = 2;

QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With auto-default off a button does not become the dialog's default when it gets focus, so
    // Enter pressed in a box does not press it.
    b->setAutoDefault(false);
    return b;
}

} // namespace

KeywordEditorWindow::KeywordEditorWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(kKeywordEditorName);
    setWindowTitle(kKeywordWindowTitle);
    setWindowIcon(QIcon(QStringLiteral(":/images/lunedream.svg")));
    setModal(true);

    lvKeywords = new QTreeWidget(this);
    lvKeywords->setObjectName(QStringLiteral("lvKeywords"));
    lvKeywords->setColumnCount(3);
    lvKeywords->setHeaderLabels({QStringLiteral("Keyword"), QStringLiteral("Description")});
    // The record's Id rides along as a hidden third column.
    lvKeywords->setColumnHidden(kIdColumn, true);
    lvKeywords->setRootIsDecorated(false);
    lvKeywords->setUniformRowHeights(true);
    lvKeywords->setAllColumnsShowFocus(true);
    lvKeywords->setSelectionMode(QAbstractItemView::SingleSelection);
    lvKeywords->header()->setStretchLastSection(false);
    lvKeywords->setColumnWidth(0, twipsToPx(kColumnWidth));
    lvKeywords->setColumnWidth(1, twipsToPx(kColumnWidth));
    // Clicking the row already picked changes no selection, yet this connection still copies the
    // row into the boxes again, over whatever was typed.
    connect(lvKeywords, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { lvKeywords_Click(item); });
    // A row selected with the keyboard counts as clicked.
    connect(lvKeywords, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> selected = lvKeywords->selectedItems();
        // m_filling is true while code clears, fills or sets the current row of the list; those
        // changes must not copy a row into the boxes.
        if (!m_filling && !selected.isEmpty())
            lvKeywords_Click(selected.first());
    });

    txtKeyword = new QLineEdit(this);
    txtKeyword->setObjectName(QStringLiteral("txtKeyword"));
    // QLineEdit limits its text to 32767 characters by default; this lifts that limit.
    txtKeyword->setMaxLength(std::numeric_limits<int>::max());
    Label1 = new QLabel(QStringLiteral("Name: "), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(txtKeyword);
    txtKeywordDesc = new DescriptionBox(this);
    txtKeywordDesc->setObjectName(QStringLiteral("txtKeywordDesc"));
    txtKeywordDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    txtKeywordDesc->setTabChangesFocus(true);
    Label2 = new QLabel(QStringLiteral("Description:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setBuddy(txtKeywordDesc);

    cmdNew = button("cmdNew", QStringLiteral("New Keyword"), this);
    cmdSave = button("cmdSave", QStringLiteral("Save/Update"), this);
    cmdDelete = button("cmdDelete", QStringLiteral("Delete"), this);
    cmdDelete->setEnabled(false);
    connect(cmdNew, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdNew_Click(); }); });
    connect(cmdSave, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdSave_Click(); }); });
    connect(cmdDelete, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdDelete_Click(); }); });

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(twipsToPx(120));
    form->setVerticalSpacing(twipsToPx(60));
    form->addWidget(Label1, 0, 0);
    form->addWidget(txtKeyword, 0, 1);
    form->addWidget(Label2, 1, 0, Qt::AlignTop);
    form->addWidget(txtKeywordDesc, 1, 1);
    form->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {cmdNew, cmdSave, cmdDelete})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(twipsToPx(120), twipsToPx(120), twipsToPx(120), twipsToPx(120));
    layout->setSpacing(twipsToPx(90));
    layout->addWidget(lvKeywords, 3);
    layout->addLayout(form, 2);
    layout->addLayout(buttons);

    setTabOrder(lvKeywords, txtKeyword);
    setTabOrder(txtKeyword, txtKeywordDesc);
    setTabOrder(txtKeywordDesc, cmdNew);
    setTabOrder(cmdNew, cmdSave);
    setTabOrder(cmdSave, cmdDelete);
}

KeywordEditorWindow::~KeywordEditorWindow() = default;

void KeywordEditorWindow::load()
{
    resize(twipsToPx(kEditorWidth), twipsToPx(kEditorHeight));
    // Left edge at (screen width - window width) / 2, top edge at the top of the screen.
    const QRect screen = QGuiApplication::primaryScreen()
        ? QGuiApplication::primaryScreen()->geometry()
        : QRect(0, 0, screenWidthPx(), 0);
    // The frame width is used when larger, since it includes the window frame; for a 1920-pixel
    // screen and a 640-pixel window the left edge lands at 640.
    const int outerWidth = frameGeometry().width() > width() ? frameGeometry().width() : width();
    move(screen.left() + (screen.width() - outerWidth) / 2, screen.top());
    LoadKeywords();
}

void KeywordEditorWindow::LoadKeywords()
{
    BusyPointer busy;
    // Activating the layout first gives lvKeywords its laid-out width, which the description
    // column's width below is computed from.
    if (QLayout *l = layout())
        l->activate();
    // The description column runs 350 twips past the list's right edge.
    lvKeywords->setColumnWidth(1,
                               lvKeywords->width() - lvKeywords->columnWidth(0) + twipsToPx(350));

    // clear() changes the selection; m_filling keeps that from picking a row.
    m_filling = true;
    lvKeywords->clear();
    m_filling = false;

    QString path = data::StorePath(data::kKeywordsFile);
    data::ConnectInterpretation(m_connection, path);
    data::QueryInterpretation(m_recordset, m_connection, data::kSelectKeywords);
    // Freshly opened: it presents every record already, no filter or requery needed.
    QList<QTreeWidgetItem *> read;
    QStringList keywords;
    read.reserve(m_recordset->RecordCount());
    keywords.reserve(m_recordset->RecordCount());
    if (m_recordset->RecordCount() != 0)
        m_recordset->MoveFirst();
    while (!m_recordset->Eof()) {
        auto *item = new QTreeWidgetItem;
        // Each keyword is kept in reading order beside its row, so the indexes displayOrder
        // returns point into read.
        keywords.append(m_recordset->value(kFieldKeyword).toString());
        item->setText(0, keywords.back());
        setRowText(item, 1, m_recordset->value(kFieldDescription).toString());
        item->setText(kIdColumn, m_recordset->value(kFieldId).toString());
        read.append(item);
        m_recordset->MoveNext();
    }
    // Shown in the user's locale order (the store's puts A to Z before other letters).
    QList<QTreeWidgetItem *> rows;
    rows.reserve(read.size());
    // For keywords b, A, c read in that order, displayOrder gives 1, 0, 2 and the rows are added
    // as A, b, c.
    for (const int i : displayOrder(keywords))
        rows.append(read[i]);
    // Adding rows may move the selection; under m_filling that picks nothing.
    m_filling = true;
    lvKeywords->addTopLevelItems(rows);
    m_filling = false;
}

bool KeywordEditorWindow::ValidateKeyword()
{
    // validateKeyword checks the keyword first, so with both boxes blank only the keyword message
    // shows and the focus goes to the keyword box.
    switch (validateKeyword(txtKeyword->text(), txtKeywordDesc->description())) {
    case KeywordProblem::KeywordBlank:
        showExclamation(this, kKeywordBlankMessage);
        txtKeyword->setFocus();
        return false;
    case KeywordProblem::DescriptionBlank:
        showExclamation(this, kDescriptionBlankMessage);
        txtKeywordDesc->setFocus();
        return false;
    case KeywordProblem::None: break;
    }
    return true;
}

void KeywordEditorWindow::lvKeywords_Click(QTreeWidgetItem *item)
{
    if (item)
        pick(item);
}

void KeywordEditorWindow::pick(QTreeWidgetItem *item)
{
    txtKeyword->setText(item->text(0));
    // Cursor at 0 so the start of a keyword longer than the box is what shows.
    txtKeyword->setCursorPosition(0);
    txtKeywordDesc->setDescription(rowText(item, 1));
    // The Id comes back from the hidden column's text; text that is not a number gives 0, which
    // means nothing is picked.
    m_pickedId = item->text(kIdColumn).toLongLong();
    cmdDelete->setEnabled(true);
}

void KeywordEditorWindow::clearPick()
{
    m_pickedId = 0;
    txtKeyword->clear();
    txtKeywordDesc->clear();
    cmdDelete->setEnabled(false);
    // Clearing the current row and the selection by code must not pick a row again.
    m_filling = true;
    lvKeywords->setCurrentItem(nullptr);
    lvKeywords->clearSelection();
    m_filling = false;
}

QTreeWidgetItem *KeywordEditorWindow::rowOf(qint64 id) const
{
    const QString text = QString::number(id);
    // Linear search by the Id's text; nullptr when no row holds id.
    for (int i = 0, n = lvKeywords->topLevelItemCount(); i < n; ++i) {
        QTreeWidgetItem *item = lvKeywords->topLevelItem(i);
        if (item->text(kIdColumn) == text)
            return item;
    }
    return nullptr;
}

void KeywordEditorWindow::reloadAndPick(qint64 id)
{
    LoadKeywords();
    // Id 0, whether nothing was picked or a change found its record gone, and an Id no longer
    // listed both end with nothing picked and empty boxes.
    QTreeWidgetItem *item = id != 0 ? rowOf(id) : nullptr;
    if (!item) {
        clearPick();
        return;
    }
    m_filling = true;
    // The row is made current under m_filling and then picked explicitly, so the boxes are filled
    // exactly once.
    lvKeywords->setCurrentItem(item);
    m_filling = false;
    lvKeywords->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    pick(item);
}

void KeywordEditorWindow::reloadAndPickRow(int index)
{
    LoadKeywords();
    const int count = lvKeywords->topLevelItemCount();
    if (count == 0) {
        clearPick();
        return;
    }
    // The index is clamped: deleting the last of 5 rows (index 4) leaves 4 and picks index 3;
    // deleting a middle row picks the one that moved up into its place.
    QTreeWidgetItem *item = lvKeywords->topLevelItem(qBound(0, index, count - 1));
    m_filling = true;
    lvKeywords->setCurrentItem(item);
    m_filling = false;
    lvKeywords->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    pick(item);
}

void KeywordEditorWindow::cmdNew_Click()
{
    clearPick();
    txtKeyword->setFocus();
}

void KeywordEditorWindow::cmdSave_Click()
{
    if (!ValidateKeyword())
        return;
    // The keyword is stored without blanks around it (they would keep it from ever
    // being found as a whole word); the description as typed.
    const QString keyword = txtKeyword->text().trimmed();
    const QString description = txtKeywordDesc->description();
    // mayStore ignores letter case: with record 7 holding Cat, saving cat for record 7 is allowed,
    // while saving it as a new keyword (id 0) is refused.
    KeywordEditing editing(*m_recordset);
    if (!editing.mayStore(keyword, m_pickedId)) {
        showExclamation(this, duplicateKeywordMessage(keyword));
        txtKeyword->setFocus();
        return;
    }
    qint64 id = m_pickedId;
    try {
        if (id == 0) {
            id = editing.add(keyword, description);
        } else if (!editing.change(id, keyword, description)) {
            showExclamation(this, kKeywordGoneMessage);
            // Id 0 makes reloadAndPick leave nothing picked, so the next save adds a record
            // instead of changing a missing one.
            id = 0;
        }
    } catch (...) {
        // The list shows what the library holds; the boxes keep what was typed.
        const QString typedKeyword = txtKeyword->text();
        const QString typedDescription = txtKeywordDesc->description();
        const qint64 picked = m_pickedId;
        ignoringErrors([&] { reloadAndPick(picked); });
        txtKeyword->setText(typedKeyword);
        txtKeywordDesc->setDescription(typedDescription);
        // The original error goes on to the caller after the list and boxes are put back.
        throw;
    }
    // Picks the added or changed record again, wherever displayOrder now places it.
    reloadAndPick(id);
}

void KeywordEditorWindow::cmdDelete_Click()
{
    // Works from m_pickedId, not the list's selection; nothing happens when that record's row is
    // not listed.
    QTreeWidgetItem *item = m_pickedId != 0 ? rowOf(m_pickedId) : nullptr;
    if (!item)
        return;
    // Row position taken before the list is rebuilt, so reloadAndPickRow can pick the row that now
    // takes its place.
    const int index = lvKeywords->indexOfTopLevelItem(item);
    if (!askYesNo(this, deleteKeywordQuestion(item->text(0))))
        return;
    KeywordEditing editing(*m_recordset);
    bool removed = false;
    try {
        removed = editing.remove(m_pickedId);
    } catch (...) {
        const qint64 picked = m_pickedId;
        ignoringErrors([&] { reloadAndPick(picked); });
        throw;
    }
    // When the record was already gone the list is still rebuilt, showing the library as it is.
    if (!removed)
        showExclamation(this, kKeywordGoneMessage);
    reloadAndPickRow(index);
}

} // namespace lune
