#pragma once
// Finding library keywords in a dream text, without widgets.
//
// The rule: a keyword is found where it occurs in the text ignoring letter case, as a
// whole word (the character before the occurrence and the one after it are not a
// letter or digit, whatever their code point; the ends of the text count as
// boundaries). One keyword's occurrences never overlap: the next search starts right
// after the previous one.
// Different keywords are searched independently, so their ranges may overlap.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace lune::keywords {

struct TextRange
{
    int start = 0;
    int length = 0;
    int end() const { return start + length; }
    friend bool operator==(const TextRange &a, const TextRange &b)
    {
        return a.start == b.start && a.length == b.length;
    }
};

// True for the characters that join a word: letters and digits, in all of Unicode.
inline bool isWordCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c);
}

// Whether the character that ends just before position at, or starts at it, joins a word.
// A surrogate pair is one character (a letter beyond 16 bits joins a word like any
// other); a lone surrogate is none. Outside the text: false.
bool wordCharacterBefore(QStringView text, qsizetype at);
bool wordCharacterAt(QStringView text, qsizetype at);

// The first whole-word occurrence of word in text at or after from, ignoring case;
// -1 when there is none. An empty word is never found.
int findWholeWord(QStringView text, QStringView word, int from);

// Every occurrence of one keyword, searched one after another from the start
// (each search from the end of the previous occurrence).
std::vector<TextRange> keywordOccurrences(QStringView text, QStringView keyword);

// Finds many keywords in one pass over the text, with the same result as
// keywordOccurrences() for each keyword. Built once for a keyword list, it can
// search any number of texts.
class KeywordMatcher
{
public:
    explicit KeywordMatcher(const QStringList &keywords);

    int keywordCount() const { return m_keywordCount; }

    // Occurrences per keyword, indexed like the keyword list given.
    std::vector<std::vector<TextRange>> find(QStringView text) const;

private:
    struct Edge
    {
        char16_t unit;
        int node;
    };
    struct Node
    {
        int firstEdge = 0; // into m_edges, sorted by unit
        int edgeCount = 0;
        int pattern = -1; // the folded keyword that ends here
        int depth = 0;
    };

    int child(int node, char16_t unit) const;

    int m_keywordCount = 0;
    std::vector<Node> m_nodes;
    std::vector<Edge> m_edges;
    std::vector<int> m_root; // child of the root per first code unit (0: none)
    // Keywords per folded pattern (several when the list repeats one, in any case).
    std::vector<std::vector<int>> m_patternKeywords;
};

// The text folded for comparison ignoring case, one code unit for each of text's.
QString foldedForMatching(QStringView text);

// What two keywords are compared by: equal keys make the same keyword, in the keyword
// editor, the import and the analysis alike. Letter case is ignored for every letter as
// the matcher ignores it (simple Unicode case folding, character by character), so two
// keywords have equal keys exactly when each is found wherever the other is.
inline QString keywordKey(QStringView keyword)
{
    return foldedForMatching(keyword);
}

} // namespace lune::keywords
