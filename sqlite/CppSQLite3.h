// The thin object layer over the SQLite C library through which the cache and the
// calibration database are read and written: it owns the SQLite handles, releases
// them in destructors and turns SQLite result codes into CppSQLite3Exception.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// An SQLite result code with the message "<code name>[<code>]: <message>".
// Code 1000 marks errors that this layer detects itself.
class CppSQLite3Exception : public std::runtime_error {
public:
    // releaseMessage: the message was allocated by SQLite for the caller and is
    // released here once the text has been built.
    CppSQLite3Exception(int errorCode, const char* message, bool releaseMessage = false);
    CppSQLite3Exception(const CppSQLite3Exception&) = default;
    CppSQLite3Exception& operator=(const CppSQLite3Exception&) = default;
    virtual ~CppSQLite3Exception();

    int errorCode() const { return errorCode_; }

    // "SQLITE_ERROR" for 1 and so on; "UNKNOWN_ERROR" for codes without a name.
    static const char* errorCodeAsString(int errorCode);

private:
    int errorCode_;
};

// A forward cursor over the rows of one statement. Columns are numbered from 0.
// Moving hands the statement over; the source is left empty.
class CppSQLite3Query {
public:
    CppSQLite3Query();
    CppSQLite3Query(sqlite3* db, sqlite3_stmt* stmt, bool atEnd, bool ownsStatement);
    CppSQLite3Query(CppSQLite3Query&& other) noexcept;
    CppSQLite3Query& operator=(CppSQLite3Query&& other);
    CppSQLite3Query(const CppSQLite3Query&) = delete;
    CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
    virtual ~CppSQLite3Query();

    bool isAtEnd() const;
    void nextRow();
    int columnCount() const;

    // SQLite's type code: 1 integer, 2 floating point, 3 text, 4 blob, 5 NULL.
    int columnType(int column) const;
    bool isColumnNull(int column) const;
    // Null for NULL; valid until the next step.
    const char* columnText(int column) const;
    const unsigned char* columnBlob(int column, int& length) const;
    double columnDoubleOr(int column, double nullValue) const;
    int64_t columnInt64Or(int column, int64_t nullValue) const;
    int columnIntOr(int column, int nullValue) const;
    const char* columnTextOr(int column, const char* nullValue) const;

    // Finalises the statement when this cursor owns it; a borrowed one is left alone.
    void finalizeQuery();

private:
    void checkStatement() const;
    void checkColumn(int column) const;

    sqlite3* db_;
    sqlite3_stmt* stmt_;
    bool atEnd_;
    int columnCount_;
    bool ownsStatement_;
};

// A prepared statement that is bound, executed (ending in a reset) and bound again.
// Parameters are numbered from 1; SQLite copies every bound value at once.
class CppSQLite3Statement {
public:
    CppSQLite3Statement();
    CppSQLite3Statement(sqlite3* db, sqlite3_stmt* stmt);
    CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
    // Finalises this statement first (a failure propagates), then takes the other's.
    CppSQLite3Statement& operator=(CppSQLite3Statement&& other);
    CppSQLite3Statement(const CppSQLite3Statement&) = delete;
    CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
    virtual ~CppSQLite3Statement();

    void bindDouble(int index, double value);
    void bindText(int index, const char* value);
    void bindBlob(int index, const unsigned char* bytes, int length);
    void bindInt64(int index, int64_t value);
    void bindNull(int index);

    // Steps once, resets, and returns the connection's change count.
    int executeUpdate();
    // A cursor that steps this statement without owning it.
    CppSQLite3Query executeQuery();

    void resetStatement();
    void finalizeStatement();

private:
    void checkDatabase() const;
    void checkStatement() const;

    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// A whole result held in memory in SQLite's table form.
class CppSQLite3Table {
public:
    CppSQLite3Table();
    CppSQLite3Table(char** results, int rowCount, int columnCount);
    CppSQLite3Table(CppSQLite3Table&& other) noexcept;
    CppSQLite3Table& operator=(CppSQLite3Table&& other) noexcept;
    CppSQLite3Table(const CppSQLite3Table&) = delete;
    CppSQLite3Table& operator=(const CppSQLite3Table&) = delete;
    virtual ~CppSQLite3Table();

    int rowCount() const;
    int columnCount() const;
    // The cell text of a row (from 0) and column; null for a NULL cell.
    const char* cellText(int row, int column) const;

private:
    void checkResults() const;
    void release() noexcept;

    int columnCount_;
    int rowCount_;
    char** results_;
};

// One connection. Every connection waits up to 60000 ms for locks held by others.
class CppSQLite3DB {
public:
    CppSQLite3DB();
    CppSQLite3DB(const CppSQLite3DB&) = delete;
    CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
    virtual ~CppSQLite3DB();

    // Opens (and creates when missing) the database file named by a UTF-8 path.
    // The path is made absolute first, so a relative name is always a file name
    // and never read as an SQLite URI.
    void openFile(const std::string& path);
    // Opens an existing database file for reading only: a missing file is an error
    // (SQLITE_CANTOPEN), never created, and the connection writes nothing beside it.
    void openFileReadOnly(const std::string& path);
    // Refuses with code 1000 while statements of the connection are unfinalised;
    // the connection then stays open and usable.
    void closeDatabase();

    // Runs every statement of the text; returns the change count of the last.
    int executeUpdate(const char* sql);
    // Prepares the first statement of the text and steps once; the cursor owns it.
    CppSQLite3Query executeQuery(const char* sql);
    CppSQLite3Query executeQuery(const std::string& sql) { return executeQuery(sql.c_str()); }
    int queryScalarInt(const char* sql, int nullValue);
    CppSQLite3Table queryTable(const char* sql);
    CppSQLite3Statement prepareStatement(const char* sql);
    CppSQLite3Statement prepareStatement(const std::string& sql) { return prepareStatement(sql.c_str()); }
    int64_t lastInsertRowId() const;

private:
    void checkDatabase() const;
    void open(const std::string& path, int flags);
    sqlite3_stmt* compile(const char* sql);

    sqlite3* db_;
    int busyTimeoutMs_;
};
