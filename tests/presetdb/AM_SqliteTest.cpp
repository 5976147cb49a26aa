// The SQLite access layer against real database files in a temporary folder.
#include "presetdb/AM_Sqlite.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>
#include <typeinfo>

namespace {

using namespace AM_Sqlite;

// Passes only when the dynamic type of the exception is exactly E. The catch takes the common base
// by reference and typeid compares the real class, so a wrong subclass fails as surely as the bare
// base. Code 5, for instance, must give exceptions::busy with the text that sqlite3_errstr(5)
// returns.
template <typename E> void expectRaises(int code) {
    try {
        throwOnError(code);
    } catch (const sqlite_exception& e) {
        EXPECT_EQ(typeid(e), typeid(E)) << "code " << code;
        EXPECT_STREQ(e.what(), sqlite3_errstr(code)) << "code " << code;
        // Leaving here keeps the failure below for the one case where throwOnError returned
        // normally.
        return;
    }
    ADD_FAILURE() << "code " << code << " raised nothing";
}

TEST(AM_Sqlite, ThrowOnErrorRaisesTheClassOfEachPrimaryCode) {
    expectRaises<exceptions::error>(1);
    expectRaises<exceptions::internal>(2);
    expectRaises<exceptions::perm>(3);
    expectRaises<exceptions::abort>(4);
    expectRaises<exceptions::busy>(5);
    expectRaises<exceptions::locked>(6);
    expectRaises<exceptions::nomem>(7);
    expectRaises<exceptions::readonly>(8);
    expectRaises<exceptions::interrupt>(9);
    expectRaises<exceptions::ioerr>(10);
    expectRaises<exceptions::corrupt>(11);
    expectRaises<exceptions::notfound>(12);
    expectRaises<exceptions::full>(13);
    expectRaises<exceptions::cantopen>(14);
    expectRaises<exceptions::protocol>(15);
    expectRaises<exceptions::empty>(16);
    expectRaises<exceptions::schema>(17);
    expectRaises<exceptions::toobig>(18);
    expectRaises<exceptions::constraint>(19);
    expectRaises<exceptions::mismatch>(20);
    expectRaises<exceptions::misuse>(21);
    expectRaises<exceptions::nolfs>(22);
    expectRaises<exceptions::auth>(23);
    expectRaises<exceptions::format>(24);
    expectRaises<exceptions::range>(25);
    expectRaises<exceptions::notadb>(26);
}

TEST(AM_Sqlite, ThrowOnErrorRaisesThePlainClassForOtherCodes) {
    // Even 0 raises, so callers must decide that a code is an error before passing it in. 266 is
    // 10 + 256 and 1034 is 10 + 4 * 256: extended forms of code 10 that raise the plain class and
    // not ioerr, because the whole number is matched and not its low byte.
    for (int code : {0, 100, 101, 266, 27, 1034})
        expectRaises<sqlite_exception>(code);
    try {
        throwOnError(101);
    } catch (const sqlite_exception& e) {
        EXPECT_STREQ(e.what(), "no more rows available");
    }
    // Copies keep the message.
    const exceptions::constraint original(sqlite3_errstr(19));
    const exceptions::constraint copy = original;
    EXPECT_STREQ(copy.what(), original.what());
}

struct SqliteFile : ::testing::Test {
    ktest::TempDir dir;
    // Must stay declared after dir. The initializer needs the folder, and members are destroyed in
    // reverse order, so this handle is dropped before the folder object goes.
    Connection db = open((dir / "test.db").string());
};

TEST_F(SqliteFile, QueryIntReadsNullAsZeroAndRaisesWithoutARow) {
    exec(db, "CREATE TABLE presets(presetID INTEGER PRIMARY KEY, name TEXT);");
    // An aggregate over an empty table still yields one row, holding NULL. That row reads as 0,
    // whereas a query without a row raises, as checked further down.
    EXPECT_EQ(queryInt(db, "SELECT MAX(presetID) FROM presets;"), 0);
    exec(db, "INSERT INTO presets VALUES(41, 'a'), (7, 'b');");
    EXPECT_EQ(queryInt(db, "SELECT MAX(presetID) FROM presets;"), 41);
    try {
        queryInt(db, "SELECT presetID FROM presets WHERE name='none';");
        FAIL() << "no row raised nothing";
    } catch (const sqlite_exception& e) {
        // A missing row is reported through the plain class with the text of code 101, so callers
        // can tell it from an SQL error, which has its own class.
        EXPECT_EQ(typeid(e), typeid(sqlite_exception));
        EXPECT_STREQ(e.what(), "no more rows available");
    }
    EXPECT_THROW(queryInt(db, "SELECT nothing FROM nowhere;"), exceptions::error);
}

TEST_F(SqliteFile, ObjectExistsLooksInTheSchemaNamedBeforeTheDot) {
    exec(db, "CREATE TABLE tagGroups(x); CREATE INDEX idg ON tagGroups(x);");
    const auto tags = dir / "o'neil.tagsdb";
    {
        // The inner block ends this connection before the file is attached to db.
        const Connection t = open(tags.string());
        exec(t, "CREATE TABLE tagGlobals(x); CREATE TABLE c(x);");
    }
    attachDatabase(db, tags.string(), "tagsDB");
    EXPECT_TRUE(tableExists(db, "tagGroups"));
    EXPECT_TRUE(objectExists(db, "idg", "index"));
    EXPECT_FALSE(objectExists(db, "idg", "table"));
    EXPECT_TRUE(tableExists(db, "main.tagGroups"));
    EXPECT_TRUE(tableExists(db, "tagsDB.tagGlobals"));
    EXPECT_FALSE(tableExists(db, "tagsDB.tagGroups"));
    // A name without a dot is looked up in the main schema only, so a table of the attached file
    // stays invisible until it is qualified.
    EXPECT_FALSE(tableExists(db, "tagGlobals"));
    // Three parts: the main master table, the last part as the name.
    EXPECT_TRUE(tableExists(db, "a.b.tagGroups"));
    // Table c does exist, but only in the attached file. The negative answer shows that a
    // three-part name does not search attached schemas.
    EXPECT_FALSE(tableExists(db, "a.b.c"));
    // A name carrying SQL is only a name.
    EXPECT_FALSE(tableExists(db, "x' OR '1'='1"));
    // An unknown schema is an SQL error and not a "no", so callers must expect an exception here.
    EXPECT_THROW(tableExists(db, "nosuchschema.tagGroups"), exceptions::error);
}

TEST_F(SqliteFile, AttachDatabaseTakesAPathWithAnApostrophe) {
    const auto tags = dir / "Pads 'n' Leads.tagsdb";
    {
        const Connection t = open(tags.string());
        exec(t, "CREATE TABLE tagGlobals(creation INT); INSERT INTO tagGlobals VALUES(1234);");
    }
    attachDatabase(db, tags.string(), "tagsDB");
    // ATTACH can create an empty database when the path names no file, so attaching without an
    // error proves little. Reading 1234 back shows that the intended file was reached.
    EXPECT_EQ(queryInt(db, "SELECT creation FROM tagsDB.tagGlobals;"), 1234);
}

TEST_F(SqliteFile, JournalModeReadsTheAnswerInAnyCase) {
    EXPECT_EQ(journalMode(db), Delete);
    // The mode is switched with plain SQL, so journalMode has to ask SQLite again and cannot rely
    // on its earlier answer.
    exec(db, "PRAGMA journal_mode = wal");
    EXPECT_EQ(journalMode(db), Wal);
    const Connection memory = open(":memory:");
    EXPECT_EQ(journalMode(memory), Memory);
}

TEST_F(SqliteFile, StatementReadsNullColumnsAsEmpty) {
    exec(db, "CREATE TABLE t(a INT, b TEXT); INSERT INTO t VALUES(NULL, NULL), (5, 'x''y');");
    // SQLite sorts NULL before other values, so the row of NULLs comes first and the row with 5
    // second.
    Statement s(db, "SELECT a, b FROM t ORDER BY a;");
    ASSERT_EQ(s.step(), SQLITE_ROW);
    EXPECT_TRUE(s.isNull(0));
    // A NULL integer reads as 0, the same as a stored 0. Only isNull tells them apart.
    EXPECT_EQ(s.columnInt64(0), 0);
    EXPECT_EQ(s.columnText(1), "");
    ASSERT_EQ(s.step(), SQLITE_ROW);
    EXPECT_EQ(s.columnInt64(0), 5);
    EXPECT_EQ(s.columnText(1), "x'y");
    EXPECT_EQ(s.step(), SQLITE_DONE);
    // Preparation happens in the constructor, so a syntax error surfaces there and not at the
    // first step.
    EXPECT_THROW(Statement(db, "SELEC nothing"), exceptions::error);
}

TEST_F(SqliteFile, CachedStatementPreparesOnceAndRebindsFromTheFirstParameter) {
    exec(db, "CREATE TABLE t(id INT, name TEXT); INSERT INTO t VALUES(1, 'one'), (2, NULL);");
    static const char* const sql = "SELECT id, name FROM t WHERE id=?;";
    CachedStatement slot(db, sql);
    // Constructing the slot does not prepare the statement; that is left to acquire.
    EXPECT_FALSE(slot.prepared());
    for (int round = 0; round < 2; ++round) {
        // Each acquire must make the statement ready for new values and put binding back at the
        // first parameter. The SQL has a single parameter, so a bind that carried on from the
        // previous call would have no second one to fill.
        slot.acquire().bind(std::int64_t{1});
        ASSERT_EQ(slot.step(), SQLITE_ROW);
        // The next... readers move on by one column per call, so reading a row starts by setting
        // the column position: 0 is id, then 1 is name.
        slot.setPosition(0);
        EXPECT_EQ(slot.nextInt64(), 1);
        EXPECT_EQ(slot.nextText(), "one");
        slot.acquire().bind(std::int64_t{2});
        ASSERT_EQ(slot.step(), SQLITE_ROW);
        slot.setPosition(0);
        EXPECT_EQ(slot.nextInt64(), 2);
        EXPECT_EQ(slot.nextText(), "");
    }
    EXPECT_EQ(slot.sql(), sql);
    slot.release();
    EXPECT_FALSE(slot.prepared());
}

TEST_F(SqliteFile, StatementsKeepTheirConnectionAlive) {
    exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(3);");
    Statement s(db, "SELECT x FROM t;");
    // Drops the fixture's own handle while the statement is still unstepped. The step below works
    // only if the statement shares ownership of the connection.
    db.reset();
    ASSERT_EQ(s.step(), SQLITE_ROW);
    EXPECT_EQ(s.columnInt64(0), 3);
}

TEST_F(SqliteFile, TransactionCommitsOnTheNormalPath) {
    exec(db, "CREATE TABLE t(x);");
    endTransaction transaction(db);
    exec(db, "INSERT INTO t VALUES(1);");
    transaction.commit();
    EXPECT_FALSE(transaction.open());
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM t;"), 1);
    // Autocommit is on only while no transaction is active, so this asks SQLite itself and not the
    // wrapper's flag.
    EXPECT_TRUE(sqlite3_get_autocommit(db.get()));
}

TEST_F(SqliteFile, TransactionLeftByAnExceptionKeepsNoPartialWork) {
    exec(db, "CREATE TABLE t(x UNIQUE); INSERT INTO t VALUES(0);");
    try {
        // Declared inside the try block so that unwinding destroys it before the handler runs.
        // With commit never reached, its destructor has to undo the first insert.
        endTransaction transaction(db);
        exec(db, "INSERT INTO t VALUES(1);");
        exec(db, "INSERT INTO t VALUES(0);"); // refused: the block ends with an exception
        transaction.commit();
        FAIL() << "the duplicate was accepted";
    } catch (const exceptions::constraint&) {
    }
    // The one row is the 0 stored before the transaction. A count of 2 would mean that the insert
    // of 1 had survived.
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM t;"), 1);
    EXPECT_TRUE(sqlite3_get_autocommit(db.get())) << "the transaction was left open";
}

TEST_F(SqliteFile, FailedBeginIsLoggedAndRaised) {
    ktest::LogCapture log;
    // An outer transaction opened by hand makes the BEGIN in the constructor below fail, since
    // SQLite does not nest them.
    exec(db, "BEGIN TRANSACTION");
    EXPECT_THROW(endTransaction{db}, exceptions::error);
    EXPECT_TRUE(log.contains(
        "SQLlite error in BEGIN TRANSACTION: #1-cannot start a transaction within a transaction"))
        << log.joined();
    // END raises when no transaction is active, so this also shows that the failed constructor
    // left the outer one open.
    exec(db, "END TRANSACTION");
}

TEST_F(SqliteFile, WriteWaitsForAnotherConnectionsTransaction) {
    exec(db, "PRAGMA journal_mode = WAL; CREATE TABLE t(x);");
    const Connection other = open((dir / "test.db").string());
    // IMMEDIATE takes the write lock at once, so it is held before the thread starts and before
    // the main thread writes.
    exec(other, "BEGIN IMMEDIATE; INSERT INTO t VALUES(1);");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        exec(other, "COMMIT;");
    });
    // Without a busy timeout this would fail at once with "database is locked".
    EXPECT_NO_THROW(exec(db, "INSERT INTO t VALUES(2);"));
    // A thread must be joined before its object is destroyed, or the program terminates. The macro
    // above catches exceptions, so this line is reached even when the insert fails.
    release.join();
    EXPECT_EQ(queryInt(db, "SELECT count(*) FROM t;"), 2);
}

TEST(AM_Sqlite, OpenRaisesTheClassOfTheFailure) {
    ktest::TempDir dir;
    // SQLite can create a missing file but not the folders leading to it.
    EXPECT_THROW(open((dir / "missing" / "folder" / "x.db").string()), exceptions::cantopen);
}

} // namespace
