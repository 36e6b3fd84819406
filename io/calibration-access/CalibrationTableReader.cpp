// The m/z calibration tables of "calibration.sqlite": column counting, the row query
// (state id and row id bound as integers), the rows of a state held in memory and the
// model types.
#include "io/calibration-access/CalibrationTableReader.h"

#include "diagnostics/ThrowHelpers.h"

#include <stdexcept>

namespace mivo { namespace io { namespace calibration {

namespace {

// The code of the errors that the database wrapper detects itself.
const int WRAPPER_ERROR_CODE = 1000;

} // namespace

MzCalibrationModelType toMzCalibrationModelType(int value) {
    if (value < 1 || value > 5)
        throw std::invalid_argument("Unknown m / z calibration model " + std::to_string(value));
    return static_cast<MzCalibrationModelType>(value);
}

CalibrationTableReader::CalibrationTableReader(CppSQLite3DB& db, const std::string& table,
                                               uint64_t extraColumnCount, const std::string& extraColumns,
                                               boost::optional<int> stateId)
    : db_(db), stateId_(stateId), coefficientCount_(0), fixedColumnCount_(stateId ? 3 : 2), rowColumnCount_(0) {
    // The table names are the reader's own constants, quoted all the same.
    const std::string quoted = "\"" + table + "\"";
    const CppSQLite3Table columns = db_.queryTable(("PRAGMA TABLE_INFO(" + quoted + ");").c_str());
    const uint64_t columnCount = static_cast<uint64_t>(columns.rowCount());
    if (columnCount <= fixedColumnCount_ + extraColumnCount)
        MIVO_THROW(std::runtime_error("Too few columns in table " + table));
    coefficientCount_ = columnCount - fixedColumnCount_ - extraColumnCount;
    // The column count of the table is an int (the rows of its PRAGMA), so the row's is too.
    rowColumnCount_ = static_cast<int>(2 + extraColumnCount + coefficientCount_);
    columns_ = "c.Id, c.ModelType, " + extraColumns + makeColumnList(coefficientCount_);
    table_ = quoted;
    rowQuery_ = "SELECT " + columns_ + " FROM " + quoted +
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

std::unique_ptr<CalibrationRows> CalibrationTableReader::readRows() const {
    // The row's columns come first, so that a column the table lacks is named as the row
    // query names it; the id key follows them.
    CppSQLite3Statement statement = db_.prepareStatement("SELECT " + columns_ + ", " + integerKeyExpression("c.Id") +
                                                         " FROM " + table_ +
                                                         (stateId_ ? " c WHERE c.CalibrationState=?1" : " c"));
    if (stateId_)
        statement.bindInt64(1, *stateId_);
    std::unique_ptr<CalibrationRows> rows(new CalibrationRows(rowColumnCount_));
    for (CppSQLite3Query row = statement.executeQuery(); !row.isAtEnd(); row.nextRow())
        if (!row.isColumnNull(rowColumnCount_))
            rows->append(row, row.columnInt64Or(rowColumnCount_, 0));
    rows->seal();
    return rows;
}

void CalibrationRows::append(const CppSQLite3Query& row) {
    for (int c = 0; c < columnCount_; ++c) {
        const bool null = row.isColumnNull(c);
        nulls_.push_back(null ? 1 : 0);
        cells_.push_back(null ? Cell{0.0, 0} : Cell{row.columnDoubleOr(c, 0.0), row.columnInt64Or(c, 0)});
    }
}

void CalibrationRows::append(const CppSQLite3Query& row, int64_t id) {
    ids_.add(id, static_cast<int64_t>(size()));
    append(row);
}

CalibrationRow CalibrationRows::at(std::size_t index) const { return CalibrationRow(*this, index); }

boost::optional<CalibrationRow> CalibrationRows::find(int64_t id) const {
    const int64_t* index = ids_.find(id);
    if (!index)
        return boost::none;
    return at(static_cast<std::size_t>(*index));
}

std::size_t CalibrationRow::cell(int column) const {
    if (column < 0 || column >= rows_->columnCount_)
        MIVO_THROW(CppSQLite3Exception(WRAPPER_ERROR_CODE, "Invalid field index requested"));
    return index_ * static_cast<std::size_t>(rows_->columnCount_) + static_cast<std::size_t>(column);
}

bool CalibrationRow::isColumnNull(int column) const { return rows_->nulls_[cell(column)] != 0; }

double CalibrationRow::columnDoubleOr(int column, double nullValue) const {
    const std::size_t i = cell(column);
    return rows_->nulls_[i] ? nullValue : rows_->cells_[i].real;
}

int64_t CalibrationRow::columnInt64Or(int column, int64_t nullValue) const {
    const std::size_t i = cell(column);
    return rows_->nulls_[i] ? nullValue : rows_->cells_[i].integer;
}

int CalibrationRow::columnIntOr(int column, int nullValue) const {
    // SQLite's own int reading is the 64-bit one cut to int.
    const std::size_t i = cell(column);
    return rows_->nulls_[i] ? nullValue : static_cast<int>(rows_->cells_[i].integer);
}

}}} // namespace mivo::io::calibration
