// Fetched rows kept compactly: every value read back as it was stored, whatever
// order the rows are read in, across blocks, shared text starts and types.

#include "data/rowstore.h"

#include <QRandomGenerator>
#include <QtTest>

#include <sqlite3.h>

#include <limits>

using lune::data::RowStore;

namespace {

// A row as the engine would hand it over.
struct Row
{
    qint64 rowid = 0;
    QVariantList values;
};

QString randomWord(QRandomGenerator &random)
{
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzäöüéß☽");
    QString word;
    const int length = random.bounded(1, 12);
    for (int i = 0; i < length; ++i)
        word += letters.at(random.bounded(letters.size()));
    return word;
}

// Rows that share starts the way real content does (one site's links, sorted
// keys, a multi-byte character cut by the shared part), mixed with every type.
std::vector<Row> makeRows(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    std::vector<Row> rows;
    qint64 rowid = 1;
    QString previous = QStringLiteral("start");
    for (int i = 0; i < count; ++i) {
        Row row;
        rowid += random.bounded(3) == 0 ? random.bounded(1, 100000) : 1;
        row.rowid = random.bounded(50) == 0 ? -rowid : rowid;
        // Key: often the previous key with a different ending.
        QString key = random.bounded(2)
            ? previous.left(random.bounded(previous.size() + 1)) + randomWord(random)
            : randomWord(random);
        previous = key;
        row.values << key;
        // Link: one site, or text that starts with a multi-byte character.
        switch (random.bounded(6)) {
        case 0: row.values << QVariant(); break;
        case 1: row.values << QStringLiteral("☽☾") + randomWord(random); break;
        case 2:
            row.values << QString(); // empty text, not NULL
            break;
        default:
            row.values << QStringLiteral("https://www.google.com/search?q=") + key
                    + QStringLiteral("+dream+meaning");
            break;
        }
        // Numbers, blobs and long texts that start alike.
        switch (random.bounded(7)) {
        case 5:
            row.values << QStringLiteral(
                              "Meaning number %1: a sentence of ordinary length that says what "
                              "this dream picture may stand for, %2.")
                              .arg(random.bounded(100))
                              .arg(QString(random.bounded(1, 200),
                                           QLatin1Char('a' + random.bounded(26))));
            break;
        case 6:
            row.values << QStringLiteral("Bedeutung Nummer %1: ein Satz über Träume, %2.")
                              .arg(random.bounded(100))
                              .arg(QString(random.bounded(1, 200), QChar(0x263D)));
            break;
        case 0: row.values << qlonglong(random.generate64()); break;
        case 1:
            row.values << (random.bounded(2) ? std::numeric_limits<qint64>::min()
                                             : std::numeric_limits<qint64>::max());
            break;
        case 2: row.values << random.generateDouble() * 1e6; break;
        case 3: row.values << QByteArray("\0\x01\xFF blob", 8) + key.toUtf8(); break;
        default: row.values << qlonglong(random.bounded(3000)); break;
        }
        rows.push_back(row);
    }
    // A text far larger than a block, and rows after it.
    rows[std::size_t(count / 2)].values[1]
        = QString(3 << 20, QLatin1Char('x')) + QStringLiteral("☽");
    return rows;
}

void bind(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    if (value.isNull() && value.typeId() != QMetaType::QString) {
        sqlite3_bind_null(stmt, index);
    } else if (value.typeId() == QMetaType::LongLong) {
        sqlite3_bind_int64(stmt, index, value.toLongLong());
    } else if (value.typeId() == QMetaType::Double) {
        sqlite3_bind_double(stmt, index, value.toDouble());
    } else if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    } else {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
}

// Whether a read value is the stored one, type included (an empty text stays text).
bool same(const QVariant &read, const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QString)
        return read.typeId() == QMetaType::QString && read.toString() == stored.toString()
            && read.toString().isNull() == false;
    if (stored.isNull())
        return read.isNull() && !read.isValid();
    return read.typeId() == stored.typeId() && read == stored;
}

} // namespace

class TestRowStore : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void rowsWithoutRowid();
};

void TestRowStore::roundTrip_data()
{
    QTest::addColumn<bool>("fromValues");
    QTest::newRow("fetched from the engine") << false;
    QTest::newRow("given as values") << true;
}

void TestRowStore::roundTrip()
{
    QFETCH(bool, fromValues);
    const std::vector<Row> rows = makeRows(30000, 20240607);

    // The engine hands rows over one at a time through a statement.
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db, "SELECT ?1, ?2, ?3", -1, &stmt, nullptr), SQLITE_OK);

    RowStore store(true);
    std::vector<RowStore::Ref> refs;
    for (const Row &row : rows) {
        if (fromValues) {
            refs.push_back(store.append(
                std::vector<QVariant>(row.values.cbegin(), row.values.cend()), row.rowid));
            continue;
        }
        for (int f = 0; f < 3; ++f)
            bind(stmt, f + 1, row.values[f]);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        refs.push_back(store.append(stmt, 0, 3, row.rowid));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    // Compactly: the shared starts and small numbers take little room.
    if (!fromValues)
        QVERIFY2(store.capacity() < 8u << 20, qPrintable(QString::number(store.capacity())));

    // In order, field by field, as a walk reads.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QCOMPARE(store.rowid(refs[i]), rows[i].rowid);
        for (int f = 0; f < 3; ++f)
            QVERIFY2(same(store.value(refs[i], f), rows[i].values[f]),
                     qPrintable(QStringLiteral("row %1 field %2").arg(i).arg(f)));
    }
    // In any order, fields backwards too.
    QRandomGenerator random(7);
    for (int n = 0; n < 20000; ++n) {
        const auto i = std::size_t(random.bounded(int(rows.size())));
        const int f = random.bounded(3);
        QVERIFY2(same(store.value(refs[i], f), rows[i].values[f]),
                 qPrintable(QStringLiteral("row %1 field %2").arg(i).arg(f)));
        // The same field again, and one before it.
        QVERIFY(same(store.value(refs[i], f), rows[i].values[f]));
        if (f > 0)
            QVERIFY(same(store.value(refs[i], f - 1), rows[i].values[f - 1]));
        if (n % 7 == 0) {
            const std::vector<QVariant> all = store.values(refs[i], 3);
            for (int g = 2; g >= 0; --g)
                QVERIFY(same(all[std::size_t(g)], rows[i].values[g]));
        }
    }

    store.reset(true);
    QCOMPARE(store.capacity(), std::size_t(0));
}

void TestRowStore::rowsWithoutRowid()
{
    RowStore store(false);
    const RowStore::Ref a = store.append({QStringLiteral("Moon"), qlonglong(2024)});
    const RowStore::Ref b = store.append({QStringLiteral("Moonlight"), qlonglong(-1)}, 99);
    QCOMPARE(store.rowid(a), 0);
    QCOMPARE(store.rowid(b), 0);
    QCOMPARE(store.value(b, 0).toString(), QStringLiteral("Moonlight"));
    QCOMPARE(store.value(a, 1).toLongLong(), 2024);
    QCOMPARE(store.value(b, 1).toLongLong(), -1);
}

QTEST_GUILESS_MAIN(TestRowStore)
#include "tst_rowstore.moc"
