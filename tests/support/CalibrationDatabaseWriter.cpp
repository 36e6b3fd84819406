// Builds "calibration.sqlite" test files with SQLite itself, in the layout the
// calibration database reader reads.
#include "tests/support/CalibrationDatabaseWriter.h"

#include "sqlite/CppSQLite3.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace mivo { namespace test {

std::string sqlNumber(double value) {
    // SQLite keeps no NaN (it stores NULL), so a test cannot ask for one.
    if (std::isnan(value))
        throw std::invalid_argument("NaN cannot be stored");
    if (std::isinf(value))
        return value > 0 ? "9e999" : "-9e999";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    std::string s(text);
    // Keep the value a real, also when it is integral.
    if (s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    return s;
}

namespace {

std::string coefficientColumns(int count, const char* type) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += ", C" + std::to_string(i) + type;
    return s;
}

std::string optionalId(const boost::optional<int64_t>& id) { return id ? std::to_string(*id) : "NULL"; }

} // namespace

CalibrationDatabaseWriter::CalibrationDatabaseWriter(const boost::filesystem::path& file, int coefficientCount)
    : db_(new CppSQLite3DB), coefficientCount_(coefficientCount) {
    db_->openFile(file.string());
    const std::string c = coefficientColumns(coefficientCount, " REAL");
    db_->executeUpdate(("CREATE TABLE GlobalMetadata (Key TEXT, Value);"
                        "INSERT INTO GlobalMetadata VALUES ('SchemaType', 'CALIBRATION_SQLITE');"
                        "INSERT INTO GlobalMetadata VALUES ('SchemaVersionMajor', 1);"
                        "INSERT INTO GlobalMetadata VALUES ('SchemaVersionMinor', 0);"
                        "CREATE TABLE CalibrationState (Id INTEGER PRIMARY KEY, Key TEXT, Source TEXT,"
                        " HasFrameCalibrators INTEGER, PositiveReferenceCalibratorId INTEGER,"
                        " NegativeReferenceCalibratorId INTEGER);"
                        "CREATE TABLE FrameMzCalibrationMapping (CalibrationState INTEGER, FrameId INTEGER,"
                        " FrameMzCalibrationId INTEGER);"
                        "CREATE TABLE TimsCalibrationMapping (CalibrationState INTEGER, FrameId INTEGER);"
                        "CREATE TABLE DigitizerConstants (CalibrationState INTEGER, DigitizerTimebase REAL,"
                        " DigitizerDelay REAL);"
                        "CREATE TABLE RefMzCalibration (Id INTEGER PRIMARY KEY, CalibrationState INTEGER,"
                        " ModelType INTEGER, T1 REAL, T2 REAL, dC1 REAL, dC2 REAL" +
                        c +
                        ");"
                        "CREATE TABLE FrameMzCalibration (Id INTEGER PRIMARY KEY, CalibrationState INTEGER,"
                        " ModelType INTEGER" +
                        c +
                        ");"
                        "CREATE TABLE TimsCalibration (Id INTEGER PRIMARY KEY, CalibrationState INTEGER,"
                        " ModelType INTEGER" +
                        c + ");")
                           .c_str());
}

CalibrationDatabaseWriter::~CalibrationDatabaseWriter() = default;

int64_t CalibrationDatabaseWriter::addState(const std::string& key, const std::string& source,
                                            bool hasFrameCalibrators, boost::optional<int64_t> positiveRef,
                                            boost::optional<int64_t> negativeRef) {
    CppSQLite3Statement s = db_->prepareStatement(
        "INSERT INTO CalibrationState (Key, Source, HasFrameCalibrators, PositiveReferenceCalibratorId,"
        " NegativeReferenceCalibratorId) VALUES (?, ?, " +
        std::string(hasFrameCalibrators ? "1" : "0") + ", " + optionalId(positiveRef) + ", " +
        optionalId(negativeRef) + ")");
    s.bindText(1, key.c_str());
    s.bindText(2, source.c_str());
    s.executeUpdate();
    return db_->lastInsertRowId();
}

void CalibrationDatabaseWriter::addDigitizerConstants(int64_t state, double timebase, double delay) {
    execute("INSERT INTO DigitizerConstants VALUES (" + std::to_string(state) + ", " + sqlNumber(timebase) + ", " +
            sqlNumber(delay) + ")");
}

int64_t CalibrationDatabaseWriter::insertCalibration(const std::string& table, const std::string& head,
                                                     const std::string& headValues,
                                                     const std::vector<double>& coefficients) {
    if (coefficients.size() > static_cast<std::size_t>(coefficientCount_))
        throw std::invalid_argument("more coefficients than columns");
    std::string columns = head, values = headValues;
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        columns += ", C" + std::to_string(i);
        values += ", " + sqlNumber(coefficients[i]);
    }
    execute("INSERT INTO " + table + " (" + columns + ") VALUES (" + values + ")");
    return db_->lastInsertRowId();
}

int64_t CalibrationDatabaseWriter::addRefCalibration(int64_t state, int modelType, double t1, double t2, double dC1,
                                                     double dC2, const std::vector<double>& coefficients) {
    return insertCalibration("RefMzCalibration", "CalibrationState, ModelType, T1, T2, dC1, dC2",
                             std::to_string(state) + ", " + std::to_string(modelType) + ", " + sqlNumber(t1) + ", " +
                                 sqlNumber(t2) + ", " + sqlNumber(dC1) + ", " + sqlNumber(dC2),
                             coefficients);
}

int64_t CalibrationDatabaseWriter::addFrameCalibration(int64_t state, int modelType,
                                                       const std::vector<double>& coefficients) {
    return insertCalibration("FrameMzCalibration", "CalibrationState, ModelType",
                             std::to_string(state) + ", " + std::to_string(modelType), coefficients);
}

void CalibrationDatabaseWriter::mapFrame(int64_t state, int64_t frameId, int64_t frameCalibrationId) {
    execute("INSERT INTO FrameMzCalibrationMapping VALUES (" + std::to_string(state) + ", " +
            std::to_string(frameId) + ", " + std::to_string(frameCalibrationId) + ")");
}

void CalibrationDatabaseWriter::mapFrames(int64_t state, int64_t frames, int64_t frameCalibrationId) {
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(frames) +
            ") INSERT INTO FrameMzCalibrationMapping SELECT " + std::to_string(state) + ", i, " +
            std::to_string(frameCalibrationId) + " FROM n");
}

void CalibrationDatabaseWriter::execute(const std::string& sql) { db_->executeUpdate(sql.c_str()); }

void CalibrationDatabaseWriter::close() { db_.reset(); }

}} // namespace mivo::test
