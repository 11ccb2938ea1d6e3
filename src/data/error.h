#pragma once

#include <QString>

#include <stdexcept>

namespace lune::data {

// Every store failure. The text is the engine's own description where the
// engine reported the failure (e.g. "no such table: tblKeywords").
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message, int code = 1 /* SQLITE_ERROR */)
        : std::runtime_error(message.toStdString()), code_(code) {}

    QString message() const { return QString::fromUtf8(what()); }
    // SQLite result code (SQLITE_ERROR for failures found by this layer).
    int code() const noexcept { return code_; }

private:
    int code_;
};

} // namespace lune::data
