// The m/z calibration tables of "calibration.sqlite": column counting, the row query
// (state id and row id bound as integers) and the model types.
#include "io/calibration-access/CalibrationTableReader.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>

namespace mivo { namespace io { namespace calibration {

MzCalibrationModelType toMzCalibrationModelType(int value) {
    if (value < 1 || value > 5)
        throw std::invalid_argument("Unknown m / z calibration model " + std::to_string(value));
    return static_cast<MzCalibrationModelType>(value);
}

CalibrationTableReader::CalibrationTableReader(CppSQLite3DB& db, const std::string& table,
                                               uint64_t extraColumnCount, const std::string& extraColumns,
                                               boost::optional<int> stateId)
    : db_(db), stateId_(stateId), coefficientCount_(0), fixedColumnCount_(stateId ? 3 : 2) {
    // The table names are the reader's own constants, quoted all the same.
    const std::string quoted = "\"" + table + "\"";
    const CppSQLite3Table columns = db_.queryTable(("PRAGMA TABLE_INFO(" + quoted + ");").c_str());
    const uint64_t columnCount = static_cast<uint64_t>(columns.rowCount());
    if (columnCount <= fixedColumnCount_ + extraColumnCount)
        MIVO_THROW(std::runtime_error("Too few columns in table " + table));
    coefficientCount_ = columnCount - fixedColumnCount_ - extraColumnCount;
    rowQuery_ = "SELECT c.Id, c.ModelType, " + extraColumns + makeColumnList(coefficientCount_) + " FROM " + quoted +
                (stateId_ ? " c WHERE c.CalibrationState=?2 AND c.Id = ?1" : " c WHERE c.Id = ?1");
}

std::string CalibrationTableReader::makeColumnList(uint64_t count) const {
    std::string list;
    for (uint64_t i = 0; i < count; ++i) {
        if (i)
            list += ", ";
        list += "c.C" + std::to_string(i);
    }
    return list;
}

bool CalibrationTableReader::readRow(int64_t id, CppSQLite3Query& row) const {
    // A row still held from before is given up first; the bound state id stays.
    row = CppSQLite3Query();
    // Prepared on first use: a table whose columns do not match fails at its first row
    // query, as a database error of that lookup.
    if (!prepared_) {
        rowStatement_ = db_.prepareStatement(rowQuery_);
        if (stateId_)
            rowStatement_.bindInt64(2, *stateId_);
        prepared_ = true;
    }
    rowStatement_.resetStatement();
    rowStatement_.bindInt64(1, id);
    row = rowStatement_.executeQuery();
    return !row.isAtEnd() && !row.isColumnNull(0);
}

void CalibrationTableReader::releaseRow() const { rowStatement_.resetStatement(); }

}}} // namespace mivo::io::calibration
