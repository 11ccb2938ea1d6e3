#include "searchpanel.h"

#include "dictionary.h"
#include "platform/twips.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTreeWidget>

namespace lune {

namespace {
// Vertical layout in twips: the key list starts here, ends 15 above Display,
// which ends 105 above the panel's bottom edge.
constexpr int kListTop = 1920;
constexpr int kListMinHeight = 1200;
constexpr int kDisplayHeight = 435;
constexpr int kBelowList = 15 + kDisplayHeight + 105;

void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPx(left), twipsToPx(top), twipsToPx(width), twipsToPx(height));
}
} // namespace

SearchPanel::SearchPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("picLeft"));
    setFixedWidth(twipsToPx(2925));
    // The design height is 8700; the key list gives way down to a few rows so
    // that the launcher fits small screens (resizeEvent).
    setMinimumHeight(twipsToPx(kListTop + kListMinHeight + kBelowList));

    optWildCard = new QRadioButton(QStringLiteral("Use WildCard (*)"), this);
    optWildCard->setObjectName(QStringLiteral("optWildCard"));
    // Its design top lies above the panel; keep it fully visible.
    place(optWildCard, 90, 0, 2205, 285);
    optExact = new QRadioButton(QStringLiteral("Exact Search"), this);
    optExact->setObjectName(QStringLiteral("optExact"));
    place(optExact, 90, 255, 2205, 315);
    optGoogle = new QRadioButton(QStringLiteral("Google Search"), this);
    optGoogle->setObjectName(QStringLiteral("optGoogle"));
    place(optGoogle, 90, 540, 2205, 315);
    auto *group = new QButtonGroup(this);
    group->addButton(optWildCard);
    group->addButton(optExact);
    group->addButton(optGoogle);
    optExact->setChecked(true);

    Label1 = new QLabel(QStringLiteral("Type in the Key&word to find:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    place(Label1, 120, 840, 2775, 235);

    txtKey = new QLineEdit(this);
    txtKey->setObjectName(QStringLiteral("txtKey"));
    place(txtKey, 60, 1110, 2775, 375);
    Label1->setBuddy(txtKey);

    cmdSearch = new QPushButton(QStringLiteral("&Search"), this);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    place(cmdSearch, 60, 1500, 2775, 435);

    lstKeys = new QTreeWidget(this);
    lstKeys->setObjectName(QStringLiteral("lstKeys"));
    lstKeys->setColumnCount(1);
    lstKeys->setHeaderLabels({QStringLiteral("Keywords")});
    // Left to itself the header measures its caption in bold, which is one
    // more font to load before the launcher can show; the list's own font
    // gives the same height.
    QHeaderView *header = lstKeys->header();
    lstKeys->headerItem()->setSizeHint(
        0, QSize(twipsToPx(2540),
                 QFontMetrics(header->font()).height()
                     + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)));
    lstKeys->setRootIsDecorated(false);
    lstKeys->setUniformRowHeights(true);
    lstKeys->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstKeys->header()->setStretchLastSection(false);
    lstKeys->setColumnWidth(0, twipsToPx(2540));
    place(lstKeys, 60, 1920, 2775, 6225);

    cmdDisplay = new QPushButton(QStringLiteral("&Display"), this);
    cmdDisplay->setObjectName(QStringLiteral("cmdDisplay"));
    place(cmdDisplay, 60, 8160, 2775, 435);

    setTabOrder(txtKey, cmdSearch);
    setTabOrder(cmdSearch, lstKeys);
    setTabOrder(lstKeys, cmdDisplay);
}

void FillAllKeys(QTreeWidget *list)
{
    const QStringList keys = dictionary::allKeys();
    QList<QTreeWidgetItem *> items;
    items.reserve(keys.size());
    for (const QString &key : keys)
        items.append(new QTreeWidgetItem(QStringList{key}));
    list->addTopLevelItems(items);
}

void SearchPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The key list takes the height there is; Display stays right under it.
    const int listHeight = qMax(twipsToPx(kListMinHeight), height() - twipsToPx(kListTop + kBelowList));
    lstKeys->resize(lstKeys->width(), listHeight);
    cmdDisplay->move(cmdDisplay->x(), lstKeys->geometry().bottom() + 1 + twipsToPx(15));
}

} // namespace lune
