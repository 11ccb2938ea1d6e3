// The keyword editor's description box: a long line shown as pieces and given back
// whole, edits at the pieces' edges, pasting and copying, and the same text as a plain
// text box for everything else.

#include "keywords/descriptionbox.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>

using namespace lune;

namespace {

// count letters a to z over and over: one line without a space.
QString letters(int count)
{
    QString out(count, Qt::Uninitialized);
    // i % 26 repeats the alphabet: i = 0 gives 'a', i = 25 gives 'z', i = 26 gives 'a' again.
    for (int i = 0; i < count; ++i)
        out[i] = QChar(u'a' + i % 26);
    return out;
}

// 10,000 letters: shown as pieces of 4,096, 4,096 and 1,808.
const QString kLine = letters(10000);

} // namespace

class TestKeywordDescription : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shownAsPiecesGivenWhole_data();
    void shownAsPiecesGivenWhole();
    void keysAtPieceEdges_data();
    void keysAtPieceEdges();
    void undoGivesTheLineBack();
    void pasteMakesLineBreaks();
    void copyJoinsPieces();

private:
    void placeCursor(int block, int column)
    {
        QTextCursor cursor(m_box->document()->findBlockByNumber(block));
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, column);
        m_box->setTextCursor(cursor);
    }

    DescriptionBox *m_box = nullptr;
};

void TestKeywordDescription::init()
{
    m_box = new DescriptionBox;
    m_box->resize(400, 200);
    m_box->show();
    // The box is shown and its window exposed before any test, so key clicks and the cursor work
    // on a laid-out widget.
    QVERIFY(QTest::qWaitForWindowExposed(m_box));
}

void TestKeywordDescription::cleanup()
{
    delete m_box;
    m_box = nullptr;
}

void TestKeywordDescription::shownAsPiecesGivenWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("paragraphs");
    QTest::addColumn<QString>("given"); // empty: text itself

    QTest::newRow("short") << "A cat.\nA dog." << 2 << "";
    // An empty text still makes one paragraph, since a document always holds at least one block.
    QTest::newRow("empty") << "" << 1 << "";
    QTest::newRow("line of 4,096") << letters(4096) << 1 << "";
    // One letter past the piece size is enough to make a second piece.
    QTest::newRow("line of 4,097") << letters(4097) << 2 << "";
    QTest::newRow("long line") << kLine << 3 << "";
    // One paragraph for "Start.", three pieces for the long line, one for the empty line and one
    // for "End.": six in all.
    QTest::newRow("long line between lines") << "Start.\n" + kLine + "\n\nEnd." << 6 << "";
    // Cut after a space where there is one in the piece's second half.
    QTest::newRow("words") << QStringLiteral("word ").repeated(1800) << 3 << "";
    QTest::newRow("letter with accents kept whole")
        << letters(4095) + QStringLiteral("e\u0301\u0301") + letters(10) << 2 << "";
    QTest::newRow("pairs kept whole")
        << letters(4095) + QStringLiteral("\U0001D400").repeated(3) << 2 << "";
    // As a plain text box writes it: line breaks as "\n", no-break spaces as spaces.
    QTest::newRow("breaks of all kinds")
        << "a\r\nb\rc\u2029d\u2028e" + kLine + "\u00a0f" << 6 << "a\nb\nc\nd\ne" + kLine + " f";
}

void TestKeywordDescription::shownAsPiecesGivenWhole()
{
    QFETCH(QString, text);
    QFETCH(int, paragraphs);
    QFETCH(QString, given);
    if (given.isEmpty())
        given = text;
    m_box->setDescription(text);
    QCOMPARE(m_box->document()->blockCount(), paragraphs);
    QVERIFY(m_box->description() == given);
    // Loading a description is not an edit: it must leave the document unmodified and with no undo
    // step.
    QVERIFY(!m_box->document()->isModified());
    QVERIFY(!m_box->document()->isUndoAvailable());
    QCOMPARE(m_box->textCursor().position(), 0);
    // No piece starts inside a character.
    for (QTextBlock block = m_box->document()->begin(); block.isValid(); block = block.next()) {
        const QString piece = block.text();
        // A combining mark or a low surrogate at the start of a piece would mean the cut fell
        // inside a character.
        QVERIFY(piece.isEmpty() || (!piece[0].isMark() && !piece[0].isLowSurrogate()));
    }
    // What a plain text box gives back for the same text.
    QPlainTextEdit plain;
    plain.setPlainText(text);
    QVERIFY(plain.toPlainText() == given);
}

void TestKeywordDescription::keysAtPieceEdges_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("given");

    // Block 1 column 0 is index 4,096 of the line, so the real line break goes in at 4,096.
    QTest::newRow("Enter at a piece's start")
        << 1 << 0 << int(Qt::Key_Return) << kLine.left(4096) + "\n" + kLine.mid(4096);
    // Block 1 column 10 is 4,096 + 10 = 4,106.
    QTest::newRow("Enter inside a piece")
        << 1 << 10 << int(Qt::Key_Return) << kLine.left(4106) + "\n" + kLine.mid(4106);
    QTest::newRow("Enter at a piece's end")
        << 0 << 4096 << int(Qt::Key_Enter) << kLine.left(4096) + "\n" + kLine.mid(4096);
    QTest::newRow("Enter in the last piece")
        << 2 << 5 << int(Qt::Key_Return) << kLine.left(8197) + "\n" + kLine.mid(8197);
    QTest::newRow("Backspace at a piece's start")
        << 1 << 0 << int(Qt::Key_Backspace) << kLine.left(4095) + kLine.mid(4096);
    QTest::newRow("Backspace inside a piece")
        << 1 << 1 << int(Qt::Key_Backspace) << kLine.left(4096) + kLine.mid(4097);
    QTest::newRow("Delete at a piece's end")
        << 0 << 4096 << int(Qt::Key_Delete) << kLine.left(4096) + kLine.mid(4097);
    // Block 2 holds the last 1,808 letters, so column 1,808 is the end of the text and Delete
    // removes nothing.
    QTest::newRow("Delete at the last piece's end") << 2 << 1808 << int(Qt::Key_Delete) << kLine;
    QTest::newRow("typing at a piece's start")
        << 1 << 0 << int(Qt::Key_X) << kLine.left(4096) + "x" + kLine.mid(4096);
}

void TestKeywordDescription::keysAtPieceEdges()
{
    QFETCH(int, block);
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(QString, given);
    m_box->setDescription(kLine);
    placeCursor(block, column);
    QTest::keyClick(m_box, Qt::Key(key));
    QVERIFY(m_box->description() == given);
    // The size is compared as well, so a soft break turned into a real one, or a letter lost,
    // shows up even where the text looks alike.
    QCOMPARE(m_box->description().size(), given.size());
}

void TestKeywordDescription::undoGivesTheLineBack()
{
    m_box->setDescription(kLine);
    placeCursor(1, 10);
    QTest::keyClick(m_box, Qt::Key_Return);
    placeCursor(3, 0);
    QTest::keyClick(m_box, Qt::Key_Backspace);
    // Enter adds one character and Backspace removes one, so the size is back to 10,000 even
    // though the text has changed.
    QCOMPARE(m_box->description().size(), kLine.size());
    m_box->undo();
    m_box->undo();
    // Two undos take back both keys, and the line comes back whole and still in pieces, with no
    // real break left.
    QVERIFY(m_box->description() == kLine);
    m_box->redo();
    // One redo puts back only the Enter, at 4,106.
    QVERIFY(m_box->description() == kLine.left(4106) + "\n" + kLine.mid(4106));
}

void TestKeywordDescription::pasteMakesLineBreaks()
{
    m_box->setDescription(kLine);
    // Block 1 column 4 is index 4,100 of the line.
    placeCursor(1, 4);
    QApplication::clipboard()->setText(QStringLiteral("one\ntwo\r\nthree"));
    m_box->paste();
    // The pasted "\r\n" is stored as "\n", like the other break.
    QVERIFY(m_box->description() == kLine.left(4100) + "one\ntwo\nthree" + kLine.mid(4100));

    // A long line pasted is shown in pieces too.
    m_box->setDescription(QStringLiteral("ab"));
    placeCursor(0, 1);
    QApplication::clipboard()->setText(kLine);
    m_box->paste();
    QVERIFY(m_box->description() == "a" + kLine + "b");
    // "a", the pasted 10,000 letters and "b" make 10,002 characters, which are shown as three
    // pieces.
    QCOMPARE(m_box->document()->blockCount(), 3);
}

void TestKeywordDescription::copyJoinsPieces()
{
    m_box->setDescription(kLine + "\nend");
    QTextCursor cursor(m_box->document());
    cursor.setPosition(4090);
    // Each soft break takes one document position: block 1 starts at 4,097 and block 2 at 8,194,
    // so 8,210 is index 8,208 of the line. The selection covers 4,090 to 8,208 of the line, 4,118
    // letters, with the two breaks dropped.
    cursor.setPosition(8210, QTextCursor::KeepAnchor); // two edges, two soft breaks inside
    m_box->setTextCursor(cursor);
    m_box->copy();
    QVERIFY(QApplication::clipboard()->text() == kLine.mid(4090, 4118));
    m_box->selectAll();
    m_box->copy();
    // Select All copies the whole description, with the real "\n" kept and only the soft breaks
    // joined.
    QVERIFY(QApplication::clipboard()->text() == kLine + "\nend");
}

QTEST_MAIN(TestKeywordDescription)
#include "tst_keyworddescription.moc"
