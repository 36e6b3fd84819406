// Reader of one m/z calibration table of "calibration.sqlite" for one calibration
// state: it counts the table's coefficient columns once and then fetches rows by Id, one
// at a time or all of the state at once into memory. Also the model types that a row's
// ModelType column names.
#pragma once

#include "io/calibration-access/IntegerKeyIndex.h"
#include "sqlite/CppSQLite3.h"

#include <boost/optional.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mivo { namespace io { namespace calibration {

enum class MzCalibrationModelType {
    Tof = 1,
    TofHpc = 2,
    Vindrel = 3,
    Ftms04 = 4,
    Ftms1356 = 5,
};

// std::invalid_argument "Unknown m / z calibration model <value>" outside 1 to 5.
MzCalibrationModelType toMzCalibrationModelType(int value);

class CalibrationRow;

// Rows of an m/z calibration table held in memory. Each cell keeps what SQLite's column
// reads gave while its row was current (NULL or not, the 64-bit integer and the double
// reading), so a held row reads as the query's row read.
class CalibrationRows {
public:
    explicit CalibrationRows(int columnCount) : columnCount_(columnCount) {}

    // Copies the first columnCount columns of the cursor's row.
    void append(const CppSQLite3Query& row);
    // The same, for the row to be found by id once sealed.
    void append(const CppSQLite3Query& row, int64_t id);
    void seal() { ids_.seal(); }

    std::size_t size() const { return nulls_.size() / static_cast<std::size_t>(columnCount_); }
    int columnCount() const { return columnCount_; }
    CalibrationRow at(std::size_t index) const;
    // Of rows with equal ids the first appended.
    boost::optional<CalibrationRow> find(int64_t id) const;

private:
    friend class CalibrationRow;
    struct Cell {
        double real;
        int64_t integer;
    };

    int columnCount_;
    std::vector<Cell> cells_;
    std::vector<unsigned char> nulls_;
    IntegerKeyIndex ids_;
};

// One held row, read like CppSQLite3Query's current row: NULL gives the default, and a
// column past the row fails with the wrapper's "Invalid field index requested".
class CalibrationRow {
public:
    CalibrationRow(const CalibrationRows& rows, std::size_t index) : rows_(&rows), index_(index) {}

    int columnCount() const { return rows_->columnCount_; }
    bool isColumnNull(int column) const;
    double columnDoubleOr(int column, double nullValue) const;
    int64_t columnInt64Or(int column, int64_t nullValue) const;
    int columnIntOr(int column, int nullValue) const;

private:
    std::size_t cell(int column) const;

    const CalibrationRows* rows_;
    std::size_t index_;
};

// A fetched row has the columns Id, ModelType, the extra columns given at construction,
// then C0, C1, ... . The connection must outlive the reader.
class CalibrationTableReader {
public:
    // extraColumns: column expressions, each followed by ", ", listed between ModelType
    // and the coefficients. Fails with "Too few columns in table <table>" when the table
    // (missing: 0 columns) has no room for one coefficient column.
    CalibrationTableReader(CppSQLite3DB& db, const std::string& table, uint64_t extraColumnCount,
                           const std::string& extraColumns, boost::optional<int> stateId);
    CalibrationTableReader(const CalibrationTableReader&) = delete;
    CalibrationTableReader& operator=(const CalibrationTableReader&) = delete;

    // Runs the row query for id into row, the cursor on the row; true when a row with a
    // non-NULL Id was found. The row stays valid until the next readRow or releaseRow.
    bool readRow(int64_t id, CppSQLite3Query& row) const;
    // Ends the current row's query so that the connection holds no read open.
    void releaseRow() const;
    // Every row of the state in one scan, each found by the ids that readRow would find
    // it by (rows that no id finds are left out). Fails as readRow's query fails.
    std::unique_ptr<CalibrationRows> readRows() const;

    std::string makeColumnList(uint64_t count) const;
    uint64_t coefficientCount() const { return coefficientCount_; }
    // The columns of a fetched row.
    int rowColumnCount() const { return rowColumnCount_; }
    // The row query up to its bound row id.
    const std::string& rowQuery() const { return rowQuery_; }

private:
    CppSQLite3DB& db_;
    boost::optional<int> stateId_;
    uint64_t coefficientCount_;
    uint64_t fixedColumnCount_;
    // The columns of a fetched row and the table, as the row query names them.
    std::string columns_;
    std::string table_;
    int rowColumnCount_;
    std::string rowQuery_;
    // Prepared once; rebound for every row.
    mutable CppSQLite3Statement rowStatement_;
    mutable bool prepared_ = false;
};

}}} // namespace mivo::io::calibration
