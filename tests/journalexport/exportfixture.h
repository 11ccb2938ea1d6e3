#pragma once
// The journal and keyword library the export tests write out: names and texts full of
// Markdown and HTML characters, emoji, Hebrew and Arabic, tabs, blank lines, leading
// and trailing spaces, and CR LF from a row written by another program.

#include "journalfixture.h"
#include "keywordfixture.h"

#include <QString>

#include <vector>

namespace exportfixture {

inline std::vector<journalfixture::Entry> awkwardEntries()
{
    return {
        {1, 2011, 3, 7, QStringLiteral("Flying *high* & <low> \"q\" 'a'"),
         QStringLiteral("# Not a heading\n"
                        "1. not a list\n"
                        "[link](x) & <b>bold</b> `tick` \\ back\n"
                        "\n"
                        "\tTabbed line\n"
                        "    Four spaces\n"
                        "Trailing spaces  \n"
                        "- dash\n"
                        "+ plus\n"
                        "==\n"
                        "2) two")},
        {2, 2011, 3, 20, QStringLiteral("🌙 Moon | night ~ _under_"),
         QStringLiteral("I saw the Moon 🌙 over the water.\r\nThe sea was calm.\n\n\n")},
        {3, 2012, 8, 1, QStringLiteral("חלום על מים"),
         QStringLiteral("חלמתי על מים.\nحلمت بالبحر.")},
        {4, 2013, 1, 5, QStringLiteral("  Spaced name  "),
         QStringLiteral("\nAfter an empty first line.\n***\n12345678901. long number")},
    };
}

// In the order the analysis lists them (by keyword, letter case ignored).
inline QList<QPair<QString, QString>> awkwardLibrary()
{
    return {{QStringLiteral("water"), QStringLiteral("Feelings.")},
            {QStringLiteral("מים"), QStringLiteral("Water, in Hebrew.")},
            {QStringLiteral("Moon"), QStringLiteral("Intuition and cycles.")},
            {QStringLiteral("sea"),
             QStringLiteral("The unconscious: <deep> & \"wide\"\n*Calm* or stormy.")},
            {QStringLiteral("dragon"), QStringLiteral("Never in these dreams.")}};
}

} // namespace exportfixture
