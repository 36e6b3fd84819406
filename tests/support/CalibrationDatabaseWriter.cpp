// Builds "calibration.sqlite" test files with SQLite itself, in the layout the
// calibration database reader reads.
#include "tests/support/CalibrationDatabaseWriter.h"

#include "sqlite/CppSQLite3.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace mivo { namespace test {

// Seventeen significant digits are enough to tell any two doubles apart, so 0.1 is written as
// 0.10000000000000001 and parses back to the same bits.
std::string sqlNumber(double value) {
    // SQLite keeps no NaN (it stores NULL), so a test cannot ask for one.
    if (std::isnan(value))
        throw std::invalid_argument("NaN cannot be stored");
    // SQL has no literal for infinity, but 9e999 exceeds the range of a double and SQLite reads it
    // as infinity.
    if (std::isinf(value))
        return value > 0 ? "9e999" : "-9e999";
    // The longest output has a sign, 17 digits, a point and an exponent such as e-308, 24
    // characters in all, so it is not truncated.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    std::string s(text);
    // Keep the value a real, also when it is integral.
    if (s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    // For example, 5 prints as "5" and leaves as "5.0", while 1e20 prints as "1e+20" and already
    // reads as a real.
    return s;
}

namespace {

// Every name brings its own leading comma: a count of 2 with " REAL" gives ", C0 REAL, C1 REAL".
// The result can therefore follow a fixed column list directly, and a count of 0 adds nothing.
std::string coefficientColumns(int count, const char* type) {
    std::string s;
    for (int i = 0; i < count; ++i)
        s += ", C" + std::to_string(i) + type;
    return s;
}

std::string optionalId(const boost::optional<int64_t>& id) { return id ? std::to_string(*id) : "NULL"; }

} // namespace

// All tables exist once the constructor returns, so the add and map methods can be called in any
// order. Those that insert without column names rely on the column order declared here.
CalibrationDatabaseWriter::CalibrationDatabaseWriter(const boost::filesystem::path& file, int coefficientCount,
                                                     const CalibrationDatabaseLayout& layout)
    : db_(new CppSQLite3DB), coefficientCount_(coefficientCount), layout_(layout) {
    db_->openFile(file.string());
    const std::string c = coefficientColumns(coefficientCount, " REAL");
    // The blank belongs to the type, so an empty keyType leaves a bare column name such as
    // "FrameId", which SQLite accepts as a column without affinity.
    const std::string key = layout.keyType.empty() ? "" : " " + layout.keyType;
    // INTEGER PRIMARY KEY makes Id an alias of the rowid, which takeIds relies on. In that layout
    // keyType still applies to the reference columns, but not to Id.
    const std::string id = layout.rowidIds ? "Id INTEGER PRIMARY KEY" : "Id" + key;
    db_->executeUpdate(("CREATE TABLE GlobalMetadata (Key TEXT, Value);"
                        "INSERT INTO GlobalMetadata VALUES ('SchemaType', 'CALIBRATION_SQLITE');"
                        "INSERT INTO GlobalMetadata VALUES ('SchemaVersionMajor', 1);"
                        "INSERT INTO GlobalMetadata VALUES ('SchemaVersionMinor', 0);"
                        "CREATE TABLE CalibrationState (" + id + ", Key TEXT, Source TEXT,"
                        " HasFrameCalibrators INTEGER, PositiveReferenceCalibratorId" + key + ","
                        " NegativeReferenceCalibratorId" + key + ");"
                        "CREATE TABLE FrameMzCalibrationMapping (CalibrationState" + key + ", FrameId" + key + ","
                        " FrameMzCalibrationId" + key + ");"
                        "CREATE TABLE TimsCalibrationMapping (CalibrationState" + key + ", FrameId" + key + ");"
                        "CREATE TABLE DigitizerConstants (CalibrationState" + key + ", DigitizerTimebase REAL,"
                        " DigitizerDelay REAL);"
                        "CREATE TABLE RefMzCalibration (" + id + ", CalibrationState" + key + ","
                        " ModelType INTEGER, T1 REAL, T2 REAL, dC1 REAL, dC2 REAL" +
                        c +
                        ");"
                        "CREATE TABLE FrameMzCalibration (" + id + ", CalibrationState" + key + ","
                        " ModelType INTEGER" +
                        c +
                        ");"
                        "CREATE TABLE TimsCalibration (" + id + ", CalibrationState" + key + ","
                        " ModelType INTEGER" +
                        c + ");")
                           .c_str());
}

// Defined here and not in the header, because unique_ptr needs the complete CppSQLite3DB to delete
// it and the header only declares that class.
CalibrationDatabaseWriter::~CalibrationDatabaseWriter() = default;

// The two texts are bound, so quotes in them cannot break the statement; the numbers are put into
// the SQL directly. The reference ids are not checked, so a test can name calibrations that do not
// exist.
int64_t CalibrationDatabaseWriter::addState(const std::string& key, const std::string& source,
                                            bool hasFrameCalibrators, boost::optional<int64_t> positiveRef,
                                            boost::optional<int64_t> negativeRef) {
    // The Id is chosen beforehand and written explicitly, so the same INSERT serves both layouts
    // and the Id to return is already known.
    const int64_t id = takeIds("CalibrationState", 1);
    CppSQLite3Statement s = db_->prepareStatement(
        "INSERT INTO CalibrationState (Id, Key, Source, HasFrameCalibrators, PositiveReferenceCalibratorId,"
        " NegativeReferenceCalibratorId) VALUES (" + std::to_string(id) + ", ?, ?, " +
        std::string(hasFrameCalibrators ? "1" : "0") + ", " + optionalId(positiveRef) + ", " +
        optionalId(negativeRef) + ")");
    s.bindText(1, key.c_str());
    s.bindText(2, source.c_str());
    s.executeUpdate();
    return id;
}

void CalibrationDatabaseWriter::addDigitizerConstants(int64_t state, double timebase, double delay) {
    execute("INSERT INTO DigitizerConstants VALUES (" + std::to_string(state) + ", " + sqlNumber(timebase) + ", " +
            sqlNumber(delay) + ")");
}

// In the rowid layout nothing is reserved: the answer changes only once the rows are inserted, so
// a caller must insert before it asks again. In the other layout the counter advances at once, but
// it does not notice rows that a test inserted through execute.
int64_t CalibrationDatabaseWriter::takeIds(const std::string& table, int64_t count) {
    int64_t first;
    if (layout_.rowidIds) {
        // Rows that a test inserted itself count as well.
        CppSQLite3Query q = db_->executeQuery("SELECT IFNULL(MAX(rowid), 0) + 1 FROM " + table);
        // MAX of an empty table is NULL, which IFNULL turns into 0, so the first Id is 1.
        first = q.columnInt64Or(0, 1);
    } else {
        // A counter, as MAX(Id) of an unindexed column would scan the table.
        int64_t& next = nextIds_.emplace(table, 1).first->second;
        first = next;
        next += count;
    }
    return first;
}

// The head and headValues lists must name the same columns in the same order. The count must be at
// least 1, because the recursive query yields its first row unconditionally.
int64_t CalibrationDatabaseWriter::insertCalibration(const std::string& table, const std::string& head,
                                                     const std::string& headValues,
                                                     const std::vector<double>& coefficients, int64_t count) {
    // Checked before takeIds, so a refused call uses up no Id.
    if (coefficients.size() > static_cast<std::size_t>(coefficientCount_))
        throw std::invalid_argument("more coefficients than columns");
    const int64_t first = takeIds(table, count);
    // The value "i" is the column of the recursive table n, which gives every generated row its
    // own Id while the other values repeat.
    std::string columns = "Id, " + head, values = "i, " + headValues;
    for (std::size_t i = 0; i < coefficients.size(); ++i) {
        columns += ", C" + std::to_string(i);
        values += ", " + sqlNumber(coefficients[i]);
    }
    // With first 5 and count 3 the query starts at 5 and continues while i < 7, which gives 5, 6
    // and 7. A count of 1 stops after the first row.
    execute("WITH RECURSIVE n(i) AS (SELECT " + std::to_string(first) + " UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(first + count - 1) + ") INSERT INTO " + table + " (" + columns + ") SELECT " + values +
            " FROM n");
    return first;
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

// With frames 3, the rows are frames 1, 2 and 3 with the same calibration Id. As above, the first
// row is unconditional, so frames must be at least 1.
void CalibrationDatabaseWriter::mapFrames(int64_t state, int64_t frames, int64_t frameCalibrationId) {
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(frames) +
            ") INSERT INTO FrameMzCalibrationMapping SELECT " + std::to_string(state) + ", i, " +
            std::to_string(frameCalibrationId) + " FROM n");
}

int64_t CalibrationDatabaseWriter::addFrameCalibrations(int64_t state, int modelType,
                                                        const std::vector<double>& coefficients, int64_t count) {
    return insertCalibration("FrameMzCalibration", "CalibrationState, ModelType",
                             std::to_string(state) + ", " + std::to_string(modelType), coefficients, count);
}

// Frame i gets calibration firstCalibrationId - 1 + i: starting at 10, frame 1 maps to 10 and
// frame 3 to 12. The Id returned by addFrameCalibrations fits here if its count covers the frames.
void CalibrationDatabaseWriter::mapFramesInOrder(int64_t state, int64_t frames, int64_t firstCalibrationId) {
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(frames) +
            ") INSERT INTO FrameMzCalibrationMapping SELECT " + std::to_string(state) + ", i, i + " +
            std::to_string(firstCalibrationId - 1) + " FROM n");
}

void CalibrationDatabaseWriter::execute(const std::string& sql) { db_->executeUpdate(sql.c_str()); }

// Destroys the connection object and leaves db_ null, so any later insert would dereference a null
// pointer. A second close does nothing.
void CalibrationDatabaseWriter::close() { db_.reset(); }

}} // namespace mivo::test
