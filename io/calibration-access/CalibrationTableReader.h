// Reader of one m/z calibration table of "calibration.sqlite" for one calibration
// state: it counts the table's coefficient columns once and then fetches rows by Id.
// Also the model types that a row's ModelType column names.
#pragma once

#include "sqlite/CppSQLite3.h"

#include <boost/optional.hpp>

#include <cstdint>
#include <string>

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

    std::string makeColumnList(uint64_t count) const;
    uint64_t coefficientCount() const { return coefficientCount_; }
    // The row query up to its bound row id.
    const std::string& rowQuery() const { return rowQuery_; }

private:
    CppSQLite3DB& db_;
    boost::optional<int> stateId_;
    uint64_t coefficientCount_;
    uint64_t fixedColumnCount_;
    std::string rowQuery_;
    // Prepared once; rebound for every row.
    mutable CppSQLite3Statement rowStatement_;
    mutable bool prepared_ = false;
};

}}} // namespace mivo::io::calibration
