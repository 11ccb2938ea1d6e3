#include "searchpanel.h"

#include "dictionary.h"
#include "keylist.h"
#include "meaningviewer.h"
#include "platform/guard.h"
#include "platform/platform.h"
#include "platform/twips.h"
#include "shell/shell.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QStyle>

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

SearchPanel::SearchPanel(QWidget *parent) : QWidget(parent)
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

    lstKeys = new KeyList(this);
    lstKeys->setObjectName(QStringLiteral("lstKeys"));
    // Left to itself the header measures its caption in bold, which is one
    // more font to load before the launcher can show; the list's own font
    // gives the same height.
    QHeaderView *header = lstKeys->header();
    lstKeys->keyModel()->setHeaderSize(
        QSize(twipsToPx(2540),
              QFontMetrics(header->font()).height()
                  + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)));
    lstKeys->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstKeys->header()->setStretchLastSection(false);
    lstKeys->setColumnWidth(0, twipsToPx(2540));
    place(lstKeys, 60, 1920, 2775, 6225);

    cmdDisplay = new QPushButton(QStringLiteral("&Display"), this);
    cmdDisplay->setObjectName(QStringLiteral("cmdDisplay"));
    place(cmdDisplay, 60, 8160, 2775, 435);

    connect(txtKey, &QLineEdit::textChanged, this,
            [this] { guarded(this, [this] { txtKey_Change(); }); });
    connect(txtKey, &QLineEdit::returnPressed, this,
            [this] { guarded(this, [this] { txtKey_Enter(); }); });
    connect(cmdSearch, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdSearch_Click(); }); });
    connect(cmdDisplay, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { cmdDisplay_Click(); }); });
    connect(lstKeys, &QAbstractItemView::clicked, this,
            [this] { ignoringErrors([this] { lstKeys_Click(); }); });
    // Each step of the double click ignores its own errors; nothing passes out.
    connect(lstKeys, &QAbstractItemView::doubleClicked, this, [this] { lstKeys_DblClick(); });
    setKeyBoxSource([key = QPointer<QLineEdit>(txtKey)] { return key ? key->text() : QString(); });

    setTabOrder(txtKey, cmdSearch);
    setTabOrder(cmdSearch, lstKeys);
    setTabOrder(lstKeys, cmdDisplay);
}

void FillAllKeys(KeyList *list)
{
    // Callers empty the list first; the keys follow what it holds.
    QStringList keys = list->keys();
    keys += dictionary::allKeys();
    list->setKeys(std::move(keys));
}

bool SearchPanel::listHasItems() const
{
    return lstKeys->count() > 0;
}

void SearchPanel::message(const QString &text)
{
    showInfo(window(), text);
    txtKey->setFocus();
}

void SearchPanel::webSearch()
{
    // The raw text, as typed, with the maker's site.
    platform().webSearch(txtKey->text(), HomePageAddress());
}

void SearchPanel::txtKey_Change()
{
    if (!txtKey->text().trimmed().isEmpty())
        return;
    lstKeys->clear();
    FillAllKeys(lstKeys);
}

void SearchPanel::cmdSearch_Click()
{
    const QString s = txtKey->text().trimmed().toLower();
    if (s.isEmpty()) {
        message(kEmptySearchMessage);
        return;
    }
    if (optGoogle->isChecked()) {
        webSearch();
        return;
    }
    if (optExact->isChecked())
        lstKeys->setKeys(dictionary::SearchKeys(dictionary::SearchMode::Exact, s));
    else
        lstKeys->setKeys(dictionary::SearchKeys(dictionary::SearchMode::Wildcard, txtKey->text()));
    if (listHasItems())
        navigateViewer([this] { return txtKey->text().trimmed(); });
    else
        message(kNotFoundMessage);
}

bool SearchPanel::handledWithoutSearch()
{
    // Enter and Display first: Google Search hands the text on, and an empty box
    // lists every key again.
    if (optGoogle->isChecked()) {
        webSearch();
        return true;
    }
    if (txtKey->text().isEmpty()) {
        lstKeys->setKeys(dictionary::allKeys());
        message(kEmptySearchMessage);
        return true;
    }
    return false;
}

void SearchPanel::txtKey_Enter()
{
    if (handledWithoutSearch())
        return;
    lstKeys->setKeys(dictionary::SearchKeys(
        optExact->isChecked() ? dictionary::SearchMode::Exact : dictionary::SearchMode::Wildcard,
        txtKey->text()));
    if (listHasItems())
        showViewer();
    else
        message(kNotFoundMessage);
}

void SearchPanel::lstKeys_Click()
{
    if (!lstKeys->hasSelectedKey())
        return;
    txtKey->setText(lstKeys->selectedKey());
}

void SearchPanel::cmdDisplay_Click()
{
    if (handledWithoutSearch())
        return;
    if (lstKeys->hasSelectedKey())
        txtKey->setText(lstKeys->selectedKey());
    QString &pending = dictionary::PendingLink();
    pending = txtKey->text().trimmed().toLower();
    pending = dictionary::lookupLink(pending, pending);
    if (!listHasItems()) {
        message(kNotFoundMessage);
        return;
    }
    navigateViewer([] { return dictionary::PendingLink(); });
    showViewer();
}

void SearchPanel::lstKeys_DblClick()
{
    QString &pending = dictionary::PendingLink();
    ignoringErrors([&] {
        if (lstKeys->hasSelectedKey())
            txtKey->setText(lstKeys->selectedKey());
    });
    ignoringErrors([&] { pending = txtKey->text().trimmed(); });
    ignoringErrors([&] { pending = dictionary::lookupLink(pending.toLower(), pending); });
    ignoringErrors([&] {
        if (!listHasItems()) {
            message(kNotFoundMessage);
            return;
        }
        navigateViewer([] { return dictionary::PendingLink(); });
        showViewer();
    });
}

void SearchPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The key list takes the height there is; Display stays right under it.
    const int listHeight
        = qMax(twipsToPx(kListMinHeight), height() - twipsToPx(kListTop + kBelowList));
    lstKeys->resize(lstKeys->width(), listHeight);
    cmdDisplay->move(cmdDisplay->x(), lstKeys->geometry().bottom() + 1 + twipsToPx(15));
}

} // namespace lune
