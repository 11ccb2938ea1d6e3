/*
 * Loads the store engine's shared library at run time and defines the sqlite3_* functions the
 * program calls, plus two libcrypto functions, as forwarders into it. loadEngine tries
 * engineCandidates in order and opens the first existing file that loads, once per process under a
 * once_flag, keeping the handle or an error text in file-scope globals. engineSymbol loads the
 * library on demand and looks a name up in it. Each forwarder caches its pointer in a
 * function-local static on its first call, so the first forwarder called loads the library if
 * nothing has yet. A failure to load, or a missing symbol, comes out of that call as DbError.
 */
#include "engine.h"

#include "error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <openssl/evp.h>

#include <cstdarg>
#include <mutex>

#include <dlfcn.h>

namespace lune::data {

namespace {

// Written only inside the call_once below and read only after it returns, which orders the write
// before every later read on any thread.
void *g_engine = nullptr;
std::once_flag g_loadOnce;
// Set only when no candidate loaded: either each failure's loader text, or a note that the file
// was found nowhere.
QString g_loadError;

} // namespace

// For a program in /opt/x/tests the first two candidates are /opt/x/tests/liblunesqlite.so and
// /opt/x/bin/liblunesqlite.so, since cleanPath folds the "..".
QStringList engineCandidates(const QString &programFolder)
{
    // The private library folder is joined after a slash, so LUNE_PRIVATE_LIBS is taken as a path
    // relative to the program's folder.
    const QStringList folders = {programFolder, programFolder + QStringLiteral("/../bin"),
                                 programFolder + QStringLiteral("/" LUNE_PRIVATE_LIBS)};
    QStringList paths;
    for (const QString &folder : folders)
        paths << QDir::cleanPath(folder + QLatin1Char('/') + QLatin1String(kEngineLibrary));
    return paths;
}

// The once_flag is set after the lambda returns, failure included, so a failed load is never
// retried: every later call throws the same error.
void loadEngine()
{
    // Worker threads (the symbol count, the search) may open the first store.
    std::call_once(g_loadOnce, [] {
        // The executable's own folder, whether or not a QCoreApplication exists yet.
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        // Only files that exist and still fail to load add a reason here; missing files add
        // nothing.
        QStringList problems;
        // path() drops the file name, leaving the folder the candidates are built from.
        for (const QString &path : engineCandidates(QFileInfo(program).path())) {
            if (!QFileInfo::exists(path))
                continue;
            // RTLD_NOW resolves all of the engine's symbols while it loads, so a missing
            // dependency fails here and not at some later call. RTLD_LOCAL keeps those symbols out
            // of the global scope, so they are reached only through engineSymbol.
            g_engine = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
            // The first library that loads ends the search; later candidates are not tried.
            if (g_engine)
                return;
            // A file that exists but fails to load adds the loader's reason, and the search goes
            // on to the next candidate.
            problems << QString::fromLocal8Bit(dlerror());
        }
        // An empty list means no candidate file existed at all, so the message says where the
        // library was expected instead of quoting the loader.
        g_loadError = problems.isEmpty()
            ? QStringLiteral("%1 is not beside the program nor in its library folder.")
                  .arg(QLatin1String(kEngineLibrary))
            : problems.join(QStringLiteral("; "));
    });
    // Reached on every call while nothing is loaded, not only on the first, so each caller gets
    // the load error.
    if (!g_engine)
        throw DbError(QStringLiteral("The store engine cannot be loaded: %1").arg(g_loadError),
                      QString::fromLatin1(kEngineLibrary));
}

bool engineLoaded()
{
    // Only reports; it never starts a load.
    return g_engine != nullptr;
}

void *engineSymbol(const char *name)
{
    // Loads the library first, so a name can be looked up before anything else has touched the
    // engine.
    loadEngine();
    // Searches the engine and the libraries it depends on.
    void *symbol = dlsym(g_engine, name);
    // A missing symbol is reported with the symbol's name and the library's file name.
    if (!symbol)
        throw DbError(QStringLiteral("The store engine lacks %1.").arg(QString::fromLatin1(name)),
                      QString::fromLatin1(kEngineLibrary));
    // The pointer stays valid for the whole run: nothing in the shown code unloads the library.
    return symbol;
}

} // namespace lune::data

namespace {

// F is the declared function type of the name being forwarded, so the cast gives a pointer with
// exactly the signature the header declares.
template<typename F> F *engineFunction(const char *name)
{
    return reinterpret_cast<F *>(lune::data::engineSymbol(name));
}

} // namespace

// Each forwarder finds its function once; the pointer never changes after that.
#define LUNE_ENGINE(name)                                                                          \
    static auto *const fn = engineFunction<decltype(::name)>(#name);                               \
    return fn

// One line per function reads as the table it is.
// clang-format off
extern "C" {

// Each static pointer is set up under the language's guard for local statics, so threads racing on
// a first call look the name up once. If the lookup throws, the static is left unset and the next
// call tries again.
int sqlite3_open(const char* a, sqlite3** b) { LUNE_ENGINE(sqlite3_open)(a, b); }
int sqlite3_open_v2(const char* a, sqlite3** b, int c, const char* d) { LUNE_ENGINE(sqlite3_open_v2)(a, b, c, d); }
int sqlite3_close(sqlite3* a) { LUNE_ENGINE(sqlite3_close)(a); }
int sqlite3_close_v2(sqlite3* a) { LUNE_ENGINE(sqlite3_close_v2)(a); }
int sqlite3_busy_timeout(sqlite3* a, int b) { LUNE_ENGINE(sqlite3_busy_timeout)(a, b); }
int sqlite3_exec(sqlite3* a, const char* b, int (*c)(void*, int, char**, char**), void* d, char** e) { LUNE_ENGINE(sqlite3_exec)(a, b, c, d, e); }
int sqlite3_errcode(sqlite3* a) { LUNE_ENGINE(sqlite3_errcode)(a); }
int sqlite3_extended_errcode(sqlite3* a) { LUNE_ENGINE(sqlite3_extended_errcode)(a); }
const char* sqlite3_errmsg(sqlite3* a) { LUNE_ENGINE(sqlite3_errmsg)(a); }
const char* sqlite3_errstr(int a) { LUNE_ENGINE(sqlite3_errstr)(a); }
const char* sqlite3_libversion(void) { LUNE_ENGINE(sqlite3_libversion)(); }
int sqlite3_limit(sqlite3* a, int b, int c) { LUNE_ENGINE(sqlite3_limit)(a, b, c); }
int sqlite3_db_readonly(sqlite3* a, const char* b) { LUNE_ENGINE(sqlite3_db_readonly)(a, b); }
sqlite3* sqlite3_db_handle(sqlite3_stmt* a) { LUNE_ENGINE(sqlite3_db_handle)(a); }
// Variadic in the engine; the program only passes the flag options: an int to set
// (or -1 to leave) and where to write the setting in force.
int sqlite3_db_config(sqlite3* a, int b, ...)
{
    // A va_list cannot be passed on to a variadic function, so exactly two arguments are read, an
    // int and then an int pointer, and forwarded as a fixed call.
    va_list args;
    va_start(args, b);
    const int value = va_arg(args, int);
    int* const inForce = va_arg(args, int*);
    va_end(args);
    LUNE_ENGINE(sqlite3_db_config)(a, b, value, inForce);
}
int sqlite3_get_autocommit(sqlite3* a) { LUNE_ENGINE(sqlite3_get_autocommit)(a); }
int sqlite3_changes(sqlite3* a) { LUNE_ENGINE(sqlite3_changes)(a); }
sqlite3_int64 sqlite3_last_insert_rowid(sqlite3* a) { LUNE_ENGINE(sqlite3_last_insert_rowid)(a); }
const char* sqlite3_db_filename(sqlite3* a, const char* b) { LUNE_ENGINE(sqlite3_db_filename)(a, b); }
int sqlite3_table_column_metadata(sqlite3* a, const char* b, const char* c, const char* d, const char** e, const char** f, int* g, int* h, int* i) { LUNE_ENGINE(sqlite3_table_column_metadata)(a, b, c, d, e, f, g, h, i); }
void sqlite3_free(void* a) { LUNE_ENGINE(sqlite3_free)(a); }
int sqlite3_sleep(int a) { LUNE_ENGINE(sqlite3_sleep)(a); }
int sqlite3_stricmp(const char* a, const char* b) { LUNE_ENGINE(sqlite3_stricmp)(a, b); }
// This one takes a va_list, so it forwards as it stands and also serves the variadic snprintf
// below.
char* sqlite3_vsnprintf(int a, char* b, const char* c, va_list d) { LUNE_ENGINE(sqlite3_vsnprintf)(a, b, c, d); }
char* sqlite3_snprintf(int a, char* b, const char* c, ...)
{
    va_list args;
    va_start(args, c);
    // Goes through the vsnprintf forwarder, since the engine's variadic function cannot be handed
    // the caller's arguments.
    char* result = sqlite3_vsnprintf(a, b, c, args);
    va_end(args);
    return result;
}

int sqlite3_prepare_v2(sqlite3* a, const char* b, int c, sqlite3_stmt** d, const char** e) { LUNE_ENGINE(sqlite3_prepare_v2)(a, b, c, d, e); }
int sqlite3_step(sqlite3_stmt* a) { LUNE_ENGINE(sqlite3_step)(a); }
int sqlite3_reset(sqlite3_stmt* a) { LUNE_ENGINE(sqlite3_reset)(a); }
int sqlite3_finalize(sqlite3_stmt* a) { LUNE_ENGINE(sqlite3_finalize)(a); }
int sqlite3_clear_bindings(sqlite3_stmt* a) { LUNE_ENGINE(sqlite3_clear_bindings)(a); }
int sqlite3_bind_null(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_bind_null)(a, b); }
int sqlite3_bind_int64(sqlite3_stmt* a, int b, sqlite3_int64 c) { LUNE_ENGINE(sqlite3_bind_int64)(a, b, c); }
int sqlite3_bind_double(sqlite3_stmt* a, int b, double c) { LUNE_ENGINE(sqlite3_bind_double)(a, b, c); }
int sqlite3_bind_text(sqlite3_stmt* a, int b, const char* c, int d, void (*e)(void*)) { LUNE_ENGINE(sqlite3_bind_text)(a, b, c, d, e); }
int sqlite3_bind_text64(sqlite3_stmt* a, int b, const char* c, sqlite3_uint64 d, void (*e)(void*), unsigned char f) { LUNE_ENGINE(sqlite3_bind_text64)(a, b, c, d, e, f); }
int sqlite3_bind_blob(sqlite3_stmt* a, int b, const void* c, int d, void (*e)(void*)) { LUNE_ENGINE(sqlite3_bind_blob)(a, b, c, d, e); }
int sqlite3_bind_blob64(sqlite3_stmt* a, int b, const void* c, sqlite3_uint64 d, void (*e)(void*)) { LUNE_ENGINE(sqlite3_bind_blob64)(a, b, c, d, e); }
int sqlite3_column_count(sqlite3_stmt* a) { LUNE_ENGINE(sqlite3_column_count)(a); }
int sqlite3_column_type(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_column_type)(a, b); }
int sqlite3_column_bytes(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_column_bytes)(a, b); }
sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_column_int64)(a, b); }
double sqlite3_column_double(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_column_double)(a, b); }
const unsigned char* sqlite3_column_text(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_column_text)(a, b); }
const void* sqlite3_column_blob(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_column_blob)(a, b); }
sqlite3_value* sqlite3_column_value(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_column_value)(a, b); }
const char* sqlite3_column_name(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_column_name)(a, b); }
const char* sqlite3_column_decltype(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_column_decltype)(a, b); }
const char* sqlite3_column_database_name(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_column_database_name)(a, b); }
const char* sqlite3_column_table_name(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_column_table_name)(a, b); }
const char* sqlite3_column_origin_name(sqlite3_stmt* a, int b) { LUNE_ENGINE(sqlite3_column_origin_name)(a, b); }
int sqlite3_value_type(sqlite3_value* a) { LUNE_ENGINE(sqlite3_value_type)(a); }
int sqlite3_value_bytes(sqlite3_value* a) { LUNE_ENGINE(sqlite3_value_bytes)(a); }
sqlite3_int64 sqlite3_value_int64(sqlite3_value* a) { LUNE_ENGINE(sqlite3_value_int64)(a); }
double sqlite3_value_double(sqlite3_value* a) { LUNE_ENGINE(sqlite3_value_double)(a); }
const unsigned char* sqlite3_value_text(sqlite3_value* a) { LUNE_ENGINE(sqlite3_value_text)(a); }
const void* sqlite3_value_blob(sqlite3_value* a) { LUNE_ENGINE(sqlite3_value_blob)(a); }

// The online backup calls that backupStore steps through.
sqlite3_backup* sqlite3_backup_init(sqlite3* a, const char* b, sqlite3* c, const char* d) { LUNE_ENGINE(sqlite3_backup_init)(a, b, c, d); }
int sqlite3_backup_step(sqlite3_backup* a, int b) { LUNE_ENGINE(sqlite3_backup_step)(a, b); }
int sqlite3_backup_finish(sqlite3_backup* a) { LUNE_ENGINE(sqlite3_backup_finish)(a); }
int sqlite3_backup_remaining(sqlite3_backup* a) { LUNE_ENGINE(sqlite3_backup_remaining)(a); }
int sqlite3_backup_pagecount(sqlite3_backup* a) { LUNE_ENGINE(sqlite3_backup_pagecount)(a); }

// The store key's derivation (keying.cpp), from the libcrypto the engine brings.
const EVP_MD* EVP_sha256(void) { LUNE_ENGINE(EVP_sha256)(); }
// Looked up through the engine's handle like the rest, so the program needs no libcrypto of its
// own.
int PKCS5_PBKDF2_HMAC(const char* a, int b, const unsigned char* c, int d, int e, const EVP_MD* f, int g, unsigned char* h) { LUNE_ENGINE(PKCS5_PBKDF2_HMAC)(a, b, c, d, e, f, g, h); }

} // extern "C"
// clang-format on
