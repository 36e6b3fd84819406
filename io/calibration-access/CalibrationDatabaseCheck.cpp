// The check of a "calibration.sqlite" before the reader queries it, on a guarded
// connection of its own: SQLite's integrity check, then the definitions of the tables
// the reader reads. Every value reaches SQL as a bound parameter.
#include "io/calibration-access/CalibrationDatabaseCheck.h"

#include "diagnostics/ThrowHelpers.h"
#include "sqlite/CppSQLite3.h"

#include <boost/filesystem/operations.hpp>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace mivo { namespace io { namespace calibration {

namespace {

// Virtual machine steps per call of the progress handler.
const int STEPS_PER_CALL = 1000;
// The work the check may spend: a fixed allowance and some per byte of the file. A file
// whose damaged pages refer to each other many times would need far more.
const uint64_t STEPS_FIXED = 10000000;
const uint64_t STEPS_PER_BYTE = 100;
// No value of a calibration database comes near this; computed ones may try.
const int LARGEST_VALUE = 1 << 20;

const char* const TABLES[] = {"GlobalMetadata",         "CalibrationState",   "FrameMzCalibrationMapping",
                              "TimsCalibrationMapping", "DigitizerConstants", "RefMzCalibration",
                              "FrameMzCalibration",     "TimsCalibration"};

// A constant default as SQLite reports it: a number, text (also in double quotes, which
// SQLite reads as text there), blob, NULL, TRUE, FALSE or a current date or time, in
// parentheses or not. Scanned by hand: the text is the file's, of any length.
bool isConstantDefault(std::string v) {
    const auto trim = [&v] {
        const std::size_t first = v.find_first_not_of(" \t\r\n");
        v = first == std::string::npos ? std::string() : v.substr(first, v.find_last_not_of(" \t\r\n") - first + 1);
    };
    trim();
    while (v.size() >= 2 && v.front() == '(' && v.back() == ')') {
        v = v.substr(1, v.size() - 2);
        trim();
    }
    if (v.empty())
        return false;
    std::string upper(v);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* word : {"NULL", "TRUE", "FALSE", "CURRENT_TIME", "CURRENT_DATE", "CURRENT_TIMESTAMP"})
        if (upper == word)
            return true;
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    if (v[0] == '\'' || v[0] == '"') {
        // A doubled quote stands for itself; the first single one must end the text.
        std::size_t i = 1;
        while (i < v.size() && !(v[i] == v[0] && (i + 1 == v.size() || v[i + 1] != v[0])))
            i += v[i] == v[0] ? 2 : 1;
        return i + 1 == v.size();
    }
    if (v.size() >= 3 && (v[0] == 'x' || v[0] == 'X') && v[1] == '\'' && v.back() == '\'')
        return std::all_of(v.begin() + 2, v.end() - 1, isHex) && v.size() % 2 == 1;
    std::size_t i = v[0] == '+' || v[0] == '-' ? 1 : 0;
    if (v.size() > i + 2 && v[i] == '0' && (v[i + 1] == 'x' || v[i + 1] == 'X'))
        return std::all_of(v.begin() + static_cast<std::ptrdiff_t>(i + 2), v.end(), isHex);
    std::size_t digits = 0;
    for (; i < v.size() && isDigit(v[i]); ++i)
        ++digits;
    if (i < v.size() && v[i] == '.')
        for (++i; i < v.size() && isDigit(v[i]); ++i)
            ++digits;
    if (digits == 0)
        return false;
    if (i < v.size() && (v[i] == 'e' || v[i] == 'E')) {
        ++i;
        if (i < v.size() && (v[i] == '+' || v[i] == '-'))
            ++i;
        if (i == v.size())
            return false;
        for (; i < v.size() && isDigit(v[i]); ++i) {
        }
    }
    return i == v.size();
}

// Whether a schema entry's text defines an ordinary table.
bool isPlainTableDefinition(const std::string& sql) {
    std::istringstream words(sql);
    std::string create, table;
    words >> create >> table;
    const auto same = [](const std::string& a, const char* b) {
        return a.size() == std::strlen(b) &&
               std::equal(a.begin(), a.end(), b, [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) == y; });
    };
    return same(create, "CREATE") && same(table, "TABLE");
}

class GuardedConnection {
public:
    explicit GuardedConnection(const boost::filesystem::path& file) {
        boost::system::error_code ec;
        uint64_t size = boost::filesystem::file_size(file, ec);
        if (ec)
            size = 0;
        callsLeft_ = (STEPS_FIXED + STEPS_PER_BYTE * size) / STEPS_PER_CALL;
        // Absolute names start with "/", so SQLite never reads one as a "file:" URI.
        const std::string name = boost::filesystem::absolute(file).string();
        const int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK) {
            // SQLite hands back a handle even when the open fails.
            const CppSQLite3Exception error(rc, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            sqlite3_close_v2(db_);
            MIVO_THROW(error);
        }
        // A writer's lock is waited for as long as the reader's own connection waits.
        sqlite3_busy_timeout(db_, 15000);
        sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, LARGEST_VALUE);
        sqlite3_limit(db_, SQLITE_LIMIT_SQL_LENGTH, LARGEST_VALUE);
        sqlite3_limit(db_, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        for (int option : {SQLITE_DBCONFIG_TRUSTED_SCHEMA, SQLITE_DBCONFIG_ENABLE_VIEW, SQLITE_DBCONFIG_ENABLE_TRIGGER})
            sqlite3_db_config(db_, option, 0, nullptr);
        sqlite3_progress_handler(db_, STEPS_PER_CALL, &GuardedConnection::progress, this);
    }
    ~GuardedConnection() { sqlite3_close_v2(db_); }
    GuardedConnection(const GuardedConnection&) = delete;
    GuardedConnection& operator=(const GuardedConnection&) = delete;

    // Runs sql with the text parameters bound and hands every row to each.
    template <class Each>
    void query(const std::string& sql, std::initializer_list<const char*> parameters, Each each) {
        sqlite3_stmt* raw = nullptr;
        const int prepared = sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr);
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, &sqlite3_finalize);
        if (prepared != SQLITE_OK)
            fail(prepared);
        int index = 1;
        for (const char* p : parameters)
            sqlite3_bind_text(raw, index++, p, -1, SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
            each(raw);
        if (rc != SQLITE_DONE)
            fail(rc);
    }

private:
    static int progress(void* self) {
        GuardedConnection& c = *static_cast<GuardedConnection*>(self);
        if (c.callsLeft_ == 0) {
            c.exhausted_ = true;
            return 1;
        }
        --c.callsLeft_;
        return 0;
    }

    [[noreturn]] void fail(int rc) const {
        if (exhausted_)
            MIVO_THROW(std::runtime_error("Calibration database needs more work to read than its size allows"));
        MIVO_THROW(CppSQLite3Exception(rc, sqlite3_errmsg(db_)));
    }

    sqlite3* db_ = nullptr;
    uint64_t callsLeft_ = 0;
    bool exhausted_ = false;
};

std::string textOf(sqlite3_stmt* row, int column) {
    const unsigned char* text = sqlite3_column_text(row, column);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

} // namespace

void checkCalibrationDatabase(const boost::filesystem::path& file) {
    GuardedConnection db(file);
    // Check constraints are the writer's business; evaluating them here would run the
    // file's expressions.
    db.query("PRAGMA ignore_check_constraints=ON", {}, [](sqlite3_stmt*) {});
    std::string damage;
    db.query("PRAGMA quick_check(1)", {}, [&](sqlite3_stmt* row) { damage = textOf(row, 0); });
    if (damage != "ok")
        MIVO_THROW(std::runtime_error("Calibration database is damaged: " + damage));

    for (const char* table : TABLES) {
        db.query("SELECT type, sql FROM sqlite_master WHERE name=?1 COLLATE NOCASE", {table},
                 [&](sqlite3_stmt* row) {
                     const std::string type = textOf(row, 0), sql = textOf(row, 1);
                     if (type != "table" || !isPlainTableDefinition(sql))
                         MIVO_THROW(std::runtime_error(std::string("Calibration database table ") + table +
                                                       " is not a plain table"));
                 });
        // hidden 2 marks a column computed when read.
        db.query("SELECT name, hidden, dflt_value FROM pragma_table_xinfo(?1)", {table}, [&](sqlite3_stmt* row) {
            const std::string column = textOf(row, 0);
            if (sqlite3_column_int(row, 1) == 2)
                MIVO_THROW(std::runtime_error(std::string("Calibration database table ") + table + " computes column " +
                                              column + " when read"));
            if (sqlite3_column_type(row, 2) != SQLITE_NULL && !isConstantDefault(textOf(row, 2)))
                MIVO_THROW(std::runtime_error(std::string("Calibration database table ") + table +
                                              " has a default of column " + column + " that is not a constant"));
        });
    }
}

}}} // namespace mivo::io::calibration
