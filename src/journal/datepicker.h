#pragma once
// UserControl1: a date picked with three drop-down lists (month, day, year) that
// keeps the day valid for the month and year shown.

#include <QColor>
#include <QDate>
#include <QWidget>

class QComboBox;

namespace lune {

class DatePicker : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QDate Value READ Value WRITE setValue)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledFlag)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)

public:
    // Starts on today's date (the platform's clock).
    explicit DatePicker(QWidget *parent = nullptr);

    // The date shown. Writing selects all three lists, then clamps the day once, so a
    // valid date shows exactly; a year beyond the list joins it in order. An invalid
    // date is ignored.
    QDate Value() const;
    void setValue(const QDate &date);

    // Enables or disables the three lists together; reads the flag last written (true
    // before any write).
    bool Enabled() const { return m_enabled; }
    void setEnabledFlag(bool enabled);

    // Text colour: read from the day list, written to all three.
    QColor ForeColor() const;
    void setForeColor(const QColor &color);

    // Brings the day back to the last day of the month shown when it lies beyond it.
    void ClampDay();

signals:
    // After each pick by the user, once the day is clamped. Writing Value is silent.
    void DateChanged();

private:
    void userPicked();
    void selectYear(int year);

    QComboBox *cboMonth;
    QComboBox *cboDate;
    QComboBox *cboYear;
    bool m_enabled = true;
};

} // namespace lune
