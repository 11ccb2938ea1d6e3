#pragma once

// Reading the tab-separated sources in content/: one reader for the store-building
// command and the content checker, each applying its own rules to what it finds.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace lune::storetool {

// One line of a source, as found.
struct SourceLine
{
    int number = 0; // from 1
    QByteArray raw; // without the line feed (and the byte-order mark on line 1)
    bool invalidUtf8 = false; // then text and fields are empty
    QString text; // raw, decoded
    QStringList fields; // text split at tabs

    bool hasCarriageReturn() const { return raw.contains('\r'); }
    bool hasNul() const { return raw.contains('\0'); }
    bool isBlank() const { return text.trimmed().isEmpty() && !invalidUtf8; }
};

// A whole source, before any rule about its content is applied.
struct SourceText
{
    QString path;
    QString readError; // not empty: the file could not be read
    qsizetype size = 0; // bytes in the file
    bool byteOrderMark = false; // the file starts with one (UTF-8)
    bool finalLineFeed = false; // the last line ends with a line feed
    std::vector<SourceLine> lines; // every line, blank ones too
};

SourceText readSourceText(const QString &path);

} // namespace lune::storetool
