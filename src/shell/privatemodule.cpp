/*
 * Tries three folders in turn for a named library, resolves the entry symbol and lets the caller's
 * accept test the function. The first accepted library stays loaded and its function is returned,
 * while each place's failure text is gathered into why.
 */
#include "privatemodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QStringList>

namespace lune {

ModuleEntry loadPrivateModule(const QString &name, const char *entry,
                              const std::function<bool(ModuleEntry)> &accept, QString *why)
{
    const QString here = QCoreApplication::applicationDirPath();
    const QStringList places
        = {here, here + QStringLiteral("/../bin"), here + QStringLiteral("/" LUNE_PRIVATE_LIBS)};
    QStringList problems;
    for (const QString &place : places) {
        QLibrary library(QDir(place).filePath(name));
        if (!library.load()) {
            problems << library.errorString();
            continue;
        }
        const auto function = reinterpret_cast<ModuleEntry>(library.resolve(entry));
        if (function && accept(function))
            return function; // the library is never unloaded
        problems
            << QStringLiteral("%1: not the library this program needs").arg(library.fileName());
        // A rejected library is unloaded before the next place is tried.
        library.unload();
    }
    if (why)
        *why = problems.join(QStringLiteral("; "));
    return nullptr;
}

} // namespace lune
