/*
 * Three non-editable drop-down lists, for month, day and year, make up one date, placed at fixed
 * positions given in twips. Value rebuilds a QDate from the month and day indexes and from the
 * year list's item data. setValue selects each list, inserting a missing year in order, then calls
 * ClampDay. Only the activated signal, which fires on user choices and not on setCurrentIndex,
 * leads to userPicked, so a user's pick clamps the day and emits DateChanged while setValue stays
 * silent.
 */
#include "datepicker.h"

#include "journalentry.h"

#include "platform/platform.h"
#include "platform/twips.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLocale>
#include <QPalette>

#include <algorithm>

namespace lune {

namespace {

// Layout in twips.
constexpr int kWidth = 3195;
constexpr int kHeight = 400;
constexpr int kTop = 30;
constexpr int kBoxHeight = 315;
// Boxes sit left to right: month from 0 to 1305, day from 1350 to 1995, year from 2070 to 3165,
// leaving gaps of 45 and 75 twips and 30 before the control's 3195 edge.
constexpr int kMonthLeft = 0;
constexpr int kMonthWidth = 1305;
constexpr int kDayLeft = 1350;
constexpr int kDayWidth = 645;
constexpr int kYearLeft = 2070;
constexpr int kYearWidth = 1095;

QComboBox *pickList(const char *name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(false);
    box->setMaxVisibleItems(12);
    return box;
}

} // namespace

DatePicker::DatePicker(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UserControl1"));
    cboMonth = pickList("cboMonth", this);
    cboDate = pickList("cboDate", this);
    cboYear = pickList("cboYear", this);
    // The day list always holds 31 items, whatever the month; an index plus one is the day, and
    // ClampDay keeps it within the month.
    for (int day = 1; day <= 31; ++day)
        cboDate->addItem(QString::number(day));
    const QLocale locale;
    for (int month = 1; month <= 12; ++month)
        cboMonth->addItem(locale.standaloneMonthName(month, QLocale::LongFormat));
    // Each year is stored as item data as well, which Value and selectYear read; the list starts
    // in ascending order.
    for (int year = journal::kFirstPickerYear; year <= journal::kLastPickerYear; ++year)
        cboYear->addItem(QString::number(year), year);
    // The open list may be wider than the closed box, so every month name shows whole.
    cboMonth->view()->setMinimumWidth(cboMonth->view()->sizeHintForColumn(0)
                                      + cboMonth->view()->frameWidth() * 2);

    // Tab goes day, month, year, unlike the month-first order on screen.
    setTabOrder(cboDate, cboMonth);
    setTabOrder(cboMonth, cboYear);

    const QColor text = palette().color(QPalette::ButtonText);
    setForeColor(text);

    // A font wider than the one the sizes were made for would cut month names short:
    // the month list then grows and the others move right with it.
    const int grow = std::max(0, cboMonth->sizeHint().width() - twipsToPx(kMonthWidth));
    const int top = twipsToPx(kTop);
    const int height = twipsToPx(kBoxHeight);
    cboMonth->setGeometry(twipsToPx(kMonthLeft), top, twipsToPx(kMonthWidth) + grow, height);
    cboDate->setGeometry(twipsToPx(kDayLeft) + grow, top, twipsToPx(kDayWidth), height);
    cboYear->setGeometry(twipsToPx(kYearLeft) + grow, top, twipsToPx(kYearWidth), height);
    // Whatever size the host asks for, the control keeps this one.
    setFixedSize(twipsToPx(kWidth) + grow, twipsToPx(kHeight));

    setValue(platform().today());

    for (QComboBox *box : {cboMonth, cboDate, cboYear})
        connect(box, &QComboBox::activated, this, [this] { userPicked(); });
}

QDate DatePicker::Value() const
{
    const int month = cboMonth->currentIndex() + 1;
    const int day = cboDate->currentIndex() + 1;
    const int year = cboYear->currentData().toInt();
    return QDate(year, month, day);
}

void DatePicker::setValue(const QDate &date)
{
    if (!date.isValid())
        return;
    // No clamp runs between these three steps, so a valid date such as a 31st is never cut short
    // by the month that was selected before.
    cboDate->setCurrentIndex(date.day() - 1);
    cboMonth->setCurrentIndex(date.month() - 1);
    selectYear(date.year());
    ClampDay();
}

void DatePicker::selectYear(int year)
{
    QList<int> years;
    years.reserve(cboYear->count());
    for (int i = 0; i < cboYear->count(); ++i)
        years.append(cboYear->itemData(i).toInt());
    // An index past the end, or one holding another year, means the year is missing, so it is
    // inserted at that index, keeping the order yearPosition gives.
    const int at = journal::yearPosition(years, year);
    if (at >= years.size() || years[at] != year)
        cboYear->insertItem(at, QString::number(year), year);
    cboYear->setCurrentIndex(at);
}

void DatePicker::setEnabledFlag(bool enabled)
{
    m_enabled = enabled;
    cboMonth->setEnabled(enabled);
    cboDate->setEnabled(enabled);
    cboYear->setEnabled(enabled);
}

QColor DatePicker::ForeColor() const
{
    return cboDate->palette().color(QPalette::ButtonText);
}

void DatePicker::setForeColor(const QColor &color)
{
    for (QComboBox *box : {cboMonth, cboDate, cboYear}) {
        QPalette p = box->palette();
        // Disabled lists keep the style's grey.
        for (QPalette::ColorRole role :
             {QPalette::ButtonText, QPalette::Text, QPalette::WindowText}) {
            p.setColor(QPalette::Active, role, color);
            p.setColor(QPalette::Inactive, role, color);
        }
        box->setPalette(p);
    }
}

void DatePicker::ClampDay()
{
    // With no month selected (index -1) the day is left as it is.
    if (cboMonth->currentIndex() < 0)
        return;
    const int month = cboMonth->currentIndex() + 1;
    const int year = cboYear->currentData().toInt();
    const int day = cboDate->currentIndex() + 1;
    // clampDay bounds the day by the month's length in that year, so day 31 in April becomes 30
    // and the day list moves to index 29.
    const int last = journal::clampDay(day, month, year);
    if (last != day)
        cboDate->setCurrentIndex(last - 1);
}

void DatePicker::userPicked()
{
    ClampDay();
    emit DateChanged();
}

} // namespace lune
