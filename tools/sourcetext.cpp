/*
 * Reads a source file into lines without applying any content rule. A failure to open or read is
 * stored in readError instead of thrown. A leading UTF-8 byte-order mark is noted and stripped.
 * Each line keeps its number and raw bytes, plus its text and tab-split fields when it decodes as
 * UTF-8.
 */
#include "sourcetext.h"

#include <QFile>
#include <QStringDecoder>

namespace lune::storetool {

SourceText readSourceText(const QString &path)
{
    SourceText source;
    source.path = path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        source.readError = file.errorString();
        return source;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        source.readError = file.errorString();
        return source;
    }
    source.size = bytes.size();
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        source.byteOrderMark = true;
        bytes.remove(0, 3);
    }
    // An empty file, or one holding only the mark, gives no lines, and finalLineFeed stays false.
    if (bytes.isEmpty())
        return source;

    QList<QByteArray> lines = bytes.split('\n');
    // Splitting "a\nb\n" gives a, b and an empty last piece, which is dropped. Splitting "a\nb"
    // keeps b, with finalLineFeed false.
    source.finalLineFeed = lines.last().isEmpty();
    if (source.finalLineFeed)
        lines.removeLast();
    source.lines.reserve(std::size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SourceLine line;
        line.number = int(i + 1);
        line.raw = lines[i];
        // A fresh stateless decoder for each line, so a bad sequence in one line never carries
        // over into the next.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(line.raw);
        line.invalidUtf8 = decoder.hasError();
        if (!line.invalidUtf8) {
            line.text = text;
            line.fields = text.split(QLatin1Char('\t'));
        }
        source.lines.push_back(std::move(line));
    }
    return source;
}

} // namespace lune::storetool
