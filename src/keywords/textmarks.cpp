/*
 * Keeps the keyword marks as one custom character property. setMarks resets every character to a
 * plain format, then merges the mark onto the sorted, joined ranges inside one edit block. addMark
 * merges it onto one more range, and markedRanges walks each block's fragments to read the marked
 * stretches back. Positions are clamped to the document, so out-of-range input is cut rather than
 * rejected.
 */
#include "textmarks.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace lune::keywords {

namespace {

// A user property, which none of Qt's own format properties use; a format that lacks it reads as
// unmarked.
constexpr int kMarkProperty = QTextFormat::UserProperty + 1;

void select(QTextCursor &cursor, const TextRange &range, int limit)
{
    // Both ends are clamped to 0..limit: with limit 3, a range starting at 2 with length 5 selects
    // 2..3, and one starting past the end selects nothing.
    cursor.setPosition(qBound(0, range.start, limit));
    cursor.setPosition(qBound(0, range.end(), limit), QTextCursor::KeepAnchor);
}

} // namespace

QTextCharFormat keywordMarkFormat()
{
    QTextCharFormat format;
    format.setProperty(kMarkProperty, true);
    format.setFontWeight(QFont::Bold);
    format.setBackground(QColor(255, 222, 110));
    format.setForeground(QColor(40, 30, 0));
    return format;
}

bool isMarked(const QTextCharFormat &format)
{
    return format.boolProperty(kMarkProperty);
}

void setMarks(QTextDocument *document, const std::vector<TextRange> &ranges)
{
    // Overlapping and touching ranges become one stretch each.
    std::vector<TextRange> sorted = ranges;
    std::sort(sorted.begin(), sorted.end(),
              [](const TextRange &a, const TextRange &b) { return a.start < b.start; });
    std::vector<TextRange> merged;
    for (const TextRange &r : sorted) {
        if (r.length <= 0)
            continue;
        // Touching counts as overlapping: {0,3} then {3,2} gives length max(3,5)-0 = 5, and {0,5}
        // then {1,2} stays at 5.
        if (!merged.empty() && r.start <= merged.back().end())
            merged.back().length = std::max(merged.back().end(), r.end()) - merged.back().start;
        else
            merged.push_back(r);
    }

    const int limit = document->characterCount() - 1;
    const QTextCharFormat mark = keywordMarkFormat();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    // Every other character format in the text is dropped here too, not only earlier marks.
    cursor.setCharFormat(QTextCharFormat());
    for (const TextRange &r : merged) {
        select(cursor, r, limit);
        cursor.mergeCharFormat(mark);
    }
    cursor.endEditBlock();
}

void addMark(QTextDocument *document, const TextRange &range)
{
    QTextCursor cursor(document);
    select(cursor, range, document->characterCount() - 1);
    cursor.mergeCharFormat(keywordMarkFormat());
}

std::vector<TextRange> markedRanges(const QTextDocument *document)
{
    std::vector<TextRange> out;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !isMarked(fragment.charFormat()))
                continue;
            const TextRange r {fragment.position(), fragment.length()};
            if (!out.empty() && out.back().end() == r.start)
                out.back().length += r.length;
            else
                out.push_back(r);
        }
    }
    return out;
}

} // namespace lune::keywords
