#include "descriptionbox.h"

#include "longtext.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace lune {

namespace {

// Set on a paragraph that continues the line of the one before it.
constexpr int kContinuesLine = QTextFormat::UserProperty + 2;

bool continuesLine(const QTextBlock &block)
{
    return block.isValid() && block.blockFormat().boolProperty(kContinuesLine);
}

// Breaks a paragraph where inserted text does (QTextCursor::insertText).
bool breaksParagraph(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case QChar::ParagraphSeparator:
    case 0xfdd0: // QTextBeginningOfFrame
    case 0xfdd1: // QTextEndOfFrame
        return true;
    default: return false;
    }
}

// Inserts text at cursor: each of its lines starts a paragraph formatted as line, and a
// long line goes in as pieces, each a paragraph formatted as piece.
void insertLines(QTextCursor &cursor, QStringView text, const QTextBlockFormat &line,
                 const QTextBlockFormat &piece)
{
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start <= n) {
        qsizetype end = start;
        while (end < n && !breaksParagraph(text[end]))
            ++end;
        const QStringView paragraph = text.mid(start, end - start);
        qsizetype from = 0;
        for (const qsizetype cut : keywords::pieceBreaks(paragraph)) {
            cursor.insertText(paragraph.mid(from, cut - from).toString());
            cursor.insertBlock(piece);
            from = cut;
        }
        cursor.insertText(paragraph.mid(from).toString());
        if (end == n)
            break;
        // "\r\n" is one break.
        start = end + (text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n' ? 2 : 1);
        cursor.insertBlock(line);
    }
}

// Positions from to to of document, the pieces of each line joined, as
// QTextDocument::toPlainText() writes text.
QString joinedText(const QTextDocument *document, int from, int to)
{
    QString out;
    out.reserve(to - from);
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        // The break before this paragraph lies within from to to.
        if (block.position() > from && !continuesLine(block))
            out += QLatin1Char('\n');
        const int start = qMax(from, block.position());
        const int end = qMin(to, block.position() + block.length() - 1);
        if (end > start)
            out += QStringView(block.text()).mid(start - block.position(), end - start);
    }
    for (QChar &c : out) {
        if (c == QChar::LineSeparator)
            c = QLatin1Char('\n');
        else if (c == QChar::Nbsp)
            c = QLatin1Char(' ');
    }
    return out;
}

QTextBlockFormat withMark(QTextBlockFormat format, bool continues)
{
    if (continues)
        format.setProperty(kContinuesLine, true);
    else
        format.clearProperty(kContinuesLine);
    return format;
}

} // namespace

DescriptionBox::DescriptionBox(QWidget *parent) : QPlainTextEdit(parent)
{ }

void DescriptionBox::setDescription(const QString &text)
{
    bool longLine = false;
    for (qsizetype i = 0, run = 0, n = text.size(); i < n && !longLine; ++i) {
        run = breaksParagraph(text[i]) ? 0 : run + 1;
        longLine = run > keywords::kPieceLength;
    }
    if (!longLine) {
        setPlainText(text);
        return;
    }
    // Everything setPlainText() does for a new text, then the text as one edit, which
    // the box lays out only as far as it shows it.
    setPlainText(QString());
    QTextDocument *document = this->document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    const QTextBlockFormat line = withMark(cursor.blockFormat(), false);
    cursor.beginEditBlock();
    insertLines(cursor, text, line, withMark(line, true));
    cursor.endEditBlock();
    document->setUndoRedoEnabled(undo);
    document->setModified(false);
    moveCursor(QTextCursor::Start);
}

QString DescriptionBox::description() const
{
    return joinedText(document(), 0, document()->characterCount() - 1);
}

void DescriptionBox::keyPressEvent(QKeyEvent *event)
{
    QTextCursor cursor = textCursor();
    if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    const QTextBlock block = document()->findBlock(cursor.selectionStart());
    bool handled = false;
    if (event == QKeySequence::InsertParagraphSeparator && continuesLine(block)) {
        // A new paragraph would copy the mark: this one starts a line.
        cursor.insertBlock(withMark(cursor.blockFormat(), false), cursor.charFormat());
        handled = true;
    } else if (!cursor.hasSelection() && event->key() == Qt::Key_Backspace
               && !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
               && cursor.atBlockStart() && continuesLine(block) && block.previous().length() > 1) {
        // At a piece's start: the character before it goes, not the piece's edge.
        cursor.movePosition(QTextCursor::PreviousCharacter);
        cursor.deletePreviousChar();
        handled = true;
    } else if (!cursor.hasSelection() && event == QKeySequence::Delete && cursor.atBlockEnd()
               && continuesLine(block.next()) && block.next().length() > 1) {
        cursor.movePosition(QTextCursor::NextCharacter);
        cursor.deleteChar();
        handled = true;
    }
    if (!handled) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
}

void DescriptionBox::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const QTextBlockFormat line = withMark(cursor.blockFormat(), false);
    insertLines(cursor, source->text(), line, withMark(line, true));
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData *DescriptionBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *data = new QMimeData;
    data->setText(joinedText(document(), cursor.selectionStart(), cursor.selectionEnd()));
    return data;
}

} // namespace lune
