#pragma once
// The dictionary without windows: reading dream.dll and, beside it, the
// matching rules of the dictionary search.

#include <QString>
#include <QStringList>

namespace lune::dictionary {

// Every Key of the dictionary store, in table order: a counted walk over
// "Select * from dreams". Keys are neither sorted nor de-duplicated; a record
// without a key gives an empty text. Store errors pass out as data::DbError.
QStringList allKeys(const QString &storePath);
// The same for dream.dll in the program's folder.
QStringList allKeys();

} // namespace lune::dictionary
