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

// The address the meaning viewer shows next; program-wide, initially empty.
QString &PendingLink();

enum class SearchMode { Exact, Wildcard };

// pattern without its asterisks, the other characters in order.
QString RemoveWildcards(const QString &pattern);

// Exact mode: s is the trimmed, lower-cased search text. The key's first
// s.size() characters, lower-cased, equal s (a key shorter than s never does).
bool matchesExact(const QString &key, const QString &s);
// Wildcard mode: g is RemoveWildcards of the lower-cased text, untrimmed. g
// occurs somewhere in the lower-cased key; an empty g matches any non-empty key.
bool matchesWildcard(const QString &key, const QString &g);

// The keys of storePath that match text in mode, in table order, each record
// once. Exact mode trims and lower-cases text itself; wildcard mode keeps its
// pattern (RemoveWildcards of the lower-cased text) in PendingLink().
QStringList SearchKeys(SearchMode mode, const QString &text, const QString &storePath);
QStringList SearchKeys(SearchMode mode, const QString &text);

// The Link of the first record (table order) whose Key, lower-cased, equals
// lowerKey; notFound when no record does. A null Link reads as empty text.
QString lookupLink(const QString &lowerKey, const QString &notFound, const QString &storePath);
QString lookupLink(const QString &lowerKey, const QString &notFound);

} // namespace lune::dictionary
