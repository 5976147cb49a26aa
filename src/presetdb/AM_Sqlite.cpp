// The SQLite access layer: connections, statements, exceptions and one-shot queries.
#include "presetdb/AM_Sqlite.h"

#include "foundation/AM_Log.h"

#include <fmt/format.h>
#include <sqlite3.h>
#include <strings.h>
#include <utility>
#include <vector>

namespace AM_Sqlite {

// Wraps the SQLite C interface so that failures arrive as exceptions and handles are released by
// their owners. throwOnError has no case for success and throws whatever it is given, so callers
// compare the code first. A Statement holds its connection along with its handle; CachedStatement
// prepares one on first use and then reuses it, with a running position for binding and reading.
// endTransaction rolls back in its destructor unless commit or rollback was called before. The
// escape functions serve SQL that is put together as text.
void throwOnError(int code) {
    const char* text = sqlite3_errstr(code);
    switch (code) {
    case 1:
        throw exceptions::error(text);
    case 2:
        throw exceptions::internal(text);
    case 3:
        throw exceptions::perm(text);
    case 4:
        throw exceptions::abort(text);
    case 5:
        throw exceptions::busy(text);
    case 6:
        throw exceptions::locked(text);
    case 7:
        throw exceptions::nomem(text);
    case 8:
        throw exceptions::readonly(text);
    case 9:
        throw exceptions::interrupt(text);
    case 10:
        throw exceptions::ioerr(text);
    case 11:
        throw exceptions::corrupt(text);
    case 12:
        throw exceptions::notfound(text);
    case 13:
        throw exceptions::full(text);
    case 14:
        throw exceptions::cantopen(text);
    case 15:
        throw exceptions::protocol(text);
    case 16:
        throw exceptions::empty(text);
    case 17:
        throw exceptions::schema(text);
    case 18:
        throw exceptions::toobig(text);
    case 19:
        throw exceptions::constraint(text);
    case 20:
        throw exceptions::mismatch(text);
    case 21:
        throw exceptions::misuse(text);
    case 22:
        throw exceptions::nolfs(text);
    case 23:
        throw exceptions::auth(text);
    case 24:
        throw exceptions::format(text);
    case 25:
        throw exceptions::range(text);
    case 26:
        throw exceptions::notadb(text);
    default:
        throw sqlite_exception(text);
    }
}

Connection open(const std::string& utf8Path) {
    sqlite3* db = nullptr;
    const int flags =
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_PRIVATECACHE;
    const int rc = sqlite3_open_v2(utf8Path.c_str(), &db, flags, nullptr);
    // SQLite hands out a handle even on failure; it must be closed all the same.
    Connection connection(db, [](sqlite3* handle) { sqlite3_close_v2(handle); });
    // Thrown only after the handle has its owner, so a failed open closes it too.
    if (rc != SQLITE_OK) throwOnError(rc);
    // Makes a locked database be retried for up to this time before a call reports busy.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return connection;
}

void exec(const Connection& connection, const char* sql) {
    const int rc = sqlite3_exec(connection.get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throwOnError(rc);
}

// The source is left with null pointers, so its own release finalizes nothing and the handle has
// one owner.
Statement::Statement(Statement&& other) noexcept
    : connection_(std::move(other.connection_)), finalizer_(std::exchange(other.finalizer_, nullptr)),
      handle_(std::exchange(other.handle_, nullptr)) {}

// The current handle is finalized before the new one is taken over; without the self test,
// assigning a statement to itself would destroy it.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        release();
        connection_ = std::move(other.connection_);
        finalizer_ = std::exchange(other.finalizer_, nullptr);
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

// Any earlier statement is released first. On failure the object ends up empty, with no handle and
// no hold on the connection, before the exception leaves.
void Statement::prepare(const Connection& connection, const char* sql) {
    release();
    connection_ = connection;
    sqlite3_stmt* handle = nullptr;
    const int rc = sqlite3_prepare_v2(connection.get(), sql, -1, &handle, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(handle);
        connection_.reset();
        throwOnError(rc);
    }
    finalizer_ = &sqlite3_finalize;
    handle_ = handle;
}

void Statement::release() {
    // Finalized while the connection is still held, as this may be its last owner.
    if (finalizer_ && handle_) finalizer_(handle_);
    handle_ = nullptr;
    finalizer_ = nullptr;
    connection_.reset();
}

// Parameters are numbered from 1, unlike result columns, which start at 0.
void Statement::bindInt64(int index, std::int64_t value) {
    const int rc = sqlite3_bind_int64(handle_, index, value);
    if (rc != SQLITE_OK) throwOnError(rc);
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the text may go away as soon as this
// returns.
void Statement::bindText(int index, std::string_view text) {
    const int rc =
        sqlite3_bind_text(handle_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throwOnError(rc);
}

void Statement::bindNull(int index) {
    const int rc = sqlite3_bind_null(handle_, index);
    if (rc != SQLITE_OK) throwOnError(rc);
}

void Statement::clearBindings() {
    sqlite3_clear_bindings(handle_);
}

// Hands back the raw code, row, done or error, for the caller to judge; run is the variant that
// throws.
int Statement::step() {
    return sqlite3_step(handle_);
}

void Statement::run() {
    const int rc = step();
    // A row counts as success too, so a statement that returns something can be run for its
    // effect.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) throwOnError(rc);
}

void Statement::reset() {
    // The result is not checked: it would only repeat the error that the last step reported.
    sqlite3_reset(handle_);
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(handle_, column) == SQLITE_NULL;
}

// NULL reads as 0; where the difference matters, ask isNull first.
std::int64_t Statement::columnInt64(int column) const {
    return isNull(column) ? 0 : sqlite3_column_int64(handle_, column);
}

std::string Statement::columnText(int column) const {
    if (isNull(column)) return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle_, column));
    // Asked for after the text, since fetching the text may convert the value and change its
    // length. Using the length keeps any NUL bytes inside the text.
    const int bytes = sqlite3_column_bytes(handle_, column);
    return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

CachedStatement& CachedStatement::acquire() {
    if (statement_) {
        // The reset has to come first: SQLite refuses new bindings on a statement that is still in
        // the middle of its rows. It leaves old values bound, hence the separate clearing.
        statement_.reset();
        statement_.clearBindings();
    } else {
        statement_.prepare(connection_, sql_);
    }
    // The bind calls count up from here. nextInt64 and nextText use the same counter for columns,
    // which start at 0, so reading a row from its first column needs it set back to 0.
    position_ = 1;
    return *this;
}

CachedStatement& CachedStatement::bind(std::int64_t value) {
    statement_.bindInt64(position_++, value);
    return *this;
}

CachedStatement& CachedStatement::bind(std::string_view text) {
    statement_.bindText(position_++, text);
    return *this;
}

CachedStatement& CachedStatement::bindNull() {
    statement_.bindNull(position_++);
    return *this;
}

std::int64_t CachedStatement::nextInt64() {
    return statement_.columnInt64(position_++);
}

std::string CachedStatement::nextText() {
    return statement_.columnText(position_++);
}

// The query must yield a row: an empty result arrives as SQLITE_DONE and is thrown as the general
// sqlite_exception. A NULL in the first column gives 0.
std::int64_t queryInt(const Connection& connection, const char* sql) {
    Statement statement(connection, sql);
    const int rc = statement.step();
    if (rc != SQLITE_ROW) throwOnError(rc);
    return statement.columnInt64(0);
}

// "main.presets" looks for presets in "main".sqlite_master; a bare name is looked up in plain
// sqlite_master. A step that fails counts as not found.
bool objectExists(const Connection& connection, std::string_view name, std::string_view type) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        parts.push_back(
            name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    std::string master = "sqlite_master";
    if (parts.size() == 2) {
        // A schema name cannot be a parameter: it is quoted as an identifier instead.
        std::string schema;
        for (char c : parts[0]) {
            if (c == '"') schema += '"';
            schema += c;
        }
        master = "\"" + schema + "\".sqlite_master";
    }
    const std::string sql = "SELECT count(*) FROM " + master + " WHERE type=? AND name=?;";
    Statement statement(connection, sql.c_str());
    statement.bindText(1, type);
    statement.bindText(2, parts.back());
    return statement.step() == SQLITE_ROW && !statement.isNull(0) && statement.columnInt64(0) != 0;
}

// The path is bound as a parameter, but the alias is pasted into the statement and so must be a
// plain identifier.
void attachDatabase(const Connection& connection, const std::string& utf8Path, const std::string& alias) {
    const std::string sql = "ATTACH DATABASE ? AS " + alias + ";";
    Statement statement(connection, sql.c_str());
    statement.bindText(1, utf8Path);
    const int rc = statement.step();
    if (rc != SQLITE_DONE) throwOnError(rc);
}

JournalMode journalMode(const Connection& connection) {
    Statement statement(connection, "PRAGMA journal_mode;");
    if (statement.step() != SQLITE_ROW) return NoAnswer;
    const std::string mode = statement.columnText(0);
    // The order must match the values of JournalMode from 1 up: "wal" is found at index 5 and
    // becomes value 6. Case is ignored because SQLite answers in lower case.
    static const char* const names[] = {"OFF", "DELETE", "TRUNCATE", "PERSIST", "MEMORY", "WAL"};
    for (int i = 0; i < 6; ++i)
        if (strcasecmp(mode.c_str(), names[i]) == 0) return static_cast<JournalMode>(i + 1);
    return Off;
}

// Keeps only the raw pointer, so the caller's connection must outlive this object. A non-null
// pointer means the transaction is still open.
endTransaction::endTransaction(const Connection& connection) : connection_(connection.get()) {
    char* message = nullptr;
    const int rc = sqlite3_exec(connection_, "BEGIN TRANSACTION", nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // Built before the message is freed, as the line copies its text.
        const std::string line = fmt::format("SQLlite error in BEGIN TRANSACTION: #{}-{}", rc,
                                             message ? message : sqlite3_errmsg(connection_));
        sqlite3_free(message);
        connection_ = nullptr;
        AM_printMessage("%s", line);
        throwOnError(rc);
    }
}

endTransaction::~endTransaction() {
    // An exception is in flight: keep nothing of the block, and raise nothing over it.
    if (connection_) sqlite3_exec(connection_, "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
}

void endTransaction::commit() {
    // Cleared before anything can throw, so the destructor does not roll back a second time. This
    // also means commit or rollback may be called only once.
    sqlite3* db = std::exchange(connection_, nullptr);
    const int rc = sqlite3_exec(db, "END TRANSACTION", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // A failed END can leave the transaction open, for instance when the database is busy. It
        // is undone here, and the error thrown is the one from END.
        sqlite3_exec(db, "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
        throwOnError(rc);
    }
}

void endTransaction::rollback() {
    sqlite3* db = std::exchange(connection_, nullptr);
    const int rc = sqlite3_exec(db, "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throwOnError(rc);
}

std::string escapeQuotes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out;
}

// For a pattern inside a quoted literal that is used with ESCAPE '\'. 50% becomes 50\%. A single
// quote becomes \'': the SQL parser reduces the pair to one quote, and LIKE then takes the escaped
// quote literally.
std::string escapeLike(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\'') {
            out += "\\''";
        } else {
            out += c;
        }
    }
    return out;
}

// GLOB has no escape character, so each special character is wrapped in a set of its own: a*[1]
// becomes a[*][[]1[]]. Quotes are doubled for the surrounding literal.
std::string escapeGlob(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\'':
            out += "''";
            break;
        case '[':
            out += "[[]";
            break;
        case ']':
            out += "[]]";
            break;
        case '*':
            out += "[*]";
            break;
        case '?':
            out += "[?]";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace AM_Sqlite
