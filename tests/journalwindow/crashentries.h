#pragma once
// The entries the crash writer saves and the crash test expects back.

#include <QString>

inline QString crashEntryText(int round, int i, bool revised)
{
    QString text = QStringLiteral("Round %1, dream %2.\n").arg(round).arg(i);
    for (int k = 0; k < 40; ++k)
        text += QStringLiteral("Line %1 of the dream, with 'quotes' and a tab\there.\n").arg(k);
    if (revised)
        text += QStringLiteral("Revised.");
    return text;
}
