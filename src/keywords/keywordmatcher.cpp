/*
 * Finds keywords in text as whole words with letter case ignored. findWholeWord and
 * keywordOccurrences search for one keyword with QString's case-insensitive search, while
 * KeywordMatcher builds a trie of all keywords once and finds each of them in a single pass over
 * foldedForMatching's output. Folding keeps every code unit at its index, so a start and length
 * found in folded text hold in the original. A match counts only when no word character stands
 * right before or after it, and occurrences of one keyword never overlap, since each search
 * resumes at the end of the last one kept.
 */
#include "keywordmatcher.h"

#include <algorithm>
#include <map>

namespace lune::keywords {

QString foldedForMatching(QStringView text)
{
    // Folds as QString's case-insensitive search compares: code point by code point,
    // so a surrogate pair folds as one character and keeps its two units.
    QString out(text.size(), Qt::Uninitialized);
    // out has text's length, so each folded unit sits at its source unit's index.
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = s[i];
        if (u < 0x80) { // the common case, A to Z folded to a to z
            o[i] = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(u, s[i + 1]));
            // The fold is kept only when it is still a pair with the same high unit, so the length
            // stays two and only the low unit can change; otherwise the pair is copied unchanged.
            if (QChar::requiresSurrogates(folded) && QChar::highSurrogate(folded) == u) {
                o[i] = u;
                o[i + 1] = QChar::lowSurrogate(folded);
            } else {
                o[i] = u;
                o[i + 1] = s[i + 1];
            }
            ++i;
        } else {
            // Other characters and lone surrogates fold one unit at a time, one unit out for one
            // unit in.
            o[i] = QChar::toCaseFolded(u);
        }
    }
    return out;
}

bool wordCharacterBefore(QStringView text, qsizetype at)
{
    // at is the index just past the character judged; at the start of text, or out of range, there
    // is none.
    if (at <= 0 || at > text.size())
        return false;
    const char16_t u = text[at - 1].unicode();
    // A low surrogate after a high one ends a pair and is judged as the pair's whole code point.
    if (QChar::isLowSurrogate(u) && at >= 2 && QChar::isHighSurrogate(text[at - 2].unicode()))
        return isWordCharacter(QChar::surrogateToUcs4(text[at - 2].unicode(), u));
    return isWordCharacter(u);
}

bool wordCharacterAt(QStringView text, qsizetype at)
{
    // At the end of text (at equal to its size) there is no character.
    if (at < 0 || at >= text.size())
        return false;
    const char16_t u = text[at].unicode();
    if (QChar::isHighSurrogate(u) && at + 1 < text.size()
        && QChar::isLowSurrogate(text[at + 1].unicode()))
        return isWordCharacter(QChar::surrogateToUcs4(u, text[at + 1].unicode()));
    return isWordCharacter(u);
}

int findWholeWord(QStringView text, QStringView word, int from)
{
    // An empty word would match everywhere; it is never found.
    if (word.isEmpty())
        return -1;
    const qsizetype n = text.size();
    qsizetype at = from;
    // A from beyond the text's end skips the loop and gives -1.
    while (at >= 0 && at <= n) {
        const qsizetype p = text.indexOf(word, at, Qt::CaseInsensitive);
        if (p < 0)
            return -1;
        const qsizetype end = p + word.size();
        // For text cats cat and word cat, the hit at 0 is followed by s and rejected; the retry
        // finds 5, which ends the text, and returns it.
        if (!wordCharacterBefore(text, p) && !wordCharacterAt(text, end))
            return int(p);
        // Retrying one unit later still finds hits that overlap the rejected one.
        at = p + 1;
    }
    return -1;
}

std::vector<TextRange> keywordOccurrences(QStringView text, QStringView keyword)
{
    std::vector<TextRange> found;
    const int length = int(keyword.size());
    int p = findWholeWord(text, keyword, 0);
    while (p >= 0 && p != text.size()) {
        found.push_back({p, length});
        // The next search starts at this occurrence's end, so in na na na the keyword na na is
        // found only at 0.
        p = findWholeWord(text, keyword, p + length);
    }
    return found;
}

KeywordMatcher::KeywordMatcher(const QStringList &keywords) : m_keywordCount(int(keywords.size()))
{
    // A trie of the folded keywords, built with ordered maps and then laid out flat.
    struct BuildNode
    {
        // std::map keeps each node's children in ascending code-unit order, the order child()
        // binary-searches in.
        std::map<char16_t, int> children;
        int pattern = -1;
        // depth counts code units from the root, so a pattern node's depth is its keyword's folded
        // length, the length find() reports for a match.
        int depth = 0;
    };
    std::vector<BuildNode> build(1);
    for (int k = 0; k < keywords.size(); ++k) {
        const QString folded = foldedForMatching(keywords[k]);
        if (folded.isEmpty())
            continue; // never found
        int node = 0;
        for (const QChar c : folded) {
            const char16_t u = c.unicode();
            auto it = build[std::size_t(node)].children.find(u);
            if (it == build[std::size_t(node)].children.end()) {
                const int next = int(build.size());
                const int depth = build[std::size_t(node)].depth + 1;
                build[std::size_t(node)].children.emplace(u, next);
                build.push_back({});
                build.back().depth = depth;
                node = next;
            } else {
                node = it->second;
            }
        }
        int &pattern = build[std::size_t(node)].pattern;
        // Keywords that fold to the same text end on one node and share its pattern: Cat at index
        // 0 and cat at index 2 give one pattern listing 0 and 2.
        if (pattern < 0) {
            pattern = int(m_patternKeywords.size());
            m_patternKeywords.emplace_back();
        }
        m_patternKeywords[std::size_t(pattern)].push_back(k);
    }

    m_nodes.resize(build.size());
    // One entry per possible first code unit gives the root's child in one lookup; 0 means no
    // keyword starts with that unit, as node 0 is the root and no node's child.
    m_root.assign(0x10000, 0);
    for (std::size_t i = 0; i < build.size(); ++i) {
        Node &node = m_nodes[i];
        node.pattern = build[i].pattern;
        node.depth = build[i].depth;
        // A node's edges lie together in m_edges from firstEdge, in the map's ascending order.
        node.firstEdge = int(m_edges.size());
        node.edgeCount = int(build[i].children.size());
        for (const auto &[unit, next] : build[i].children) {
            m_edges.push_back({unit, next});
            if (i == 0)
                m_root[unit] = next;
        }
    }
}

int KeywordMatcher::child(int node, char16_t unit) const
{
    const Node &n = m_nodes[std::size_t(node)];
    const Edge *first = m_edges.data() + n.firstEdge;
    const Edge *last = first + n.edgeCount;
    // Up to 8 edges are scanned in order, more are binary-searched; 0 means no child.
    if (n.edgeCount <= 8) {
        for (const Edge *e = first; e != last; ++e) {
            if (e->unit == unit)
                return e->node;
        }
        return 0;
    }
    const Edge *e = std::lower_bound(first, last, unit,
                                     [](const Edge &edge, char16_t u) { return edge.unit < u; });
    return e != last && e->unit == unit ? e->node : 0;
}

std::vector<std::vector<TextRange>> KeywordMatcher::find(QStringView text) const
{
    // One list per keyword given to the constructor; a keyword that folds to nothing or is not
    // found keeps an empty one.
    std::vector<std::vector<TextRange>> perKeyword(static_cast<std::size_t>(m_keywordCount));
    if (m_patternKeywords.empty() || text.isEmpty())
        return perKeyword;

    const QString folded = foldedForMatching(text);
    const char16_t *f = reinterpret_cast<const char16_t *>(folded.utf16());
    // folded has text's length, so f[i] and t[i] are the same position.
    const int n = int(text.size());
    // Per code unit: does its character join a word (both units of a surrogate pair say
    // it for their character, so the unit before a start and the one after an end do).
    const char16_t *t = text.utf16();
    // The extra entry stays 0 and stands for the end of text.
    std::vector<unsigned char> word(std::size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i) {
        if (QChar::isHighSurrogate(t[i]) && i + 1 < n && QChar::isLowSurrogate(t[i + 1])) {
            const unsigned char joins
                = isWordCharacter(QChar::surrogateToUcs4(t[i], t[i + 1])) ? 1 : 0;
            word[std::size_t(i)] = joins;
            word[std::size_t(i) + 1] = joins;
            ++i;
        } else {
            word[std::size_t(i)] = isWordCharacter(t[i]) ? 1 : 0;
        }
    }

    std::vector<std::vector<TextRange>> perPattern(m_patternKeywords.size());
    std::vector<int> nextFree(m_patternKeywords.size(), 0);
    // An occurrence can only start where no letter or digit stands before it; from
    // each such place the trie is walked as far as the text follows a keyword.
    for (int s = 0; s < n; ++s) {
        if (s > 0 && word[std::size_t(s) - 1])
            continue;
        int node = m_root[f[s]];
        int i = s + 1;
        while (node != 0) {
            const Node &nd = m_nodes[std::size_t(node)];
            // A keyword ends here when the node holds a pattern and the unit at i does not join a
            // word, or the text ends.
            if (nd.pattern >= 0 && (i == n || !word[std::size_t(i)])) {
                int &free = nextFree[std::size_t(nd.pattern)];
                // nextFree is where the last kept occurrence of this pattern ends; starts are
                // tried left to right, so any later one overlapping it is dropped, as
                // keywordOccurrences drops it.
                if (s >= free) {
                    perPattern[std::size_t(nd.pattern)].push_back({s, nd.depth});
                    free = i;
                }
            }
            // The walk stops at the text's end or at a node with no children, and also when
            // child() returns 0.
            if (i == n || nd.edgeCount == 0)
                break;
            node = child(node, f[i]);
            ++i;
        }
    }

    for (std::size_t p = 0; p < perPattern.size(); ++p) {
        if (perPattern[p].empty())
            continue;
        const std::vector<int> &keywords = m_patternKeywords[p];
        for (std::size_t k = 0; k + 1 < keywords.size(); ++k)
            perKeyword[std::size_t(keywords[k])] = perPattern[p];
        perKeyword[std::size_t(keywords.back())] = std::move(perPattern[p]);
    }
    return perKeyword;
}

} // namespace lune::keywords
