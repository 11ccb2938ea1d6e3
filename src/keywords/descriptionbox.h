#pragma once
// The keyword editor's description box: a plain-text box that shows a description of any
// length at once. A long line is shown as pieces (keywords/longtext.h), each a paragraph
// of its own marked as continuing the one before, so that only the pieces in view are
// ever laid out. description() gives the text back whole, and editing never turns the
// edge of a piece into a line break or the reverse: Enter and pasting make line breaks of
// their own, Backspace and Delete at a piece's edge remove the character beyond it, and
// copying joins the pieces.

#include <QPlainTextEdit>

namespace lune {

class DescriptionBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit DescriptionBox(QWidget *parent = nullptr);

    // Shows text as setPlainText() does (no undo history, nothing modified, the cursor
    // at the start), long lines in pieces.
    void setDescription(const QString &text);
    // The text shown, as toPlainText() writes it, with the pieces of each line joined.
    QString description() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
};

} // namespace lune
