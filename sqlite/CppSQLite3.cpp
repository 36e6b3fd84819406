// The SQL wrapper's connection, statement, cursor, table and error over the SQLite
// C interface. Connections run with primary result codes only, so every code that
// reaches CppSQLite3Exception is one of SQLite's primary codes or the layer's 1000.
#include "sqlite/CppSQLite3.h"

#include "diagnostics/ThrowHelpers.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <sqlite3.h>

#include <utility>

namespace {

// SQLite's primary codes fit in one byte, so 1000 cannot be mistaken for one of them.
const int CPPSQLITE_ERROR = 1000;
// One minute of retrying on a locked database before SQLite reports SQLITE_BUSY.
const int DEFAULT_BUSY_TIMEOUT_MS = 60000;

// Builds texts of the form "SQLITE_BUSY[5]: database is locked". A null message counts as empty,
// and if SQLite cannot allocate the formatted text the result is an empty string.
std::string buildMessage(int errorCode, const char* message, bool releaseMessage) {
    std::string text;
    if (char* formatted = sqlite3_mprintf("%s[%d]: %s", CppSQLite3Exception::errorCodeAsString(errorCode),
                                          errorCode, message ? message : "")) {
        text = formatted;
        sqlite3_free(formatted);
    }
    // The message is freed after formatting because the formatting reads it. The flag may be set
    // only for text that SQLite allocated, such as the error text of sqlite3_exec.
    if (releaseMessage && message)
        sqlite3_free(const_cast<char*>(message));
    return text;
}

// The layer's own errors and the errors whose text SQLite keeps on the connection.
[[noreturn]] void throwLayerError(const char* message) { MIVO_THROW(CppSQLite3Exception(CPPSQLITE_ERROR, message)); }

// The text belongs to the connection and later calls on it can replace it, so the exception copies
// it at once. Pass the connection on which the call failed.
[[noreturn]] void throwConnectionError(sqlite3* db, int errorCode) {
    MIVO_THROW(CppSQLite3Exception(errorCode, sqlite3_errmsg(db)));
}

} // namespace

// ---------------------------------------------------------------- CppSQLite3Exception

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const char* message, bool releaseMessage)
    : std::runtime_error(buildMessage(errorCode, message, releaseMessage)), errorCode_(errorCode) {}

CppSQLite3Exception::~CppSQLite3Exception() = default;

// Returns string literals, which the caller must not free. A code without a case here, such as the
// extended code 266, gives "UNKNOWN_ERROR"; its number still appears in the message built above.
const char* CppSQLite3Exception::errorCodeAsString(int errorCode) {
    switch (errorCode) {
    case SQLITE_OK: return "SQLITE_OK";
    case SQLITE_ERROR: return "SQLITE_ERROR";
    case SQLITE_INTERNAL: return "SQLITE_INTERNAL";
    case SQLITE_PERM: return "SQLITE_PERM";
    case SQLITE_ABORT: return "SQLITE_ABORT";
    case SQLITE_BUSY: return "SQLITE_BUSY";
    case SQLITE_LOCKED: return "SQLITE_LOCKED";
    case SQLITE_NOMEM: return "SQLITE_NOMEM";
    case SQLITE_READONLY: return "SQLITE_READONLY";
    case SQLITE_INTERRUPT: return "SQLITE_INTERRUPT";
    case SQLITE_IOERR: return "SQLITE_IOERR";
    case SQLITE_CORRUPT: return "SQLITE_CORRUPT";
    case SQLITE_NOTFOUND: return "SQLITE_NOTFOUND";
    case SQLITE_FULL: return "SQLITE_FULL";
    case SQLITE_CANTOPEN: return "SQLITE_CANTOPEN";
    case SQLITE_PROTOCOL: return "SQLITE_PROTOCOL";
    case SQLITE_EMPTY: return "SQLITE_EMPTY";
    case SQLITE_SCHEMA: return "SQLITE_SCHEMA";
    case SQLITE_TOOBIG: return "SQLITE_TOOBIG";
    case SQLITE_CONSTRAINT: return "SQLITE_CONSTRAINT";
    case SQLITE_MISMATCH: return "SQLITE_MISMATCH";
    case SQLITE_MISUSE: return "SQLITE_MISUSE";
    case SQLITE_NOLFS: return "SQLITE_NOLFS";
    case SQLITE_AUTH: return "SQLITE_AUTH";
    case SQLITE_FORMAT: return "SQLITE_FORMAT";
    case SQLITE_RANGE: return "SQLITE_RANGE";
    case SQLITE_ROW: return "SQLITE_ROW";
    case SQLITE_DONE: return "SQLITE_DONE";
    case CPPSQLITE_ERROR: return "CPPSQLITE_ERROR";
    default: return "UNKNOWN_ERROR";
    }
}

// ---------------------------------------------------------------- CppSQLite3Query

CppSQLite3Query::CppSQLite3Query()
    : db_(nullptr), stmt_(nullptr), atEnd_(true), columnCount_(0), ownsStatement_(false) {}

// The statement has already been stepped once by the caller, and atEnd carries that outcome. The
// first row is therefore readable before any call of nextRow.
CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement)
    : db_(db), stmt_(stmt), atEnd_(atEnd), columnCount_(sqlite3_column_count(stmt)),
      ownsStatement_(ownsStatement) {}

// The source gives up both the handle and the ownership, so one object at most finalises the
// statement. Reading from the source afterwards raises the null pointer error.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), atEnd_(other.atEnd_), columnCount_(other.columnCount_),
      ownsStatement_(other.ownsStatement_) {
    other.stmt_ = nullptr;
    other.ownsStatement_ = false;
}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) {
    if (this == &other)
        return *this;
    // An error from finalising the old statement is dropped: SQLite has destroyed the statement
    // regardless, and the transfer below must still happen.
    try {
        finalizeQuery();
    } catch (...) {
    }
    db_ = other.db_;
    stmt_ = other.stmt_;
    atEnd_ = other.atEnd_;
    columnCount_ = other.columnCount_;
    ownsStatement_ = other.ownsStatement_;
    other.stmt_ = nullptr;
    other.ownsStatement_ = false;
    return *this;
}

// An exception leaving a destructor would end the program, so a finalise error is swallowed. Call
// finalizeQuery directly to see it.
CppSQLite3Query::~CppSQLite3Query() {
    try {
        finalizeQuery();
    } catch (...) {
    }
}

// Raises for a default-constructed or moved-from cursor, after an owned statement was finalised,
// and after nextRow failed.
void CppSQLite3Query::checkStatement() const {
    if (!stmt_)
        throwLayerError("Null Virtual Machine pointer");
}

// Valid indices run from 0 to columnCount_ - 1, so a statement without columns refuses every
// index. SQLite itself leaves an out-of-range column undefined.
void CppSQLite3Query::checkColumn(int column) const {
    checkStatement();
    if (column < 0 || column > columnCount_ - 1)
        throwLayerError("Invalid field index requested");
}

bool CppSQLite3Query::isAtEnd() const {
    checkStatement();
    return atEnd_;
}

// Test isAtEnd before calling: stepping a finished statement again makes SQLite start it anew
// instead of staying at the end.
void CppSQLite3Query::nextRow() {
    checkStatement();
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
        atEnd_ = true;
    } else if (rc == SQLITE_ROW) {
        atEnd_ = false;
    } else {
        // A borrowed statement belongs to its CppSQLite3Statement, which finalises it;
        // finalising it here as well would free it twice. It is reset instead.
        rc = ownsStatement_ ? sqlite3_finalize(stmt_) : sqlite3_reset(stmt_);
        // The state is cleared before the throw, so the destructor does not finalise the handle a
        // second time and later reads raise an error. rc now holds the code that finalize or reset
        // repeated from the failed step.
        stmt_ = nullptr;
        ownsStatement_ = false;
        atEnd_ = true;
        throwConnectionError(db_, rc);
    }
}

int CppSQLite3Query::columnCount() const {
    checkStatement();
    return columnCount_;
}

int CppSQLite3Query::columnType(int column) const {
    checkColumn(column);
    return sqlite3_column_type(stmt_, column);
}

bool CppSQLite3Query::isColumnNull(int column) const { return columnType(column) == SQLITE_NULL; }

// Gives a null pointer for SQL NULL. The text belongs to SQLite and lasts until the next step,
// reset or finalise, or a conversion of the same column; copy it to keep it.
const char* CppSQLite3Query::columnText(int column) const {
    checkColumn(column);
    return reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
}

// The blob is fetched before its length, since fetching can convert the value and change its size.
// SQL NULL and an empty blob both give a null pointer with length 0. The bytes have the same
// limited lifetime as column text.
const unsigned char* CppSQLite3Query::columnBlob(int column, int& length) const {
    checkColumn(column);
    const unsigned char* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, column));
    length = sqlite3_column_bytes(stmt_, column);
    return bytes;
}

// NULL is tested first because SQLite would convert it to 0.0, which looks like a stored zero. The
// type must also be read before a conversion, after which SQLite no longer defines it.
// isColumnNull does the statement and index checks for the read that follows.
double CppSQLite3Query::columnDoubleOr(int column, double nullValue) const {
    return isColumnNull(column) ? nullValue : sqlite3_column_double(stmt_, column);
}

int64_t CppSQLite3Query::columnInt64Or(int column, int64_t nullValue) const {
    return isColumnNull(column) ? nullValue : static_cast<int64_t>(sqlite3_column_int64(stmt_, column));
}

// SQLite keeps the low 32 bits of a larger integer: 4294967297 reads as 1. Use columnInt64Or where
// values may exceed the int range.
int CppSQLite3Query::columnIntOr(int column, int nullValue) const {
    return isColumnNull(column) ? nullValue : sqlite3_column_int(stmt_, column);
}

// nullValue is handed back as the same pointer, so it must live as long as the result is used. An
// empty string is not NULL and is returned as it is.
const char* CppSQLite3Query::columnTextOr(int column, const char* nullValue) const {
    return isColumnNull(column) ? nullValue : reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
}

// Does nothing for a borrowed statement, which is not even reset. The handle is cleared before a
// possible throw because sqlite3_finalize destroys the statement even when it returns an error,
// which is that of the last failed step.
void CppSQLite3Query::finalizeQuery() {
    if (ownsStatement_ && stmt_) {
        const int rc = sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        if (rc != SQLITE_OK)
            throwConnectionError(db_, rc);
    }
}

// ---------------------------------------------------------------- CppSQLite3Statement

CppSQLite3Statement::CppSQLite3Statement() : db_(nullptr), stmt_(nullptr) {}

// Takes ownership of stmt. It may be null when the SQL held no statement; binding or executing
// then raises the error.
CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
}

// An error while finalising the old statement does propagate here. It is thrown before anything is
// taken over, so the source keeps its statement and the target is left without one.
CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) {
    if (this == &other)
        return *this;
    finalizeStatement();
    db_ = other.db_;
    stmt_ = other.stmt_;
    other.stmt_ = nullptr;
    return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
    try {
        finalizeStatement();
    } catch (...) {
    }
}

void CppSQLite3Statement::checkDatabase() const {
    if (!db_)
        throwLayerError("Database not open");
}

void CppSQLite3Statement::checkStatement() const {
    if (!stmt_)
        throwLayerError("Null Virtual Machine pointer");
}

// Parameter indices start at 1, unlike column indices. SQLite refuses to bind while a statement is
// part way through its rows, so call resetStatement after executeQuery before binding again. Bound
// values survive a reset.
void CppSQLite3Statement::bindDouble(int index, double value) {
    checkStatement();
    const int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK)
        MIVO_THROW(CppSQLite3Exception(rc, "Error binding double param"));
}

// The text is read up to its terminating zero, and SQLITE_TRANSIENT makes SQLite copy it, so the
// caller's buffer may go away after the call. A null pointer binds SQL NULL.
void CppSQLite3Statement::bindText(int index, const char* value) {
    checkStatement();
    const int rc = sqlite3_bind_text(stmt_, index, value, -1, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        MIVO_THROW(CppSQLite3Exception(rc, "Error binding string param"));
}

// The bytes are copied as well. A null pointer binds SQL NULL whatever the length, while a valid
// pointer with length 0 binds an empty blob.
void CppSQLite3Statement::bindBlob(int index, const unsigned char* bytes, int length) {
    checkStatement();
    // SQLite leaves a negative blob length undefined; it is refused before it gets there.
    const int rc = length < 0 ? SQLITE_MISUSE : sqlite3_bind_blob(stmt_, index, bytes, length, SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        MIVO_THROW(CppSQLite3Exception(rc, "Error binding blob param"));
}

void CppSQLite3Statement::bindInt64(int index, int64_t value) {
    checkStatement();
    const int rc = sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value));
    if (rc != SQLITE_OK)
        MIVO_THROW(CppSQLite3Exception(rc, "Error binding int64 param"));
}

void CppSQLite3Statement::bindNull(int index) {
    checkStatement();
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK)
        MIVO_THROW(CppSQLite3Exception(rc, "Error binding NULL param"));
}

// Runs the statement to completion and resets it, so it can be bound and executed again straight
// away.
int CppSQLite3Statement::executeUpdate() {
    checkDatabase();
    checkStatement();
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_DONE) {
        // Resetting returns the code of the failed step and leaves the statement ready for another
        // attempt.
        rc = sqlite3_reset(stmt_);
        throwConnectionError(db_, rc);
    }
    // The count belongs to the latest INSERT, UPDATE or DELETE on the connection. After a
    // statement of another kind, such as CREATE TABLE, it is still the count of an earlier one.
    const int changes = sqlite3_changes(db_);
    rc = sqlite3_reset(stmt_);
    if (rc != SQLITE_OK)
        throwConnectionError(db_, rc);
    return changes;
}

// Performs the first step and returns a cursor that borrows the handle. This object must outlive
// the cursor, and resetting or executing it again also moves the cursor, as both share one SQLite
// statement.
CppSQLite3Query CppSQLite3Statement::executeQuery() {
    checkDatabase();
    checkStatement();
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE)
        return CppSQLite3Query(db_, stmt_, true, false);
    if (rc == SQLITE_ROW)
        return CppSQLite3Query(db_, stmt_, false, false);
    rc = sqlite3_reset(stmt_);
    throwConnectionError(db_, rc);
}

// sqlite3_reset repeats the error of a preceding failed step, so a throw here does not mean the
// reset itself failed. Without a statement the call has no effect.
void CppSQLite3Statement::resetStatement() {
    if (!stmt_)
        return;
    const int rc = sqlite3_reset(stmt_);
    if (rc != SQLITE_OK)
        throwConnectionError(db_, rc);
}

// May be called repeatedly. The handle is cleared before the error check, so the destructor cannot
// finalise it again after a throw.
void CppSQLite3Statement::finalizeStatement() {
    if (!stmt_)
        return;
    const int rc = sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    if (rc != SQLITE_OK)
        throwConnectionError(db_, rc);
}

// ---------------------------------------------------------------- CppSQLite3Table

CppSQLite3Table::CppSQLite3Table() : columnCount_(0), rowCount_(0), results_(nullptr) {}

// Takes ownership of an array from sqlite3_get_table, which must be released with
// sqlite3_free_table. rowCount does not include the leading row of column names.
CppSQLite3Table::CppSQLite3Table(char** results, int rowCount, int columnCount)
    : columnCount_(columnCount), rowCount_(rowCount), results_(results) {}

CppSQLite3Table::CppSQLite3Table(CppSQLite3Table&& other) noexcept
    : columnCount_(other.columnCount_), rowCount_(other.rowCount_), results_(other.results_) {
    other.results_ = nullptr;
    other.rowCount_ = 0;
    other.columnCount_ = 0;
}

CppSQLite3Table& CppSQLite3Table::operator=(CppSQLite3Table&& other) noexcept {
    if (this != &other) {
        release();
        columnCount_ = other.columnCount_;
        rowCount_ = other.rowCount_;
        results_ = other.results_;
        other.results_ = nullptr;
        other.rowCount_ = 0;
        other.columnCount_ = 0;
    }
    return *this;
}

CppSQLite3Table::~CppSQLite3Table() { release(); }

// Clearing the pointer keeps a second release from freeing the array twice, and makes later reads
// raise an error.
void CppSQLite3Table::release() noexcept {
    if (results_) {
        sqlite3_free_table(results_);
        results_ = nullptr;
    }
}

void CppSQLite3Table::checkResults() const {
    if (!results_)
        throwLayerError("Null Results pointer");
}

int CppSQLite3Table::rowCount() const {
    checkResults();
    return rowCount_;
}

int CppSQLite3Table::columnCount() const {
    checkResults();
    return columnCount_;
}

// With 2 columns, row 1, column 0 is entry (1 + 1) * 2 + 0 = 4, after two names and the two cells
// of row 0. The index is computed in 64 bits so that large tables do not overflow int. A NULL cell
// gives a null pointer, and the text lives as long as the table.
const char* CppSQLite3Table::cellText(int row, int column) const {
    checkResults();
    if (column < 0 || column > columnCount_ - 1)
        throwLayerError("Invalid field index requested");
    if (row < 0 || row > rowCount_ - 1)
        throwLayerError("Invalid row index requested");
    // The column names come first, then the cells row by row.
    return results_[(static_cast<int64_t>(row) + 1) * columnCount_ + column];
}

// ---------------------------------------------------------------- CppSQLite3DB

CppSQLite3DB::CppSQLite3DB() : db_(nullptr), busyTimeoutMs_(DEFAULT_BUSY_TIMEOUT_MS) {}

// A failed close is swallowed here, so destroy statements and owned cursors before their
// connection; SQLite refuses to close while any are left.
CppSQLite3DB::~CppSQLite3DB() {
    try {
        closeDatabase();
    } catch (...) {
    }
}

void CppSQLite3DB::checkDatabase() const {
    if (!db_)
        throwLayerError("Database not open");
}

void CppSQLite3DB::openFile(const std::string& path) { open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); }

// Without the create flag a missing file is an error, whereas openFile makes a new one.
void CppSQLite3DB::openFileReadOnly(const std::string& path) { open(path, SQLITE_OPEN_READONLY); }

void CppSQLite3DB::open(const std::string& path, int flags) {
    // An object is opened once; a second open must not lose the first handle.
    closeDatabase();
    std::string absolutePath;
    try {
        // Absolute names start with "/", so SQLite never reads one as a "file:" URI
        // and ":memory:"-like names stay file names.
        absolutePath = boost::filesystem::absolute(boost::filesystem::path(path)).string();
    } catch (const boost::filesystem::filesystem_error& e) {
        // A path failure is turned into the layer's own exception type, so callers need to catch
        // one type for every failed open.
        MIVO_THROW(CppSQLite3Exception(SQLITE_CANTOPEN, e.what()));
    }
    // SQLite hands back a handle even when the open fails; it stays here and the
    // destructor closes it.
    const int rc = sqlite3_open_v2(absolutePath.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK)
        throwConnectionError(db_, rc);
    // The busy timeout is a setting of the connection, so it has to be set after each successful
    // open.
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
}

void CppSQLite3DB::closeDatabase() {
    if (!db_)
        return;
    // On failure db_ is kept, so closing can be tried again once the remaining statements are
    // finalised.
    if (sqlite3_close(db_) != SQLITE_OK)
        throwLayerError("Unable to close database");
    db_ = nullptr;
}

// Runs every statement in the text. If one fails the rest are skipped, but earlier ones keep their
// effect unless a transaction is rolled back. The result counts the rows of the last INSERT,
// UPDATE or DELETE, not the sum.
int CppSQLite3DB::executeUpdate(const char* sql) {
    checkDatabase();
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    // The message was allocated by SQLite, and the true flag passes the duty of freeing it to the
    // exception's constructor.
    if (rc != SQLITE_OK)
        MIVO_THROW(CppSQLite3Exception(rc, message, true));
    return sqlite3_changes(db_);
}

// Compiles the first statement of the text and ignores what follows it, unlike executeUpdate. The
// caller owns the result, which is null for a text without a statement.
sqlite3_stmt* CppSQLite3DB::compile(const char* sql) {
    checkDatabase();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        throwConnectionError(db_, rc);
    return stmt;
}

CppSQLite3Query CppSQLite3DB::executeQuery(const char* sql) {
    sqlite3_stmt* stmt = compile(sql);
    // A text without a statement (blank or only a comment) prepares to nothing.
    if (!stmt)
        throwLayerError("Null Virtual Machine pointer");
    int rc = sqlite3_step(stmt);
    // The returned cursor owns the statement and finalises it, as no CppSQLite3Statement exists
    // for it.
    if (rc == SQLITE_DONE)
        return CppSQLite3Query(db_, stmt, true, true);
    if (rc == SQLITE_ROW)
        return CppSQLite3Query(db_, stmt, false, true);
    // No cursor has taken the statement yet, so it is finalised here before the throw.
    rc = sqlite3_finalize(stmt);
    throwConnectionError(db_, rc);
}

// Reads the first column of the first row and ignores further rows. On an empty table, "SELECT
// max(id)" yields one NULL row and so nullValue, while "SELECT id" yields no row and raises.
int CppSQLite3DB::queryScalarInt(const char* sql, int nullValue) {
    CppSQLite3Query query = executeQuery(sql);
    if (query.isAtEnd() || query.columnCount() < 1)
        throwLayerError("Invalid scalar query");
    return query.columnIntOr(0, nullValue);
}

// Copies the whole result into memory as text, so the table stays readable with no statement left
// open. For large results a cursor from executeQuery needs less memory.
CppSQLite3Table CppSQLite3DB::queryTable(const char* sql) {
    checkDatabase();
    char** results = nullptr;
    int rows = 0;
    int columns = 0;
    char* message = nullptr;
    const int rc = sqlite3_get_table(db_, sql, &results, &rows, &columns, &message);
    if (rc != SQLITE_OK)
        MIVO_THROW(CppSQLite3Exception(rc, message, true));
    return CppSQLite3Table(results, rows, columns);
}

CppSQLite3Statement CppSQLite3DB::prepareStatement(const char* sql) {
    sqlite3_stmt* stmt = compile(sql);
    return CppSQLite3Statement(db_, stmt);
}

// Returns 0 instead of raising when no database is open; SQLite also gives 0 if the connection has
// not inserted a row yet.
int64_t CppSQLite3DB::lastInsertRowId() const {
    return db_ ? static_cast<int64_t>(sqlite3_last_insert_rowid(db_)) : 0;
}
