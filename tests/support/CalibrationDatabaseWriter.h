// Test-side writer of "calibration.sqlite" files: the tables and columns the calibration
// database reader expects, filled row by row; raw SQL can damage them afterwards.
// Its reading twin is io/calibration-access/CalibrationReaderSqliteImpl.cpp.
#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CppSQLite3DB;

namespace mivo { namespace test {

// How the writer declares the key columns: the states' and calibrations' Id, every
// CalibrationState reference, FrameId and FrameMzCalibrationId.
struct CalibrationDatabaseLayout {
    // Their declared type; "" declares none, so values keep the storage class they are
    // written in (a text or real key stays text or real).
    std::string keyType = "INTEGER";
    // Id of CalibrationState and of the m/z calibration tables as the rowid (INTEGER
    // PRIMARY KEY); false: a plain column that the writer fills, and no table has an
    // index of any kind.
    bool rowidIds = true;
};

class CalibrationDatabaseWriter {
public:
    // Creates the file with every table, coefficientCount columns C0.. in each m/z
    // calibration table, and the metadata of schema "CALIBRATION_SQLITE" 1.0.
    explicit CalibrationDatabaseWriter(const boost::filesystem::path& file, int coefficientCount = 5,
                                       const CalibrationDatabaseLayout& layout = CalibrationDatabaseLayout());
    ~CalibrationDatabaseWriter();
    CalibrationDatabaseWriter(const CalibrationDatabaseWriter&) = delete;
    CalibrationDatabaseWriter& operator=(const CalibrationDatabaseWriter&) = delete;

    // Returns the new state's Id.
    int64_t addState(const std::string& key, const std::string& source, bool hasFrameCalibrators,
                     boost::optional<int64_t> positiveRef = boost::none,
                     boost::optional<int64_t> negativeRef = boost::none);
    void addDigitizerConstants(int64_t state, double timebase, double delay);
    // Coefficients fill C0, C1, ... in order; the rest stay NULL. Return the row's Id.
    int64_t addRefCalibration(int64_t state, int modelType, double t1, double t2, double dC1, double dC2,
                              const std::vector<double>& coefficients);
    int64_t addFrameCalibration(int64_t state, int modelType, const std::vector<double>& coefficients);
    void mapFrame(int64_t state, int64_t frameId, int64_t frameCalibrationId);
    // A state with frame calibrators whose frames 1..frames all map to one row.
    void mapFrames(int64_t state, int64_t frames, int64_t frameCalibrationId);
    // count rows of the same calibration with consecutive Ids, in one statement; returns the first Id.
    int64_t addFrameCalibrations(int64_t state, int modelType, const std::vector<double>& coefficients,
                                 int64_t count);
    // Frames 1..frames to the rows firstCalibrationId, firstCalibrationId + 1, ... .
    void mapFramesInOrder(int64_t state, int64_t frames, int64_t firstCalibrationId);

    // Any statements, for files the reader must refuse.
    void execute(const std::string& sql);
    // Closes the file; the writer is unusable afterwards.
    void close();

private:
    int64_t insertCalibration(const std::string& table, const std::string& head, const std::string& headValues,
                              const std::vector<double>& coefficients, int64_t count = 1);
    // The Id the next count rows of a table start at.
    int64_t takeIds(const std::string& table, int64_t count);

    std::unique_ptr<CppSQLite3DB> db_;
    int coefficientCount_;
    CalibrationDatabaseLayout layout_;
    std::map<std::string, int64_t> nextIds_;
};

// A double as SQL literal text that reads back as the same double.
std::string sqlNumber(double value);

}} // namespace mivo::test
