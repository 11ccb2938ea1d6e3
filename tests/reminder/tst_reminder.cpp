// The update reminder's decision over stored values, with an injected today.
#include "shell/reminder.h"

#include <QtTest>

using namespace lune;
// Registers ReminderDecision with the meta-type system so it can be a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(lune::ReminderDecision)

class TestReminder : public QObject
{
    Q_OBJECT
private slots:
    void decision_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<ReminderDecision>("expected");
        // A fixed today, the same one decision() passes, so every row is measured from it and not
        // from the real clock.
        const QDate today(2026, 12, 12);
        auto day = [&](int offset) { return reminderValue(today.addDays(offset)); };

        QTest::newRow("absent (first start)") << QVariant() << ReminderDecision::StoreToday;
        QTest::newRow("today") << day(0) << ReminderDecision::Nothing;
        QTest::newRow("14 days ago") << day(-14) << ReminderDecision::Nothing;
        // The edges are 14 days quiet and 15 days asking, in both directions. A future date is
        // judged by its distance too, so a clock turned back still ends in Ask.
        QTest::newRow("15 days ago") << day(-15) << ReminderDecision::Ask;
        QTest::newRow("a year ago") << day(-365) << ReminderDecision::Ask;
        QTest::newRow("14 days ahead") << day(14) << ReminderDecision::Nothing;
        QTest::newRow("15 days ahead") << day(15) << ReminderDecision::Ask;
        QTest::newRow("20 days ahead (clock turned back)") << day(20) << ReminderDecision::Ask;
        // Text that readReminderDate cannot turn into a real date is handled like a missing value,
        // so the first-start path stores today again.
        QTest::newRow("unreadable")
            << QVariant(QStringLiteral("not a date")) << ReminderDecision::StoreToday;
        QTest::newRow("empty text") << QVariant(QString()) << ReminderDecision::StoreToday;
        QTest::newRow("impossible day")
            << QVariant(QStringLiteral("2026-02-30")) << ReminderDecision::StoreToday;
        // Surrounding blanks are tolerated: the date read is 41 days before today, past the 15-day
        // edge, so it asks.
        QTest::newRow("stored with blanks")
            << QVariant(QStringLiteral(" 2026-11-01 ")) << ReminderDecision::Ask;
    }
    void decision()
    {
        QFETCH(QVariant, stored);
        QFETCH(ReminderDecision, expected);
        QCOMPARE(decideReminder(readReminderDate(stored), QDate(2026, 12, 12)), expected);
    }

    void crossesMonthAndYearBoundaries()
    {
        // Whole calendar days, not months: 15 days before 5 January is 21 December.
        const QDate today(2027, 1, 5);
        QCOMPARE(decideReminder(QDate(2026, 12, 22), today), ReminderDecision::Nothing);
        QCOMPARE(decideReminder(QDate(2026, 12, 21), today), ReminderDecision::Ask);
    }

    void storedValueRoundTrips()
    {
        const QDate d(2024, 2, 29);
        // A leap day checks that reminderValue and readReminderDate agree on the exact day.
        QCOMPARE(readReminderDate(reminderValue(d)), std::optional<QDate>(d));
    }
};

QTEST_GUILESS_MAIN(TestReminder)
#include "tst_reminder.moc"
