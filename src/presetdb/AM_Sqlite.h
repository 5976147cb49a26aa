// The SQLite access layer: shared connections, prepared statements and reusable statement slots,
// one exception class per primary result code, a few one-shot queries and the transaction guard.
//
// The layer keeps no state besides the objects it hands out and never logs, except when a
// transaction cannot begin. Errors travel as exceptions; each user decides where to catch them.
// Values from outside (names, paths, user text) are bound as statement parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace AM_Sqlite {

// An open database handle; the last owner closes it. Every statement holds one reference.
using Connection = std::shared_ptr<sqlite3>;

// How long a write waits for another connection's transaction before it is refused.
constexpr int kBusyTimeoutMs = 3000;

// Raised for result codes without a class of their own; the message is SQLite's English text.
class sqlite_exception : public std::runtime_error {
public:
    explicit sqlite_exception(const char* message) : std::runtime_error(message) {}
};

namespace exceptions {
#define AM_SQLITE_EXCEPTION(name)                                                                            \
    class name : public sqlite_exception {                                                                   \
    public:                                                                                                  \
        using sqlite_exception::sqlite_exception;                                                            \
    };
AM_SQLITE_EXCEPTION(error)      // 1
AM_SQLITE_EXCEPTION(internal)   // 2
AM_SQLITE_EXCEPTION(perm)       // 3
AM_SQLITE_EXCEPTION(abort)      // 4
AM_SQLITE_EXCEPTION(busy)       // 5
AM_SQLITE_EXCEPTION(locked)     // 6
AM_SQLITE_EXCEPTION(nomem)      // 7
AM_SQLITE_EXCEPTION(readonly)   // 8
AM_SQLITE_EXCEPTION(interrupt)  // 9
AM_SQLITE_EXCEPTION(ioerr)      // 10
AM_SQLITE_EXCEPTION(corrupt)    // 11
AM_SQLITE_EXCEPTION(notfound)   // 12
AM_SQLITE_EXCEPTION(full)       // 13
AM_SQLITE_EXCEPTION(cantopen)   // 14
AM_SQLITE_EXCEPTION(protocol)   // 15
AM_SQLITE_EXCEPTION(empty)      // 16
AM_SQLITE_EXCEPTION(schema)     // 17
AM_SQLITE_EXCEPTION(toobig)     // 18
AM_SQLITE_EXCEPTION(constraint) // 19
AM_SQLITE_EXCEPTION(mismatch)   // 20
AM_SQLITE_EXCEPTION(misuse)     // 21
AM_SQLITE_EXCEPTION(nolfs)      // 22
AM_SQLITE_EXCEPTION(auth)       // 23
AM_SQLITE_EXCEPTION(format)     // 24
AM_SQLITE_EXCEPTION(range)      // 25
AM_SQLITE_EXCEPTION(notadb)     // 26
#undef AM_SQLITE_EXCEPTION
} // namespace exceptions

// Raises the class of the code, compared whole: an extended code such as 266 raises the plain
// sqlite_exception, as do 0, 100 (row) and 101 (done).
[[noreturn]] void throwOnError(int code);

// Opens read-write, creating the file, serialized threading mode, private cache; every connection
// gets the busy timeout above. A failure raises the class of SQLite's code.
Connection open(const std::string& utf8Path);

// Runs SQL text without values (one or more statements); a non-zero result raises.
void exec(const Connection& connection, const char* sql);

// A prepared statement and the connection it was prepared on. Move-only.
class Statement {
public:
    Statement() = default;
    Statement(const Connection& connection, const char* sql) { prepare(connection, sql); }
    ~Statement() { release(); }
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Prepares the NUL-terminated text; on failure holds nothing and raises.
    void prepare(const Connection& connection, const char* sql);
    static Statement prepareInto(const Connection& connection, const char* sql) { return {connection, sql}; }
    // Finalizes the handle and drops the connection reference.
    void release();

    sqlite3_stmt* handle() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // Parameters count from 1; a non-zero result raises. Texts are copied by SQLite.
    void bindInt64(int index, std::int64_t value);
    void bindText(int index, std::string_view text);
    void bindNull(int index);
    void clearBindings();

    // 100 row, 101 done, anything else an error the caller judges (throwOnError for most).
    int step();
    // Steps once and raises unless the statement is done.
    void run();
    void reset();

    // Columns count from 0; NULL reads as 0 or as an empty text.
    bool isNull(int column) const;
    std::int64_t columnInt64(int column) const;
    std::string columnText(int column) const;

private:
    Connection connection_;
    int (*finalizer_)(sqlite3_stmt*) = nullptr;
    sqlite3_stmt* handle_ = nullptr;
};

// A slot for one constant SQL text: prepared on first use, reset and reused afterwards.
// The position is the next parameter while binding and the next column while reading.
class CachedStatement {
public:
    CachedStatement(Connection connection, const char* sql) : connection_(std::move(connection)), sql_(sql) {}

    // Resets (or prepares) the statement and sets the position to 1.
    CachedStatement& acquire();
    void release() { statement_.release(); }

    CachedStatement& bind(std::int64_t value);
    CachedStatement& bind(std::string_view text);
    CachedStatement& bindNull();
    int step() { return statement_.step(); }
    // Before reading a row the user sets the position to 0.
    void setPosition(int position) { position_ = position; }
    std::int64_t nextInt64();
    std::string nextText();

    const char* sql() const { return sql_; }
    bool prepared() const { return static_cast<bool>(statement_); }
    Statement& statement() { return statement_; }

private:
    Statement statement_;
    Connection connection_;
    std::int32_t position_ = 1;
    const char* sql_;
};

// Steps the query once: column 0 of the row as an integer (0 when NULL); no row raises the
// plain sqlite_exception "no more rows available".
std::int64_t queryInt(const Connection& connection, const char* sql);

// Whether the schema holds an object of the type ("table", "index") and name; "schema.name" looks
// in that schema's master table.
bool objectExists(const Connection& connection, std::string_view name, std::string_view type);
inline bool tableExists(const Connection& connection, std::string_view name) {
    return objectExists(connection, name, "table");
}

// ATTACH DATABASE with the path bound as a value; the alias is one of the callers' constants.
void attachDatabase(const Connection& connection, const std::string& utf8Path, const std::string& alias);

enum JournalMode : int { NoAnswer = 0, Off = 1, Delete = 2, Truncate = 3, Persist = 4, Memory = 5, Wal = 6 };
JournalMode journalMode(const Connection& connection);

// One transaction. The constructor runs "BEGIN TRANSACTION" (a failure is logged and raised);
// commit and rollback end it and raise on failure. A transaction still open when the guard is
// destroyed - an exception left the block - is rolled back, so no partial work is kept.
class endTransaction {
public:
    explicit endTransaction(const Connection& connection);
    ~endTransaction();
    endTransaction(const endTransaction&) = delete;
    endTransaction& operator=(const endTransaction&) = delete;

    void commit();
    void rollback();
    bool open() const { return connection_ != nullptr; }

private:
    sqlite3* connection_;
};

// Text made safe inside single-quoted SQL literals and patterns.
std::string escapeQuotes(std::string_view text);
// For LIKE ... ESCAPE '\': '%', '_' and '\' get a '\'; a quote becomes \''.
std::string escapeLike(std::string_view text);
// For GLOB: quotes doubled; '[', ']', '*' and '?' each bracketed so they match only themselves.
std::string escapeGlob(std::string_view text);

} // namespace AM_Sqlite
