#include "longtext.h"

#include <QTextBoundaryFinder>

namespace lune::keywords {

namespace {

// A space the text may be broken after: not a no-break space.
bool breaksAfter(QChar c)
{
    switch (c.unicode()) {
    case 0x00a0: // no-break space
    case 0x2007: // figure space
    case 0x202f: // narrow no-break space
        return false;
    default: return c.isSpace();
    }
}

// The last character boundary at or before at, after start.
qsizetype boundaryBefore(QStringView text, qsizetype start, qsizetype at)
{
    // A cluster longer than this (a letter with dozens of marks) is cut anyway.
    constexpr qsizetype kLookBack = 64;
    const qsizetype from = qMax(start, at - kLookBack);
    const qsizetype to = qMin(text.size(), at + kLookBack);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data() + from, to - from);
    finder.setPosition(at - from);
    const qsizetype found = finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
    qsizetype cut = found > 0 ? from + found : at;
    if (cut > start + 1 && text[cut].isLowSurrogate() && text[cut - 1].isHighSurrogate())
        --cut;
    return cut;
}

} // namespace

std::vector<qsizetype> pieceBreaks(QStringView paragraph, qsizetype limit)
{
    std::vector<qsizetype> breaks;
    const qsizetype n = paragraph.size();
    qsizetype start = 0;
    while (n - start > limit) {
        const qsizetype end = start + limit;
        qsizetype cut = 0;
        for (qsizetype i = end - 1; i >= start + limit / 2 && cut == 0; --i) {
            if (breaksAfter(paragraph[i]))
                cut = i + 1;
        }
        if (cut == 0)
            cut = boundaryBefore(paragraph, start, end);
        breaks.push_back(cut);
        start = cut;
    }
    return breaks;
}

} // namespace lune::keywords
