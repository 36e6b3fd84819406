// The single-value queries: which texts each result type accepts, the order of
// the checks and their messages, and the location the errors carry.
#include "sqlite/cppsqlite_tools.h"

#include "tests/support/TempDir.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/throw_exception.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using mivo::cppsqlite::simpleCheckedQuery;

namespace {

// Each test gets a fixture object of its own, so SetUp builds a new database for it, and tables
// that a test adds or a database that it closes do not reach the others. The tests call
// simpleCheckedQuery on db and compare either the returned value or the message that failureOf
// extracts.
class SimpleCheckedQueryTest : public ::testing::Test {
protected:
    // The tables are shaped for the checks. Spectra stays empty, so a plain SELECT yields no row
    // while MAX(Id) yields one NULL. Two has a text ahead of an integer, and TwoNull a NULL ahead
    // of one. Reordering these inserts would change which check fails first.
    void SetUp() override {
        db.openFile((dir / "q.sqlite").string());
        db.executeUpdate("CREATE TABLE Spectra (Id INTEGER PRIMARY KEY, Name TEXT);"
                         "CREATE TABLE Two (v); INSERT INTO Two VALUES ('abc'); INSERT INTO Two VALUES (2);"
                         "CREATE TABLE TwoNull (v); INSERT INTO TwoNull VALUES (NULL); INSERT INTO TwoNull VALUES (1);"
                         "CREATE TABLE Meta (Key TEXT, Value);"
                         "INSERT INTO Meta VALUES ('it''s', 7); INSERT INTO Meta VALUES ('k', 8);");
    }

    // The runtime_error text of f, which must not be a CppSQLite3Exception.
    static std::string failureOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const CppSQLite3Exception& e) {
            // The prefix keeps SQL errors apart from the plain messages, so a test that expects
            // one kind cannot pass on the other.
            return std::string("CppSQLite3Exception ") + e.what();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        // A call that does not throw becomes a text mismatch in the caller's EXPECT_EQ, which then
        // prints the expected message.
        return "no failure";
    }

    // Declared ahead of db because members are destroyed in reverse order: the database object
    // goes first, the directory that holds its file after it.
    mivo::test::TempDir dir;
    CppSQLite3DB db;
};

const std::string wrongType = "Query result has wrong type: ";

} // namespace

// Signs and leading zeros do not matter as long as the number is 0 or 1: "-0" is false and "001"
// is true. "2" and "-1" are numbers outside that pair; "true", " 1" and the empty text are refused
// as well.
TEST_F(SimpleCheckedQueryTest, BoolAcceptsOnlyLexicalZeroAndOne) {
    const struct {
        const char* text;
        bool accepted;
        bool value;
    } cases[] = {
        {"1", true, true},   {"0", true, false},  {"+1", true, true},   {"-0", true, false},
        {"001", true, true}, {"true", false, false}, {"2", false, false}, {"-1", false, false},
        {" 1", false, false}, {"", false, false},
    };
    // A bound text stays text in SQLite, so "+1" arrives with its sign. The expected message ends
    // in this SQL with its placeholder, not in the bound value.
    const std::string sql = "SELECT ?";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.accepted)
            EXPECT_EQ(c.value, simpleCheckedQuery<bool>(db, sql, {c.text}));
        else
            EXPECT_EQ(wrongType + sql, failureOf([&] { simpleCheckedQuery<bool>(db, sql, {c.text}); }));
    }
}

// The limits are tested on both sides. 2147483648 is one more than a 32-bit int holds, so it is
// accepted as int64_t and refused as int. The two numbers beyond int64_t are quoted because SQLite
// would read such bare literals as reals, and 1.0 shows that a real is refused even when it is
// integral.
TEST_F(SimpleCheckedQueryTest, IntegerTypesAcceptWholeDecimalTextsWithinTheirRange) {
    const struct {
        const char* sql;
        bool acceptedAsInt64;
        int64_t int64Value;
        bool acceptedAsInt;
    } cases[] = {
        {"SELECT 42", true, 42, true},
        {"SELECT '+42'", true, 42, true},
        {"SELECT -2147483648", true, -2147483648LL, true},
        {"SELECT 2147483648", true, 2147483648LL, false},
        {"SELECT 9223372036854775807", true, INT64_MAX, false},
        {"SELECT -9223372036854775807 - 1", true, INT64_MIN, false},
        {"SELECT '9223372036854775808'", false, 0, false},
        {"SELECT '-9223372036854775809'", false, 0, false},
        {"SELECT 1.0", false, 0, false},
        {"SELECT ' 5'", false, 0, false},
        {"SELECT x'00'", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        if (c.acceptedAsInt64)
            EXPECT_EQ(c.int64Value, simpleCheckedQuery<int64_t>(db, c.sql));
        else
            EXPECT_EQ(wrongType + c.sql, failureOf([&] { simpleCheckedQuery<int64_t>(db, c.sql); }));
        // int64Value serves here too, since a value accepted as int also fits int64_t.
        if (c.acceptedAsInt)
            EXPECT_EQ(c.int64Value, simpleCheckedQuery<int>(db, c.sql));
        else
            EXPECT_EQ(wrongType + c.sql, failureOf([&] { simpleCheckedQuery<int>(db, c.sql); }));
    }
}

// SQLite turns the integer 12 into text. The last case separates an empty text, which is a valid
// value, from NULL and from a result without rows.
TEST_F(SimpleCheckedQueryTest, StringIsTheTextOfTheValue) {
    EXPECT_EQ("Spectra", simpleCheckedQuery<std::string>(db, "SELECT name FROM sqlite_master WHERE name = 'Spectra'"));
    EXPECT_EQ("12", simpleCheckedQuery<std::string>(db, "SELECT 12"));
    EXPECT_EQ("", simpleCheckedQuery<std::string>(db, "SELECT ''"));
}

// The same SELECT on Two proves the order: as int64_t it fails on 'abc' before the second row
// counts, while as a string 'abc' is fine and the second row is reported. TwoNull also has two
// rows, yet NULL is reported first.
TEST_F(SimpleCheckedQueryTest, ChecksRunInOrderEmptyNullTypeSecondRow) {
    const struct {
        // The result type is a template argument and cannot be table data, so each case wraps its
        // own instance in a function.
        std::function<void(const std::string&)> run;
        const char* sql;
        const char* prefix;
    } cases[] = {
        {[&](const std::string& s) { simpleCheckedQuery<int>(db, s); }, "SELECT Id FROM Spectra",
         "Query result unexpectedly empty: "},
        {[&](const std::string& s) { simpleCheckedQuery<int64_t>(db, s); }, "SELECT MAX(Id) FROM Spectra",
         "Query result unexpectedly NULL: "},
        {[&](const std::string& s) { simpleCheckedQuery<std::string>(db, s); }, "SELECT v FROM TwoNull",
         "Query result unexpectedly NULL: "},
        {[&](const std::string& s) { simpleCheckedQuery<int64_t>(db, s); }, "SELECT v FROM Two",
         "Query result has wrong type: "},
        {[&](const std::string& s) { simpleCheckedQuery<std::string>(db, s); }, "SELECT v FROM Two",
         "Query resulted in more than one result: "},
        {[&](const std::string& s) { simpleCheckedQuery<bool>(db, s); }, "SELECT COUNT(*) FROM Two",
         "Query result has wrong type: "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.prefix + std::string(c.sql), failureOf([&] { c.run(c.sql); }));
    // COUNT(*) returns a row even for an empty table, so this is the value 0 and not an empty
    // result.
    EXPECT_FALSE(simpleCheckedQuery<bool>(db, "SELECT COUNT(*) FROM Spectra"));
    EXPECT_TRUE(simpleCheckedQuery<bool>(db, "SELECT COUNT(*) FROM Meta WHERE Key = 'k'"));
    // Every cursor was released on the way out.
    db.closeDatabase();
}

// The quote in "it's" needs no doubling when bound, and the text with OR in it is compared as one
// whole key, which no row has.
TEST_F(SimpleCheckedQueryTest, BoundTextValuesAreComparedAsValues) {
    const std::string sql = "SELECT Value FROM Meta WHERE Key = ?";
    EXPECT_EQ(7, simpleCheckedQuery<int>(db, sql, {"it's"}));
    EXPECT_EQ(8, simpleCheckedQuery<int64_t>(db, sql, {"k"}));
    EXPECT_EQ("Query result unexpectedly empty: " + sql,
              failureOf([&] { simpleCheckedQuery<int>(db, sql, {"k' OR '1'='1"}); }));
    // Values go to the placeholders in list order; each key matches one row, which makes 2.
    EXPECT_EQ(2, simpleCheckedQuery<int>(db, "SELECT COUNT(*) FROM Meta WHERE Key = ? OR Key = ?", {"k", "it's"}));
    // The statement has one placeholder, so binding the second value fails with SQLite's range
    // error before any row is read.
    EXPECT_EQ("CppSQLite3Exception SQLITE_RANGE[25]: Error binding string param",
              failureOf([&] { simpleCheckedQuery<int>(db, sql, {"k", "extra"}); }));
    db.closeDatabase();
}

// The two calls cover a query without and with bound values. In both the message is SQLite's own,
// without the query text that the checks append.
TEST_F(SimpleCheckedQueryTest, SqlErrorsPassThroughUnchanged) {
    EXPECT_EQ("CppSQLite3Exception SQLITE_ERROR[1]: no such table: Info",
              failureOf([&] { simpleCheckedQuery<int>(db, "SELECT Compressor FROM Info"); }));
    EXPECT_EQ("CppSQLite3Exception SQLITE_ERROR[1]: no such table: Info",
              failureOf([&] { simpleCheckedQuery<int>(db, "SELECT Compressor FROM Info WHERE ? = 1", {"1"}); }));
}

TEST_F(SimpleCheckedQueryTest, FailureCarriesTheInstanceAndItsSourceFile) {
    try {
        simpleCheckedQuery<bool>(db, "SELECT 2");
        FAIL() << "no throw";
    } catch (const std::runtime_error& e) {
        // boost::throw_exception throws a type derived from both the given exception and
        // boost::exception, so this cast across the two bases succeeds only if the error was
        // thrown that way.
        const boost::exception* be = dynamic_cast<const boost::exception*>(&e);
        ASSERT_NE(nullptr, be);
        const char* const* function = boost::get_error_info<boost::throw_function>(*be);
        const char* const* file = boost::get_error_info<boost::throw_file>(*be);
        // get_error_info returns null for an item that is absent, so both pointers are checked
        // before they are dereferenced below.
        ASSERT_TRUE(function && file);
        EXPECT_NE(std::string::npos, std::string(*function).find("simpleCheckedQuery"));
        // The function text has to name the template argument too, which tells one instance from
        // another.
        EXPECT_NE(std::string::npos, std::string(*function).find("bool"));
        EXPECT_NE(std::string::npos, std::string(*file).find("cppsqlite_tools"));
    }
}

TEST_F(SimpleCheckedQueryTest, BoundParametersKeepTheirType) {
    // Columns without a declared type have no affinity, so 3 is stored as an integer and is not
    // converted when compared with a text.
    db.executeUpdate("CREATE TABLE Untyped (Id, Name); INSERT INTO Untyped VALUES (3, 'three');");
    const std::string sql = "SELECT Name FROM Untyped WHERE Id = ?";
    // An integer matches a column without a declared type; its text form does not.
    EXPECT_EQ("three", simpleCheckedQuery<std::string>(db, sql, [](CppSQLite3Statement& s) { s.bindInt64(1, 3); }));
    EXPECT_EQ("Query result unexpectedly empty: " + sql, failureOf([&] { simpleCheckedQuery<std::string>(db, sql, {"3"}); }));
    EXPECT_EQ(wrongType + "SELECT ?",
              failureOf([&] { simpleCheckedQuery<int>(db, "SELECT ?", [](CppSQLite3Statement& s) {
                                  // 2 to the power of 40 fits int64_t but not int, so the value
                                  // has to be refused rather than cut down to its low bits.
                                  s.bindInt64(1, int64_t(1) << 40);
                              }); }));
    db.closeDatabase();
}
