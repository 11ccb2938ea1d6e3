// The date picker UserControl1: its lists, sizes and tab order, Value, Enabled and
// ForeColor, and the day clamped after every pick by the user.

#include "journal/datepicker.h"

#include "platform/twips.h"
#include "support/fakeplatform.h"

#include <QApplication>
#include <QComboBox>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace lune;

namespace {

// Returns null when the picker has no child of that name; only listsHoldTheirItems checks for
// that, the other tests dereference the result directly.
QComboBox *box(DatePicker &p, const char *name)
{
    return p.findChild<QComboBox *>(QString::fromLatin1(name));
}

// Picks item index in the list the way a user does with the keyboard (the control
// may then change the day).
void pick(QComboBox *list, int index)
{
    // The list is first set to the neighbouring item and then moved onto index with one arrow key,
    // so the change arrives as a keyboard step. pickClampsTheDay expects exactly one DateChanged
    // from the whole pick, so it relies on the picker not emitting for the setCurrentIndex step. A
    // findText miss of -1 takes the else branch and picks item 0, and item 1 must exist for that
    // branch to work.
    if (index > 0) {
        list->setCurrentIndex(index - 1);
        QTest::keyClick(list, Qt::Key_Down);
    } else {
        list->setCurrentIndex(1);
        QTest::keyClick(list, Qt::Key_Up);
    }
}

// An application font small enough for the sizes the control was designed with.
class DesignFont
{
public:
    // The current application font is kept and then replaced with a 6-point copy; the destructor
    // restores it when the object leaves scope. The picker must be constructed after this object
    // so it measures its lists with the small font.
    DesignFont() : m_old(QApplication::font())
    {
        QFont f = m_old;
        f.setPointSizeF(6);
        QApplication::setFont(f);
    }
    ~DesignFont() { QApplication::setFont(m_old); }

private:
    QFont m_old;
};

} // namespace

// Each slot runs between init and cleanup, so every test gets a freshly installed fake platform
// and the English locale.
class TestDatePicker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listsHoldTheirItems();
    void monthNamesFollowLocale();
    void boxesSitWhereTheyShould();
    void sizeIsFixed();
    void monthNamesAreNeverCut();
    void tabOrderIsDayMonthYear();
    void startsOnToday_data();
    void startsOnToday();

    void pickClampsTheDay_data();
    void pickClampsTheDay();
    void writingValueSetsAllBoxesFirst();
    void writingValueIsSilent();
    void yearsOutsideTheList_data();
    void yearsOutsideTheList();
    void invalidDateIsIgnored();

    void enabledFlag();
    void foreColor();

private:
    FakePlatform *fake = nullptr;
};

// The picker starts on the fake platform's today, so a fixed 31 January 2011 makes the start value
// predictable; the English locale makes month texts such as "January" comparable.
void TestDatePicker::init()
{
    fake = FakePlatform::install();
    fake->todayDate = QDate(2011, 1, 31);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// monthNamesFollowLocale switches the default locale to German, so it is reset here for the tests
// that follow.
void TestDatePicker::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestDatePicker::listsHoldTheirItems()
{
    DatePicker p;
    QComboBox *month = box(p, "cboMonth");
    QComboBox *day = box(p, "cboDate");
    QComboBox *year = box(p, "cboYear");
    QVERIFY(month && day && year);
    for (QComboBox *list : {month, day, year})
        QVERIFY(!list->isEditable());

    QCOMPARE(month->count(), 12);
    QCOMPARE(month->itemText(0), QStringLiteral("January"));
    QCOMPARE(month->itemText(11), QStringLiteral("December"));
    QCOMPARE(day->count(), 31);
    QCOMPARE(day->itemText(0), QStringLiteral("1"));
    QCOMPARE(day->itemText(30), QStringLiteral("31"));
    // The year list runs from 1980 through 2099 inclusive, which is 120 items.
    QCOMPARE(year->count(), 120);
    QCOMPARE(year->itemText(0), QStringLiteral("1980"));
    QCOMPARE(year->itemText(119), QStringLiteral("2099"));
}

void TestDatePicker::monthNamesFollowLocale()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DatePicker p;
    QCOMPARE(box(p, "cboMonth")->itemText(2), QStringLiteral("März"));
    QCOMPARE(box(p, "cboMonth")->itemText(11), QStringLiteral("Dezember"));
}

void TestDatePicker::boxesSitWhereTheyShould()
{
    DesignFont font;
    DatePicker p;
    // The month list must fit its designed 1305 twips at the small font; otherwise it widens, as
    // monthNamesAreNeverCut shows, and the positions below would move.
    QVERIFY(box(p, "cboMonth")->sizeHint().width() <= twipsToPx(1305));
    // Left to right: month, day, year.
    const struct
    {
        const char *name;
        int left;
        int width;
    } boxes[] = {{"cboMonth", 0, 1305}, {"cboDate", 1350, 645}, {"cboYear", 2070, 1095}};
    for (const auto &b : boxes) {
        const QRect r = box(p, b.name)->geometry();
        QCOMPARE(r.left(), twipsToPx(b.left));
        QCOMPARE(r.width(), twipsToPx(b.width));
        QCOMPARE(r.top(), twipsToPx(30));
        QCOMPARE(r.height(), twipsToPx(315));
    }
}

void TestDatePicker::sizeIsFixed()
{
    DesignFont font;
    DatePicker p;
    // The control is fixed at 3195 × 400 twips, and resizing it larger or smaller leaves that size
    // unchanged.
    const QSize fixed(twipsToPx(3195), twipsToPx(400));
    QCOMPARE(p.size(), fixed);
    p.resize(fixed.width() * 2, fixed.height() * 3);
    QCOMPARE(p.size(), fixed);
    p.resize(10, 10);
    QCOMPARE(p.size(), fixed);
}

void TestDatePicker::monthNamesAreNeverCut()
{
    QFont big = QApplication::font();
    big.setPointSizeF(16);
    const QFont old = QApplication::font();
    // The large font is active only while the picker is constructed and is restored before any
    // check, so a failing check cannot leave it set for later tests.
    QApplication::setFont(big);
    DatePicker p;
    QApplication::setFont(old);

    QComboBox *month = box(p, "cboMonth");
    QVERIFY(month->sizeHint().width() > twipsToPx(1305));
    QCOMPARE(month->width(), month->sizeHint().width());
    // The others keep their sizes and distances, moved right with the month list.
    const QRect m = month->geometry();
    const QRect d = box(p, "cboDate")->geometry();
    const QRect y = box(p, "cboYear")->geometry();
    // QRect::right() is left + width − 1, so the +1 turns the measured gap back into the designed
    // 1350 − 1305 twips.
    QCOMPARE(d.left() - m.right(), twipsToPx(1350) - twipsToPx(1305) + 1);
    QCOMPARE(d.width(), twipsToPx(645));
    QCOMPARE(y.left() - d.left(), twipsToPx(2070) - twipsToPx(1350));
    QCOMPARE(y.width(), twipsToPx(1095));
    // The picker's width grows together with the month list, keeping the 1125 twips from the year
    // list's left edge to its own right edge (a 1095-twip year list plus a 30-twip margin).
    QCOMPARE(p.width() - y.left(), twipsToPx(3195) - twipsToPx(2070));
    const QSize fixed = p.size();
    p.resize(10, 10);
    QCOMPARE(p.size(), fixed);
}

void TestDatePicker::tabOrderIsDayMonthYear()
{
    DatePicker p;
    QWidget *day = box(p, "cboDate");
    // Tab order is day, month, year, although the boxes sit left to right as month, day, year.
    QCOMPARE(day->nextInFocusChain(), box(p, "cboMonth"));
    QCOMPARE(box(p, "cboMonth")->nextInFocusChain(), box(p, "cboYear"));
}

void TestDatePicker::startsOnToday_data()
{
    QTest::addColumn<QDate>("today");
    // The rows cover a month's last day, a leap day and the last year in the list.
    QTest::newRow("31 January") << QDate(2011, 1, 31);
    QTest::newRow("29 February") << QDate(2012, 2, 29);
    QTest::newRow("31 December 2099") << QDate(2099, 12, 31);
}

void TestDatePicker::startsOnToday()
{
    QFETCH(QDate, today);
    fake->todayDate = today;
    DatePicker p;
    QCOMPARE(p.Value(), today);
    QCOMPARE(box(p, "cboDate")->currentText(), QString::number(today.day()));
    QCOMPARE(box(p, "cboMonth")->currentIndex(), today.month() - 1);
    QCOMPARE(box(p, "cboYear")->currentText(), QString::number(today.year()));
}

void TestDatePicker::pickClampsTheDay_data()
{
    QTest::addColumn<QDate>("shown");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QDate>("expected");
    // Each row gives the value before the pick and the expected day after clamping: 2000 is a leap
    // year, so 31 January becomes 29 February. April has 30 days, so picking day 31 stays on the
    // 30th. 28 February stays 28 when the year moves to 2012.
    QTest::newRow("31 Jan 2011, February") << QDate(2011, 1, 31) << "cboMonth"
                                           << "February" << QDate(2011, 2, 28);
    QTest::newRow("31 Jan 2012, February") << QDate(2012, 1, 31) << "cboMonth"
                                           << "February" << QDate(2012, 2, 29);
    QTest::newRow("31 Jan 2000, February") << QDate(2000, 1, 31) << "cboMonth"
                                           << "February" << QDate(2000, 2, 29);
    QTest::newRow("29 Feb 2012, 2011") << QDate(2012, 2, 29) << "cboYear"
                                       << "2011" << QDate(2011, 2, 28);
    QTest::newRow("30 Apr, day 31") << QDate(2011, 4, 30) << "cboDate"
                                    << "31" << QDate(2011, 4, 30);
    QTest::newRow("28 Feb 2011, 2012 keeps 28") << QDate(2011, 2, 28) << "cboYear"
                                                << "2012" << QDate(2012, 2, 28);
    QTest::newRow("15 Jun, March") << QDate(2011, 6, 15) << "cboMonth"
                                   << "March" << QDate(2011, 3, 15);
}

void TestDatePicker::pickClampsTheDay()
{
    QFETCH(QDate, shown);
    QFETCH(QString, list);
    QFETCH(QString, item);
    QFETCH(QDate, expected);

    DatePicker p;
    p.show();
    p.setValue(shown);
    QCOMPARE(p.Value(), shown);

    QSignalSpy changed(&p, &DatePicker::DateChanged);
    QDate seenByHost;
    // The lambda reads Value at the moment DateChanged fires, which shows whether clamping
    // happened before the signal.
    connect(&p, &DatePicker::DateChanged, this, [&] { seenByHost = p.Value(); });

    auto *target = p.findChild<QComboBox *>(list);
    pick(target, target->findText(item));
    QCOMPARE(p.Value(), expected);
    QCOMPARE(changed.count(), 1);
    // The host hears of the pick only after the day was clamped.
    QCOMPARE(seenByHost, expected);
}

void TestDatePicker::writingValueSetsAllBoxesFirst()
{
    DatePicker p;
    p.setValue(QDate(2011, 2, 14));
    // Moving from 14 February to 31 March works only if the month and day are applied together;
    // writing the day 31 into February first would clamp it. The same holds for 31 March 2011
    // followed by 29 February 2012.
    p.setValue(QDate(2011, 3, 31));
    QCOMPARE(p.Value(), QDate(2011, 3, 31));
    p.setValue(QDate(2012, 2, 29));
    QCOMPARE(p.Value(), QDate(2012, 2, 29));
    p.setValue(QDate(2011, 7, 3));
    QCOMPARE(box(p, "cboMonth")->currentText(), QStringLiteral("July"));
    QCOMPARE(box(p, "cboDate")->currentText(), QStringLiteral("3"));
    QCOMPARE(box(p, "cboYear")->currentText(), QStringLiteral("2011"));
}

void TestDatePicker::writingValueIsSilent()
{
    DatePicker p;
    QSignalSpy changed(&p, &DatePicker::DateChanged);
    p.setValue(QDate(2020, 5, 5));
    // The Value property set through the meta-object is checked as well; neither kind of write
    // emits DateChanged.
    p.setProperty("Value", QDate(2021, 6, 6));
    QCOMPARE(p.property("Value").toDate(), QDate(2021, 6, 6));
    QCOMPARE(changed.count(), 0);
}

void TestDatePicker::yearsOutsideTheList_data()
{
    QTest::addColumn<QList<QDate>>("written");
    QTest::addColumn<QStringList>("firstYears");
    QTest::addColumn<QStringList>("lastYears");
    QTest::addColumn<int>("count");
    QTest::newRow("inside") << QList<QDate> {QDate(1980, 1, 1), QDate(2099, 12, 31)}
                            << QStringList {"1980", "1981"} << QStringList {"2098", "2099"} << 120;
    // A year outside 1980–2099 is added as its own item in year order: 1975 goes before 1980 and
    // 2150 after 2099, making 121 items. Writing 1975 a second time in the last row adds no
    // duplicate, so that row has 122 items.
    QTest::newRow("before") << QList<QDate> {QDate(1975, 1, 31)} << QStringList {"1975", "1980"}
                            << QStringList {"2098", "2099"} << 121;
    QTest::newRow("after") << QList<QDate> {QDate(2150, 6, 1)} << QStringList {"1980", "1981"}
                           << QStringList {"2099", "2150"} << 121;
    QTest::newRow("two before, in order")
        << QList<QDate> {QDate(1975, 1, 1), QDate(1979, 1, 1), QDate(1975, 3, 3)}
        << QStringList {"1975", "1979", "1980"} << QStringList {"2098", "2099"} << 122;
}

void TestDatePicker::yearsOutsideTheList()
{
    QFETCH(QList<QDate>, written);
    QFETCH(QStringList, firstYears);
    QFETCH(QStringList, lastYears);
    QFETCH(int, count);

    DatePicker p;
    for (const QDate &d : written) {
        p.setValue(d);
        QCOMPARE(p.Value(), d);
    }
    QComboBox *year = box(p, "cboYear");
    QCOMPARE(year->count(), count);
    for (int i = 0; i < firstYears.size(); ++i)
        QCOMPARE(year->itemText(i), firstYears[i]);
    for (int i = 0; i < lastYears.size(); ++i)
        QCOMPARE(year->itemText(count - lastYears.size() + i), lastYears[i]);
}

void TestDatePicker::invalidDateIsIgnored()
{
    DatePicker p;
    p.setValue(QDate(2011, 7, 3));
    // An invalid QDate is ignored, and the earlier value 3 July 2011 stays in place.
    p.setValue(QDate());
    QCOMPARE(p.Value(), QDate(2011, 7, 3));
}

void TestDatePicker::enabledFlag()
{
    DatePicker p;
    QVERIFY(p.Enabled());
    QCOMPARE(p.property("Enabled").toBool(), true);
    for (const char *name : {"cboMonth", "cboDate", "cboYear"})
        QVERIFY(box(p, name)->isEnabled());

    // Both setEnabledFlag and the Enabled property pass the flag on to all three lists.
    p.setEnabledFlag(false);
    QVERIFY(!p.Enabled());
    for (const char *name : {"cboMonth", "cboDate", "cboYear"})
        QVERIFY(!box(p, name)->isEnabled());

    p.setProperty("Enabled", true);
    QVERIFY(p.Enabled());
    for (const char *name : {"cboMonth", "cboDate", "cboYear"})
        QVERIFY(box(p, name)->isEnabled());
}

void TestDatePicker::foreColor()
{
    DatePicker p;
    // Before any colour is set, ForeColor matches the application palette's ButtonText; a colour
    // that is set appears in the ButtonText of each list's palette.
    QCOMPARE(p.ForeColor(), QApplication::palette().color(QPalette::ButtonText));
    p.setForeColor(QColor(Qt::darkRed));
    QCOMPARE(p.ForeColor(), QColor(Qt::darkRed));
    for (const char *name : {"cboMonth", "cboDate", "cboYear"})
        QCOMPARE(box(p, name)->palette().color(QPalette::ButtonText), QColor(Qt::darkRed));
}

// QTEST_MAIN creates the QApplication; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestDatePicker)
#include "tst_datepicker.moc"
