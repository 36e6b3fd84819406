// The SQL wrapper against real database files in a temporary directory: the
// texts and codes of its errors, statement and cursor ownership, lock waiting.
#include "sqlite/CppSQLite3.h"

#include "tests/support/TempDir.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;
using mivo::test::TempDir;

namespace {

// Runs f and checks that it raises CppSQLite3Exception with this code and text.
void expectSqlError(const std::function<void()>& f, int code, const std::string& text) {
    // Code and text must match exactly. Only the wrapper's exception type is caught, so any other
    // one leaves this helper and fails the calling test. A missing exception is recorded as a
    // non-fatal failure and the test goes on.
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const CppSQLite3Exception& e) {
        EXPECT_EQ(code, e.errorCode());
        EXPECT_EQ(text, e.what());
    }
}

class CppSQLite3Test : public ::testing::Test {
protected:
    void SetUp() override { db.openFile((dir / "test.sqlite").string()); }

    // The second row is NULL in all columns but x, which gives the tests one fully filled and one
    // nearly empty row.
    void createNumbers() {
        db.executeUpdate("CREATE TABLE t (x INTEGER, s TEXT, r REAL, b BLOB);"
                         "INSERT INTO t VALUES (1, 'one', 1.5, x'0102');"
                         "INSERT INTO t VALUES (2, NULL, NULL, NULL);");
    }

    // Members are destroyed in reverse order, so the connection goes before the directory object
    // that holds its file. Keep dir declared ahead of db.
    TempDir dir;
    CppSQLite3DB db;
};

} // namespace

TEST_F(CppSQLite3Test, QueryOfMissingTableInNewFileFailsWithCode1) {
    // SetUp has only opened the database, yet the file is already there; the query then fails
    // because the new database has no tables.
    EXPECT_TRUE(fs::exists(dir / "test.sqlite"));
    expectSqlError([&] { db.executeQuery("SELECT * FROM Info"); }, 1, "SQLITE_ERROR[1]: no such table: Info");
}

TEST(CppSQLite3, FileThatIsNoDatabaseFailsWithCode26AndSQLitesOwnText) {
    TempDir dir;
    mivo::test::writeFile(dir / "junk.sqlite", std::string(4096, 'j'));
    CppSQLite3DB db;
    // Opening succeeds even on junk, because SQLite reads the file header only when a statement
    // needs it. The error therefore belongs to the first query, not to the open.
    db.openFile((dir / "junk.sqlite").string());
    // SQLite's wording of this error has changed between versions; it is passed on as is.
    expectSqlError([&] { db.executeQuery("SELECT * FROM Info"); }, 26,
                   std::string("UNKNOWN_ERROR[26]: ") + sqlite3_errstr(26));
}

TEST(CppSQLite3, OpenFailureRaisesTheCodeOfTheOpen) {
    TempDir dir;
    CppSQLite3DB db;
    // SQLite creates a missing file but not a missing parent directory, so this open cannot
    // succeed.
    expectSqlError([&] { db.openFile((dir / "missing" / "x.sqlite").string()); }, 14,
                   "SQLITE_CANTOPEN[14]: unable to open database file");
}

TEST(CppSQLite3, ReadOnlyOpenNeitherCreatesNorChangesTheFile) {
    TempDir dir;
    const fs::path file = dir / "ro.sqlite";
    {
        CppSQLite3DB db;
        // A read-only open of an absent file must fail instead of creating an empty database,
        // which the check after this block confirms.
        expectSqlError([&] { db.openFileReadOnly(file.string()); }, 14,
                       "SQLITE_CANTOPEN[14]: unable to open database file");
    }
    EXPECT_FALSE(fs::exists(file));
    {
        // The writer lives in its own block so that its connection is closed before the file's
        // bytes are taken as the reference.
        CppSQLite3DB writer;
        writer.openFile(file.string());
        writer.executeUpdate("CREATE TABLE t (x); INSERT INTO t VALUES (5);");
    }
    const std::string before = mivo::test::readFile(file);
    {
        CppSQLite3DB db;
        db.openFileReadOnly(file.string());
        CppSQLite3Query q = db.executeQuery("SELECT x FROM t");
        EXPECT_EQ(5, q.columnIntOr(0, 0));
        q.finalizeQuery();
        // The read above works on the same connection, so the refusal comes from the attempt to
        // write and not from the open.
        expectSqlError([&] { db.executeUpdate("INSERT INTO t VALUES (6);"); }, 8,
                       "SQLITE_READONLY[8]: attempt to write a readonly database");
    }
    EXPECT_EQ(before, mivo::test::readFile(file));
    std::vector<std::string> names;
    // Listing the directory would reveal a journal or other side file left behind by the read-only
    // connection.
    for (fs::directory_iterator it(dir.path()), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"ro.sqlite"}, names);
}

TEST(CppSQLite3, RelativeNameBeginningWithFileIsAFileNameNotAnUri) {
    TempDir dir;
    const fs::path before = fs::current_path();
    // The name has to be relative to begin with "file:", so the working directory of the whole
    // process is switched for the open and put back before the checks.
    fs::current_path(dir.path());
    {
        CppSQLite3DB db;
        db.openFile("file:cache.sqlite?mode=ro");
        db.executeUpdate("CREATE TABLE t (x);");
    }
    fs::current_path(before);
    // Read as a URI, the name would mean cache.sqlite opened with mode=ro. Instead the whole
    // string, query part included, is the file's name.
    EXPECT_TRUE(fs::exists(dir / "file:cache.sqlite?mode=ro"));
    EXPECT_FALSE(fs::exists(dir / "cache.sqlite"));
}

TEST_F(CppSQLite3Test, CloseWithUnfinalisedStatementFailsAndConnectionStaysUsable) {
    createNumbers();
    CppSQLite3Statement statement = db.prepareStatement("SELECT x FROM t");
    // An open statement blocks the close, and the wrapper reports this under its own code 1000.
    // The connection must not be marked closed by the failure: the count below still runs, and a
    // second close works once the statement is finalised.
    expectSqlError([&] { db.closeDatabase(); }, 1000, "CPPSQLITE_ERROR[1000]: Unable to close database");
    EXPECT_EQ(2, db.queryScalarInt("SELECT COUNT(*) FROM t", -1));
    statement.finalizeStatement();
    db.closeDatabase();
    expectSqlError([&] { db.executeUpdate("SELECT 1"); }, 1000, "CPPSQLITE_ERROR[1000]: Database not open");
}

TEST_F(CppSQLite3Test, ExecuteUpdateRunsEveryStatementExecuteQueryOnlyTheFirst) {
    db.executeUpdate("CREATE TABLE a (x); CREATE TABLE b (x);");
    EXPECT_EQ(2, db.queryScalarInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'", -1));
    // The returned cursor is dropped unread, yet the first INSERT has taken effect: executeQuery
    // already performs the first step. The text after the first semicolon is ignored, so b stays
    // empty.
    db.executeQuery("INSERT INTO a VALUES (1); INSERT INTO b VALUES (1);");
    EXPECT_EQ(1, db.queryScalarInt("SELECT COUNT(*) FROM a", -1));
    EXPECT_EQ(0, db.queryScalarInt("SELECT COUNT(*) FROM b", -1));
    // The result is the row count of the last statement, not the sum. The first INSERT adds one
    // row; the second adds that row again plus 5 and 6, giving 3. Table b then holds rowids 1 to
    // 4, hence the last rowid 4.
    EXPECT_EQ(3, db.executeUpdate("INSERT INTO b VALUES (1); INSERT INTO b SELECT x FROM b UNION ALL SELECT 5 "
                                  "UNION ALL SELECT 6;"));
    EXPECT_EQ(4, db.lastInsertRowId());
}

TEST_F(CppSQLite3Test, ExecuteUpdateFailureCarriesSQLitesText) {
    // The first statement is valid, so the error comes from the second one of the batch.
    expectSqlError([&] { db.executeUpdate("CREATE TABLE a (x); DROP TABLE nothere;"); }, 1,
                   "SQLITE_ERROR[1]: no such table: nothere");
}

TEST_F(CppSQLite3Test, BindingOutsideTheParametersFailsWithRangeAndTheBindingsText) {
    CppSQLite3Statement statement = db.prepareStatement("SELECT ?, ?");
    const unsigned char blob[] = {1, 2};
    // Each kind of binding has its own fixed text in place of SQLite's message, while the code is
    // still SQLite's.
    const struct {
        std::function<void(int)> bind;
        const char* text;
    } cases[] = {
        {[&](int i) { statement.bindDouble(i, 1.0); }, "SQLITE_RANGE[25]: Error binding double param"},
        {[&](int i) { statement.bindText(i, "x"); }, "SQLITE_RANGE[25]: Error binding string param"},
        {[&](int i) { statement.bindBlob(i, blob, 2); }, "SQLITE_RANGE[25]: Error binding blob param"},
        {[&](int i) { statement.bindInt64(i, 7); }, "SQLITE_RANGE[25]: Error binding int64 param"},
        {[&](int i) { statement.bindNull(i); }, "SQLITE_RANGE[25]: Error binding NULL param"},
    };
    for (const auto& c : cases) {
        // Parameter numbers start at 1, so with two parameters 0 and 3 are the nearest invalid
        // ones on either side.
        for (int index : {0, 3}) {
            SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(index));
            expectSqlError([&] { c.bind(index); }, 25, c.text);
        }
        // A valid index still works after the two refusals, so a failed binding does not spoil the
        // statement.
        c.bind(2);
    }
}

TEST_F(CppSQLite3Test, BoundValuesAreCopiedAndStayAcrossExecutions) {
    db.executeUpdate("CREATE TABLE v (i INTEGER, d REAL, s TEXT, b BLOB, n)");
    CppSQLite3Statement insert = db.prepareStatement(std::string("INSERT INTO v VALUES (?, ?, ?, ?, ?)"));
    {
        std::string text = "it's";
        // The blob begins with a zero byte, so it survives only if the given length is used and
        // not a terminator.
        const unsigned char bytes[] = {0, 255, 7};
        insert.bindInt64(1, INT64_MIN);
        insert.bindDouble(2, 2.5);
        insert.bindText(3, text.c_str());
        insert.bindBlob(4, bytes, 3);
        insert.bindNull(5);
        // The text is overwritten before the first execution, and the byte array goes out of scope
        // with this block. A statement that kept the pointers would not insert "it's".
        text.assign("XXXX");
    }
    EXPECT_EQ(1, insert.executeUpdate());
    // Nothing is bound again between the two runs, so the second row matches the first only if the
    // bindings outlive the reset.
    EXPECT_EQ(1, insert.executeUpdate());
    CppSQLite3Query q = db.executeQuery("SELECT i, d, s, b, n FROM v");
    for (int row = 0; row < 2; ++row) {
        ASSERT_FALSE(q.isAtEnd());
        EXPECT_EQ(INT64_MIN, q.columnInt64Or(0, 0));
        EXPECT_EQ(2.5, q.columnDoubleOr(1, 0.0));
        EXPECT_STREQ("it's", q.columnText(2));
        int length = 0;
        const unsigned char* blob = q.columnBlob(3, length);
        // This must stop the test on a wrong length, since the next line indexes into the blob.
        ASSERT_EQ(3, length);
        EXPECT_EQ(255, blob[1]);
        EXPECT_TRUE(q.isColumnNull(4));
        q.nextRow();
    }
    EXPECT_TRUE(q.isAtEnd());
}

TEST_F(CppSQLite3Test, NegativeBlobLengthIsRefused) {
    CppSQLite3Statement statement = db.prepareStatement("SELECT ?");
    const unsigned char bytes[] = {1};
    // Index 1 is valid here, so the code is the one for misuse and not the one for range.
    expectSqlError([&] { statement.bindBlob(1, bytes, -1); }, 21, "SQLITE_MISUSE[21]: Error binding blob param");
}

TEST_F(CppSQLite3Test, ColumnAccessorsGiveTypesAndTheCallersValueForNull) {
    createNumbers();
    CppSQLite3Query q = db.executeQuery("SELECT x, s, r, b FROM t ORDER BY x");
    EXPECT_EQ(4, q.columnCount());
    // These are SQLite's type codes: 1 integer, 2 float, 3 text, 4 blob. The result lists text
    // before the real column, hence the order 1, 3, 2, 4.
    EXPECT_EQ(1, q.columnType(0));
    EXPECT_EQ(3, q.columnType(1));
    EXPECT_EQ(2, q.columnType(2));
    EXPECT_EQ(4, q.columnType(3));
    EXPECT_EQ(1, q.columnIntOr(0, -1));
    EXPECT_STREQ("one", q.columnTextOr(1, "none"));
    EXPECT_EQ(1.5, q.columnDoubleOr(2, -1.0));
    q.nextRow();
    EXPECT_TRUE(q.isColumnNull(1));
    // The plain accessor passes NULL on as a null pointer, so callers must check it; the variants
    // with a fallback return the caller's value instead.
    EXPECT_EQ(nullptr, q.columnText(1));
    EXPECT_STREQ("none", q.columnTextOr(1, "none"));
    EXPECT_EQ(-1.0, q.columnDoubleOr(2, -1.0));
    EXPECT_EQ(-7, q.columnInt64Or(3, -7));
    EXPECT_EQ(-3, q.columnIntOr(3, -3));
    q.nextRow();
    EXPECT_TRUE(q.isAtEnd());
}

TEST_F(CppSQLite3Test, ColumnOutsideTheResultIsAnInvalidFieldIndex) {
    createNumbers();
    CppSQLite3Query q = db.executeQuery("SELECT x, s FROM t");
    // The result has columns 0 and 1, so -1 and 2 are the nearest invalid indices. The wrapper
    // rejects them itself, under code 1000.
    for (int column : {-1, 2}) {
        expectSqlError([&] { q.columnType(column); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested");
        expectSqlError([&] { q.columnText(column); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested");
        expectSqlError([&] { q.columnIntOr(column, 0); }, 1000,
                       "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    }
}

TEST(CppSQLite3, EveryOperationOfAnEmptyCursorIsANullVirtualMachine) {
    // A default-constructed cursor has no statement. Each accessor has to check for that before it
    // looks at the column index or touches an output argument.
    CppSQLite3Query q;
    int length = 0;
    const std::function<void()> operations[] = {
        [&] { q.isAtEnd(); },           [&] { q.nextRow(); },
        [&] { q.columnCount(); },       [&] { q.columnType(0); },
        [&] { q.isColumnNull(0); },     [&] { q.columnText(0); },
        [&] { q.columnBlob(0, length); }, [&] { q.columnDoubleOr(0, 0.0); },
        [&] { q.columnInt64Or(0, 0); }, [&] { q.columnIntOr(0, 0); },
        [&] { q.columnTextOr(0, ""); },
    };
    for (const auto& operation : operations)
        expectSqlError(operation, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    // Finalising is the exception: on an empty cursor it does nothing, so it may be called again
    // or on a cursor that never ran.
    q.finalizeQuery();
}

TEST(CppSQLite3, EmptyStatementRefusesBindingAndExecution) {
    CppSQLite3Statement statement;
    expectSqlError([&] { statement.bindInt64(1, 1); }, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    // Binding complains about the absent statement, but execution reports the absent connection.
    // Callers that compare texts depend on this difference.
    expectSqlError([&] { statement.executeUpdate(); }, 1000, "CPPSQLITE_ERROR[1000]: Database not open");
    expectSqlError([&] { statement.executeQuery(); }, 1000, "CPPSQLITE_ERROR[1000]: Database not open");
    // Reset and finalise accept an empty statement without raising, unlike binding and execution.
    statement.resetStatement();
    statement.finalizeStatement();
}

TEST(CppSQLite3, ClosedConnectionRefusesEveryQuery) {
    CppSQLite3DB db;
    const std::function<void()> operations[] = {
        [&] { db.executeUpdate("SELECT 1"); },      [&] { db.executeQuery("SELECT 1"); },
        [&] { db.queryScalarInt("SELECT 1", 0); }, [&] { db.queryTable("SELECT 1"); },
        [&] { db.prepareStatement("SELECT 1"); },
    };
    for (const auto& operation : operations)
        expectSqlError(operation, 1000, "CPPSQLITE_ERROR[1000]: Database not open");
    // Closing a connection that was never opened raises nothing.
    db.closeDatabase();
}

TEST_F(CppSQLite3Test, ScalarIntQueryNeedsARowAndGivesTheCallersValueForNull) {
    createNumbers();
    // No row at all is an error, whereas a row whose first column is NULL yields the caller's
    // value, as the s of row 2 does below.
    expectSqlError([&] { db.queryScalarInt("SELECT x FROM t WHERE x > 5", 0); }, 1000,
                   "CPPSQLITE_ERROR[1000]: Invalid scalar query");
    EXPECT_EQ(-4, db.queryScalarInt("SELECT s FROM t WHERE x = 2", -4));
    EXPECT_EQ(2, db.queryScalarInt("SELECT MAX(x) FROM t", -4));
    // The failed scalar query left no statement behind.
    db.closeDatabase();
}

TEST_F(CppSQLite3Test, PreparationFailureRaisesTheCodeOfThePreparation) {
    expectSqlError([&] { db.prepareStatement("SELEC 1"); }, 1, "SQLITE_ERROR[1]: near \"SELEC\": syntax error");
    // Blank SQL is no syntax error to SQLite: preparation succeeds but yields no statement. The
    // wrapper then raises its own error for the null pointer.
    expectSqlError([&] { db.executeQuery("   "); }, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(CppSQLite3Test, StepErrorOfAnOwnedCursorFinalisesIt) {
    createNumbers();
    // The subtraction gives -2^63, whose absolute value does not fit in 64 bits, so SQLite raises
    // an overflow when it computes row 2. Row 1 takes the ELSE branch, which lets executeQuery
    // succeed and puts the failure into nextRow.
    CppSQLite3Query q =
        db.executeQuery("SELECT CASE WHEN x = 2 THEN abs(-9223372036854775807 - 1) ELSE x END FROM t");
    ASSERT_FALSE(q.isAtEnd());
    expectSqlError([&] { q.nextRow(); }, 1, "SQLITE_ERROR[1]: integer overflow");
    // The failed step has finalised the statement and left the cursor empty. The close below
    // depends on it, as an unfinalised statement would make it fail.
    expectSqlError([&] { q.isAtEnd(); }, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    db.closeDatabase();
}

TEST_F(CppSQLite3Test, StepErrorOfABorrowedCursorLeavesTheStatementToItsOwner) {
    createNumbers();
    CppSQLite3Statement statement =
        db.prepareStatement("SELECT CASE WHEN x = ? THEN abs(-9223372036854775807 - 1) ELSE x END FROM t");
    // Binding 2 makes the second row the one that overflows, so the cursor again starts on a good
    // row.
    statement.bindInt64(1, 2);
    {
        // The cursor only borrows the statement. Its block ends before the new binding because
        // SQLite refuses to bind to a statement that has been stepped and not yet reset.
        CppSQLite3Query q = statement.executeQuery();
        ASSERT_FALSE(q.isAtEnd());
        expectSqlError([&] { q.nextRow(); }, 1, "SQLITE_ERROR[1]: integer overflow");
    }
    // The statement survived the cursor's failure and runs again.
    statement.bindInt64(1, 99);
    // With 99 bound no row matches the CASE, so both rows come through and the count is 2.
    CppSQLite3Query q = statement.executeQuery();
    int rows = 0;
    for (; !q.isAtEnd(); q.nextRow())
        ++rows;
    EXPECT_EQ(2, rows);
}

TEST_F(CppSQLite3Test, StatementExecutionFailureResetsSoTheStatementRunsAgain) {
    db.executeUpdate("CREATE TABLE u (k INTEGER PRIMARY KEY)");
    CppSQLite3Statement insert = db.prepareStatement("INSERT INTO u VALUES (?)");
    insert.bindInt64(1, 1);
    EXPECT_EQ(1, insert.executeUpdate());
    // The value 1 is still bound from the first run, so running again inserts a duplicate key.
    expectSqlError([&] { insert.executeUpdate(); }, 19, "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: u.k");
    // This binding is accepted only because the failed execution has reset the statement;
    // otherwise SQLite would answer with a misuse error.
    insert.bindInt64(1, 2);
    EXPECT_EQ(1, insert.executeUpdate());
    // An INTEGER PRIMARY KEY column is the rowid itself, so the last rowid equals the key just
    // inserted.
    EXPECT_EQ(2, db.lastInsertRowId());
}

TEST_F(CppSQLite3Test, MovedStatementAndCursorLeaveTheSourceEmpty) {
    createNumbers();
    CppSQLite3Statement first = db.prepareStatement("SELECT x FROM t ORDER BY x");
    CppSQLite3Statement second;
    // After the move, first must behave like a default-constructed statement: using it raises the
    // null pointer error and touches nothing that second now owns.
    second = std::move(first);
    expectSqlError([&] { first.bindInt64(1, 1); }, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    // Both cursors are declared after the statement, so they are destroyed before it; a borrowed
    // cursor must not outlive its statement.
    CppSQLite3Query a = second.executeQuery();
    CppSQLite3Query b = db.executeQuery("SELECT 1");
    // The target already owns a live statement, so this covers giving up the old one as well as
    // taking over the new one. Had the old one leaked, the connection could not be closed
    // properly.
    b = std::move(a);
    expectSqlError([&] { a.isAtEnd(); }, 1000, "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    EXPECT_EQ(1, b.columnIntOr(0, -1));
}

TEST_F(CppSQLite3Test, TableHoldsTheWholeResultInSQLitesLayout) {
    createNumbers();
    CppSQLite3Table table = db.queryTable("SELECT x, s FROM t ORDER BY x");
    EXPECT_EQ(2, table.rowCount());
    EXPECT_EQ(2, table.columnCount());
    // SQLite's table format puts the column names before the data. Row 0 must be the first data
    // row, so this cell is "1" and not "x", and the names are left out of the row count.
    EXPECT_STREQ("1", table.cellText(0, 0));
    EXPECT_STREQ("one", table.cellText(0, 1));
    EXPECT_EQ(nullptr, table.cellText(1, 1));
    expectSqlError([&] { table.cellText(2, 0); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid row index requested");
    expectSqlError([&] { table.cellText(0, 2); }, 1000, "CPPSQLITE_ERROR[1000]: Invalid field index requested");
    // A query without matches is a valid table of zero rows, unlike in queryScalarInt, where a
    // missing row raises an error.
    EXPECT_EQ(0, db.queryTable("SELECT x FROM t WHERE x > 9").rowCount());
    expectSqlError([&] { db.queryTable("SELECT * FROM nothere"); }, 1, "SQLITE_ERROR[1]: no such table: nothere");
    CppSQLite3Table empty;
    // An empty table has its own text, distinct from the null pointer error of cursors and
    // statements.
    expectSqlError([&] { empty.rowCount(); }, 1000, "CPPSQLITE_ERROR[1000]: Null Results pointer");
}

TEST(CppSQLite3Exception, MessageIsCodeNameCodeAndText) {
    // A null message leaves the text after the colon empty. Codes without a known name, such as
    // 26, 28 and -1, are shown as UNKNOWN_ERROR but keep their number, so callers should test
    // errorCode and not the name.
    const struct {
        int code;
        const char* message;
        const char* text;
    } cases[] = {
        {0, nullptr, "SQLITE_OK[0]: "},
        {5, "database is locked", "SQLITE_BUSY[5]: database is locked"},
        {25, "x", "SQLITE_RANGE[25]: x"},
        {26, "x", "UNKNOWN_ERROR[26]: x"},
        {28, "x", "UNKNOWN_ERROR[28]: x"},
        {100, "x", "SQLITE_ROW[100]: x"},
        {101, "x", "SQLITE_DONE[101]: x"},
        {1000, "x", "CPPSQLITE_ERROR[1000]: x"},
        {-1, "x", "UNKNOWN_ERROR[-1]: x"},
    };
    for (const auto& c : cases) {
        // These messages are string literals or null, so the two-argument form must not release
        // them. Only the form with true, used after the loop, takes over memory allocated by
        // SQLite.
        const CppSQLite3Exception e(c.code, c.message);
        EXPECT_EQ(c.text, std::string(e.what()));
        EXPECT_EQ(c.code, e.errorCode());
        // The copy must carry the full text too, since exceptions may be copied while they are
        // thrown and caught.
        const CppSQLite3Exception copy(e);
        EXPECT_EQ(c.text, std::string(copy.what()));
    }
    // A message that SQLite allocated for the caller is released by the exception.
    const CppSQLite3Exception owned(1, sqlite3_mprintf("%s", "allocated"), true);
    EXPECT_STREQ("SQLITE_ERROR[1]: allocated", owned.what());
}

TEST_F(CppSQLite3Test, EveryConnectionWaitsUpTo60000MsForLocks) {
    // The timeout is read back from SQLite itself, which shows that opening the file has set it on
    // the connection.
    EXPECT_EQ(60000, db.queryScalarInt("PRAGMA busy_timeout", -1));
    // The table has to exist before the other connection takes its exclusive lock, as creating it
    // would otherwise have to wait as well.
    db.executeUpdate("CREATE TABLE w (x)");
    CppSQLite3DB holder;
    holder.openFile((dir / "test.sqlite").string());
    holder.executeUpdate("BEGIN EXCLUSIVE");
    // The thread uses holder by reference while this one is blocked in the INSERT. It must be
    // joined before holder goes out of scope.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.executeUpdate("COMMIT");
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(1, db.executeUpdate("INSERT INTO w VALUES (1)"));
    releaser.join();
    // The clock starts after the thread was launched, so part of its 300 ms sleep may already have
    // passed; the limit of 250 leaves room for that.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(CppSQLite3Test, LockHeldBeyondTheTimeoutFailsWithBusy) {
    db.executeUpdate("CREATE TABLE w (x)");
    CppSQLite3DB holder;
    holder.openFile((dir / "test.sqlite").string());
    holder.executeUpdate("BEGIN EXCLUSIVE");
    // The wait itself is SQLite's; shortening it keeps the test quick.
    db.executeQuery("PRAGMA busy_timeout = 50");
    expectSqlError([&] { db.executeUpdate("INSERT INTO w VALUES (1)"); }, 5, "SQLITE_BUSY[5]: database is locked");
    // An exclusive lock keeps out readers as well, so the plain SELECT fails with the same code as
    // the INSERT.
    expectSqlError([&] { db.executeQuery("SELECT * FROM w"); }, 5, "SQLITE_BUSY[5]: database is locked");
    holder.executeUpdate("COMMIT");
    // Once the lock is released the same connection can write again, so the two busy errors have
    // left nothing behind that blocks it.
    EXPECT_EQ(1, db.executeUpdate("INSERT INTO w VALUES (1)"));
}
