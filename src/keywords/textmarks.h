#pragma once
// The analysis's marks in a text document: one character attribute, switched on for
// the keywords found and off for the rest of the text. The text itself never changes.

#include "keywordmatcher.h"

#include <QTextCharFormat>

#include <vector>

class QTextDocument;

namespace lune::keywords {

// The mark: bold on a soft amber highlight, recognised by its own property.
QTextCharFormat keywordMarkFormat();
bool isMarked(const QTextCharFormat &format);

// Switches the mark off for the whole text and on for ranges (which may overlap), as
// one edit: one undo step, one relayout.
void setMarks(QTextDocument *document, const std::vector<TextRange> &ranges);
// Switches the mark on for one range.
void addMark(QTextDocument *document, const TextRange &range);

// The marked stretches, in order, touching ones joined.
std::vector<TextRange> markedRanges(const QTextDocument *document);

} // namespace lune::keywords
