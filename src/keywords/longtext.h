#pragma once
// Long lines for display, without widgets. Qt lays text out one paragraph at a time, at a
// cost that grows with the paragraph's length, and for a line without spaces with the
// square of it (each line of the wrap searches the rest of the word for a place to
// break); a plain-text box lays out only the paragraphs in view. A long paragraph is
// therefore shown as pieces of at most kPieceLength code units, each laid out on its own.

#include <QStringView>

#include <vector>

namespace lune::keywords {

inline constexpr qsizetype kPieceLength = 4096;

// Where to cut paragraph (text without paragraph breaks) into pieces of at most limit
// code units: after the last space in the second half of a piece when there is one, else
// at the last character boundary (a letter keeps its accents, a surrogate pair stays
// whole). Positions in paragraph, increasing; none when it is not longer than limit.
std::vector<qsizetype> pieceBreaks(QStringView paragraph, qsizetype limit = kPieceLength);

} // namespace lune::keywords
