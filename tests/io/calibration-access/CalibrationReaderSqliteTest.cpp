// The calibration database reader: which files and states it accepts (and that a
// refused one leaves no reader and a logged reason), that it only reads the file,
// and the transformator lookups per frame and per polarity with temperatures.
#include "io/calibration-access/CalibrationReaderSqlite.h"
#include "io/calibration-access/CalibrationReaderSqliteImpl.h"

#include "calibration-core/Clone.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "calibration-core/transformation/temperature_compensation.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFLinear.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"
#include "calibration-core/transformation/vindrel/CalibrationTransformatorVindrel.h"
#include "tests/io/calibration-access/TransformatorViews.h"
#include "tests/support/CalibrationDatabaseWriter.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TempDir.h"
#include "sqlite/CppSQLite3.h"

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mivo { namespace io { namespace calibration { namespace {

namespace fs = boost::filesystem;
namespace mc = mivo::calibration;
namespace mt = mivo::calibration::Transformation;
using test::CalibrationDatabaseWriter;
using test::errorTextOf;
using test::as;
using test::functionalOf;
using test::physicalOf;
using ::testing::HasSubstr;

typedef mc::ICalibrationConstantsFunctionalTemperatureCompensation TempComp;

const boost::optional<std::string> none;

// Selects a state by its key alone, with no source given, so the tests need not call
// setAnalysisInfo first.
CalibrationStateSelector byKey(const std::string& key) { return CalibrationStateSelector(key, true, none, false); }

// What create logged and whether it built a reader.
struct Creation {
    bool built;
    std::string log;
};

// Runs create while descriptors 1 and 2 are captured and returns both texts joined, standard
// output first. The reader itself is dropped at the end of the statement that makes it, so the
// caller may remove or rewrite the file afterwards.
Creation create(const fs::path& dir, const CalibrationStateSelector& selector) {
    test::CapturedOutput out(1), err(2);
    const bool built = static_cast<bool>(CalibrationReaderSqlite::create(dir, selector));
    const std::string log = out.finish() + err.finish();
    return Creation{built, log};
}

// Gives each test its own directory and a database that is valid until a test damages it. Tests
// write the file first, through writeStandard or their own writer, and then open it with reader,
// where errors come out as exceptions, or with create, where they end up in the log.
class CalibrationReaderSqliteTest : public ::testing::Test {
protected:
    fs::path file() const { return dir / "calibration.sqlite"; }

    // A frame state "frames" (frames 1 and 2, both a TOF row) and a reference state "refs".
    void writeStandard(const std::function<void(CalibrationDatabaseWriter&)>& more = nullptr, int coefficients = 5) {
        // The second argument sets how many coefficient columns the calibration tables get. Five
        // suffice for the rows written here; tests that add longer rows ask for nine.
        CalibrationDatabaseWriter w(file(), coefficients);
        // The order of the two addState calls matters: tests refer to this state by the literal id
        // 1 and to the reference state by the id 2.
        const int64_t frames = w.addState("frames", "lab", true);
        w.addDigitizerConstants(frames, 0.5, 0.25);
        const int64_t tof = w.addFrameCalibration(frames, 1, {10, 2.5e11, 1e-3});
        // Both frames point at one calibration row, so a test can use frame 2 to see whether
        // lookups still work after something happened with frame 1.
        w.mapFrame(frames, 1, tof);
        w.mapFrame(frames, 2, tof);
        const int64_t refs = w.addState("refs", "lab", false);
        w.addDigitizerConstants(refs, 0.5, 0.25);
        // After the model type come the reference temperatures T1 = 30 and T2 = 40, then the
        // correction factors dC1 = 2 and dC2 = 1, then the coefficients. The negative row has zero
        // factors, which takes another path in the reader.
        const int64_t pos = w.addRefCalibration(refs, 1, 30, 40, 2, 1, {0, 1e6, 0});
        const int64_t neg = w.addRefCalibration(refs, 1, 20, 25, 0, 0, {5, 2e6, 1e-4});
        // A reference row needs the id of its state, and the state needs the ids of its reference
        // rows, so the state is written first and completed here.
        w.execute("UPDATE CalibrationState SET PositiveReferenceCalibratorId=" + std::to_string(pos) +
                  ", NegativeReferenceCalibratorId=" + std::to_string(neg) + " WHERE Key='refs'");
        // The extra step runs last, on the complete database, so a test can change or drop what
        // was written above.
        if (more)
            more(w);
    }

    // Builds the implementation class directly, without create, so that a refusal reaches the test
    // as an exception with its exact text.
    std::unique_ptr<CalibrationReaderSqliteImpl> reader(const std::string& key) {
        return std::unique_ptr<CalibrationReaderSqliteImpl>(
            new CalibrationReaderSqliteImpl(dir.path(), byKey(key)));
    }

    test::TempDir dir;
};

TEST_F(CalibrationReaderSqliteTest, WhereNoReaderCanBeBuiltTheLogSaysWhy) {
    const fs::path regular = dir / "plain";
    test::writeFile(regular, "x");
    // The cases go one step further each time: no directory, a path that is a regular file, and a
    // directory that lacks the database.
    const struct {
        fs::path dir;
        std::string text;
    } cases[] = {
        {dir / "missing", "Specified analysis directory does not exist"},
        {regular, "Specified path is not a directory"},
        {dir.path(), file().string() + " doesn't exist"},
    };
    for (const auto& c : cases) {
        // The constructor lets the error out, while create turns the same error into an empty
        // result and a log entry. Both ways are checked for the same text.
        EXPECT_EQ(c.text, errorTextOf<std::exception>([&] { CalibrationReaderSqlite(c.dir, CalibrationStateSelector()); }));
        const Creation made = create(c.dir, CalibrationStateSelector());
        EXPECT_FALSE(made.built);
        EXPECT_THAT(made.log, HasSubstr(c.text));
    }
    // SQLite creates a missing file when it opens a database for writing. The failed attempts
    // above must not leave such an empty file in the analysis directory.
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(CalibrationReaderSqliteTest, RefusedFilesAndStates) {
    // Errors about a single metadata value end with the text of the query, so the expected
    // messages change together with the reader's SQL.
    const std::string metadataQuery = "SELECT Value FROM GlobalMetadata WHERE Key=?";
    // The comparisons are strict: the schema type with one trailing blank is refused, the major
    // version 1.0 is refused as a real although it equals 1, and the flag HasFrameCalibrators does
    // not accept 2.
    const struct {
        const char* damage;
        std::string text;
    } cases[] = {
        {"UPDATE GlobalMetadata SET Value='CALIBRATION_SQLITE ' WHERE Key='SchemaType'",
         "Schema type 'CALIBRATION_SQLITE ' not supported"},
        {"DELETE FROM GlobalMetadata WHERE Key='SchemaType'", "Query result unexpectedly empty: " + metadataQuery},
        {"UPDATE GlobalMetadata SET Value=NULL WHERE Key='SchemaType'",
         "Query result unexpectedly NULL: " + metadataQuery},
        {"INSERT INTO GlobalMetadata VALUES ('SchemaType', 'CALIBRATION_SQLITE')",
         "Query resulted in more than one result: " + metadataQuery},
        {"UPDATE GlobalMetadata SET Value=2 WHERE Key='SchemaVersionMajor'",
         "calibration schema version 2.0 not supported."},
        {"UPDATE GlobalMetadata SET Value=1.0 WHERE Key='SchemaVersionMajor'",
         "Query result has wrong type: " + metadataQuery},
        {"UPDATE CalibrationState SET HasFrameCalibrators=2 WHERE Key='frames'",
         "Query result has wrong type: SELECT HasFrameCalibrators FROM CalibrationState WHERE Id=?"},
        {"DROP TABLE TimsCalibration", "Too few columns in table TimsCalibration"},
        {"DROP TABLE FrameMzCalibration; CREATE TABLE FrameMzCalibration (Id, CalibrationState, ModelType)",
         "Too few columns in table FrameMzCalibration"},
        {"DELETE FROM CalibrationState WHERE Key='frames'",
         "No matching calibration state found, reason Calibration state [frames] does not exist"},
        {"DROP TABLE CalibrationState", "No matching calibration state found, reason SQLITE_ERROR[1]: no such table: "
                                        "CalibrationState"},
        {"DROP TABLE GlobalMetadata", "SQLITE_ERROR[1]: no such table: GlobalMetadata"},
    };
    for (const auto& c : cases) {
        // The previous case left its damaged file behind. Removing it lets writeStandard start
        // from nothing, so the cases do not add up.
        fs::remove(file());
        writeStandard([&](CalibrationDatabaseWriter& w) { w.execute(c.damage); });
        // The key selects the frame state, so the damage to that state is met on the way to the
        // reader. The text must match in full here, while in the log it is only searched for, as
        // other text surrounds it.
        EXPECT_EQ(c.text, errorTextOf<std::exception>([&] { CalibrationReaderSqlite(dir.path(), byKey("frames")); })) << c.damage;
        const Creation made = create(dir.path(), byKey("frames"));
        EXPECT_FALSE(made.built) << c.damage;
        EXPECT_THAT(made.log, HasSubstr(c.text)) << c.damage;
    }
}

TEST_F(CalibrationReaderSqliteTest, AFileThatIsNoDatabaseIsRefused) {
    // A page of one repeated letter lacks the header of an SQLite file, so the refusal comes from
    // SQLite with its own words.
    test::writeFile(file(), std::string(4096, 'j'));
    const Creation made = create(dir.path(), byKey("frames"));
    EXPECT_FALSE(made.built);
    EXPECT_THAT(made.log, HasSubstr("file is not a database"));
    // Refusing a file must not alter it, so its bytes are compared with what was written.
    EXPECT_EQ(std::string(4096, 'j'), test::readFile(file()));
}

TEST_F(CalibrationReaderSqliteTest, AcceptedVersionsAndTheDefaultChoice) {
    // A higher minor version is accepted, whereas the major version 2 is refused in the test of
    // refused files.
    writeStandard([](CalibrationDatabaseWriter& w) {
        w.execute("UPDATE GlobalMetadata SET Value=7 WHERE Key='SchemaVersionMinor'");
    });
    const auto r = reader("frames");
    EXPECT_EQ(1, r->schemaVersionMajor());
    EXPECT_EQ(7, r->schemaVersionMinor());
    EXPECT_TRUE(r->hasFrameCalibrators());
    EXPECT_EQ("frames", r->stateKey());
    // With no key the selector has to choose by the analysis: two frames, with positive and
    // negative spectra. State "frames" maps two frames and state "refs" has a reference for both
    // polarities.
    CalibrationStateSelector two;
    two.setAnalysisInfo(2, true, true, false);
    // Both states fit an analysis of two frames; the larger Id wins.
    EXPECT_EQ("refs", CalibrationReaderSqliteImpl(dir.path(), two).stateKey());
    EXPECT_FALSE(CalibrationReaderSqliteImpl(dir.path(), two).hasFrameCalibrators());
}

TEST_F(CalibrationReaderSqliteTest, TheFileIsOnlyRead) {
    writeStandard();
    const std::string before = test::readFile(file());
    // Without write permission an attempt to open the file for writing would normally fail. Where
    // permissions are not enforced, the comparison of the bytes below still holds.
    fs::permissions(file(), fs::owner_read | fs::group_read);
    {
        // The block closes both readers before the bytes and the directory are inspected, so what
        // they might leave behind on closing is seen too. A successful lookup, a failing one and a
        // reference lookup are run, as they use different queries.
        const auto r = reader("frames");
        r->getMzTrafo(1);
        EXPECT_EQ("No m/z trafo for id [3] available", errorTextOf<std::exception>([&] { r->getMzTrafo(3); }));
        const auto refs = reader("refs");
        refs->getTemperatureCompensatedMzTrafo(1, false, 25, 40, false);
    }
    fs::permissions(file(), fs::owner_read | fs::owner_write);
    EXPECT_EQ(before, test::readFile(file()));
    // The database must be the one entry in the directory: a journal or another side file next to
    // it would mean that the reader had done more than read.
    std::vector<std::string> names;
    for (fs::directory_iterator it(dir.path()), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"calibration.sqlite"}, names);
}

TEST_F(CalibrationReaderSqliteTest, AStateWithoutDigitizerConstantsServesNoTimeOfFlightRow) {
    // The order of the statements matters. The update turns the standard row into model type 2
    // before the rows of type 1 and 3 are added, so frames 1, 3 and 4 end up with one model each.
    writeStandard([](CalibrationDatabaseWriter& w) {
        w.execute("DELETE FROM DigitizerConstants");
        w.execute("UPDATE FrameMzCalibration SET ModelType=2, C3=0, C4=0");
        const int64_t tof = w.addFrameCalibration(1, 1, {10, 2.5e11, 1e-3});
        const int64_t trap = w.addFrameCalibration(1, 3, {1, 2, 0, 4, 5});
        w.mapFrame(1, 3, tof);
        w.mapFrame(1, 4, trap);
    });
    // Missing digitizer constants do not prevent the reader. They are logged when it is built and
    // become an error when a time-of-flight row is requested.
    const Creation made = create(dir.path(), byKey("frames"));
    EXPECT_TRUE(made.built);
    EXPECT_THAT(made.log, HasSubstr("No digitizer constants in calibration state frames"));
    const auto r = reader("frames");
    EXPECT_EQ("Missing digitizer constants, unable to load tof hpc m/z transformators",
              errorTextOf<std::exception>([&] { r->getMzTrafo(1); }));
    EXPECT_EQ("Missing digitizer constants, unable to load tof m/z transformators",
              errorTextOf<std::exception>([&] { r->getMzTrafo(3); }));
    // The ion-trap row does not need the digitizer constants, so it stays usable in a state
    // without them.
    EXPECT_TRUE(as<mt::CalibrationTransformatorVindrelLinear>(r->getMzTrafo(4)));
    // The deletion above had no condition, so the reference state lost its constants as well and
    // its time-of-flight reference fails in the same way.
    EXPECT_EQ("Missing digitizer constants, unable to load tof m/z transformators",
              errorTextOf<std::exception>([&] { reader("refs")->getTemperatureCompensatedMzTrafo(1, true, 0, 0, false); }));
}

TEST_F(CalibrationReaderSqliteTest, FrameLookupsByFullFrameNumber) {
    // This is 2^40 + 3 = 1099511627779, whose low 32 bits are 3. A reader that cut frame numbers
    // to 32 bits would answer for frame 3, which is not mapped.
    const int64_t big = (int64_t(1) << 40) + 3;
    writeStandard([&](CalibrationDatabaseWriter& w) {
        w.mapFrame(1, big, w.addFrameCalibration(1, 3, {1, 2, 0.5, 4, 5}));
        w.mapFrame(1, 5, 999);
        // The mapping belongs to state 1 but the row to state 2, so an id that exists is still not
        // found: the row has to match the state too.
        w.mapFrame(1, 6, w.addFrameCalibration(2, 3, {1, 2, 0.5, 4, 5}));
        w.mapFrame(1, 8, w.addFrameCalibration(1, 6, {}));
        // A model type of NULL reads as 0, which is why the message expected for frame 10 names
        // model 0.
        const int64_t nullType = w.addFrameCalibration(1, 1, {});
        w.execute("UPDATE FrameMzCalibration SET ModelType=NULL WHERE Id=" + std::to_string(nullType));
        w.mapFrame(1, 10, nullType);
        // Its low 32 bits would read as type 1.
        const int64_t wide = w.addFrameCalibration(1, 1, {});
        // 4294967297 is 2^32 + 1. The message must carry the full number, which shows that the
        // type was not narrowed before it was compared.
        w.execute("UPDATE FrameMzCalibration SET ModelType=4294967297 WHERE Id=" + std::to_string(wide));
        w.mapFrame(1, 11, wide);
    });
    const auto r = reader("frames");
    const auto tof = r->getMzTrafo(1);
    EXPECT_TRUE(as<mt::CalibrationTransformatorTOFQuadratic>(tof));
    // The writer takes the time base 0.5 before the delay 0.25. The two values differ so that an
    // exchange of the columns would show.
    EXPECT_EQ(0.25, physicalOf<mc::ICalibrationConstantsPhysicalTOF>(tof)->GetTimeDelay());
    EXPECT_EQ(0.5, physicalOf<mc::ICalibrationConstantsPhysicalTOF>(tof)->GetTimeBase());
    // The fifth argument of the model classes is not involved here: C2 = 0.5 makes the ion-trap
    // row quadratic, while the same kind of row with C2 = 0 gives the linear class in other tests.
    EXPECT_TRUE(as<mt::CalibrationTransformatorVindrelQuadratic>(r->getMzTrafo(big)));
    const struct {
        int64_t frame;
        std::string text;
    } failures[] = {
        {7, "No m/z trafo for id [7] available"},
        {3, "No m/z trafo for id [3] available"},  // the low bits of the large frame number
        {5, "No m/z trafo for id [5] available"},  // mapped to no row
        {6, "No m/z trafo for id [6] available"},  // mapped to a row of another state
        {8, "Unknown m / z calibration model 6"},
        {10, "Unknown m / z calibration model 0"},
        {11, "Unknown m / z calibration model 4294967297"},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(f.text, errorTextOf<std::exception>([&] { r->getMzTrafo(f.frame); })) << f.frame;
        // The lookups after a failure work again.
        EXPECT_TRUE(as<mt::CalibrationTransformatorTOFQuadratic>(r->getMzTrafo(2)));
    }
    // The loop above compares texts and accepts any std::exception. This line fixes the type that
    // a caller can catch for an unknown model.
    EXPECT_THROW(r->getMzTrafo(8), CorruptDataError);
    // A new transformator on every call.
    EXPECT_NE(r->getMzTrafo(1), r->getMzTrafo(1));
}

// A frame state whose keys are written in many storage forms (a form can only survive
// where the column's declared type lets it), under each declaration of the key columns:
// every frame is found, or not, as the lookup of one frame by the database finds it.
TEST_F(CalibrationReaderSqliteTest, FrameKeysMatchAsTheDatabaseComparesABoundInteger) {
    using test::CalibrationDatabaseLayout;
    // Each mapped row's ion-trap calibration carries its own C0, so the row found shows.
    // Frames 1 to 12 of state 1 ("a"); state 2 ("b") maps frames 1 and 3 to rows of its own.
    const char* const inserts =
        "INSERT INTO CalibrationState VALUES (1, 'a', '', 1, NULL, NULL);"
        "INSERT INTO CalibrationState VALUES (2, 'b', '', 1, NULL, NULL);"
        "INSERT INTO FrameMzCalibration (Id, CalibrationState, ModelType, C0, C1) VALUES"
        " (1, 1, 3, 101, 1), (2, 1, 3, 102, 1), (3, 1, 3, 103, 1), (4, 1, 3, 104, 1), (5, 1, 3, 105, 1),"
        " (6, 1, 3, 106, 1), (7, 1, 3, 107, 1), (8, 1, 3, 108, 1), ('9', 1, 3, 109, 1), (10.0, 1, 3, 110, 1),"
        " (11, '1', 3, 111, 1), (12, 1.0, 3, 112, 1), (20, 2, 3, 201, 1), (21, 2, 3, 203, 1);"
        "INSERT INTO FrameMzCalibrationMapping VALUES"
        " (1, 1, 1), (1, 2.0, 2), (1, '3', 3), (1, '04', 4), (1, ' 5', 5), (1, 6.5, 6), (1, '7.0', 7),"
        " ('1', 8, 8), (1.0, 9, 9), (1, 10, '10'), (1, 11, 11), (1, 12, 12.0), (1, '1e3', 1),"
        " (2, 1, 20), (2, '3', 21), (1, 1, 2);";
    // One set of inserts is stored under five declarations, and the declared type decides what
    // SQLite makes of a key. In an INTEGER or NUMERIC column '04' becomes 4 and '1e3' becomes
    // 1000, which is why frame 1000 is found there. 6.5 equals no integer, so frame 6 is missing
    // from every list.
    const struct {
        const char* keyType;
        bool rowidIds;
        // Two traces: in the TEXT layout frame 10 is missing because the row's id 10.0 is stored
        // as '10.0' and does not equal '10'. In the layout without a type frame 9 is missing
        // because its row's id is the text '9', which does not equal the integer 9.
        std::vector<int64_t> found;  // frames of state "a" that a lookup finds
    } layouts[] = {
        {"INTEGER", true, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 1000}},
        {"INTEGER", false, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 1000}},
        {"NUMERIC", false, {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 1000}},
        // Text keys match in their plain decimal form only; a real stored as text is "2.0".
        {"TEXT", false, {1, 3, 8, 11}},
        // Without a declared type a text never equals an integer; a real of the same value
        // does. A mapped calibration id is read as an integer, whatever its form.
        {"", false, {1, 2, 10, 12}},
    };
    for (const auto& layout : layouts) {
        fs::remove(file());
        {
            // The writer lives in this block, so the file is complete and closed before the
            // comparison connection and the readers open it.
            CalibrationDatabaseLayout l;
            l.keyType = layout.keyType;
            l.rowidIds = layout.rowidIds;
            CalibrationDatabaseWriter w(file(), 5, l);
            w.execute(inserts);
        }
        const std::string name = std::string(layout.keyType) + (layout.rowidIds ? " rowid" : "");
        // The lookup of one frame as the database runs it, for comparison.
        CppSQLite3DB db;
        db.openFileReadOnly(file().string());
        // Repeats the lookup with two queries, first the mapping and then the calibration row, and
        // returns either C0 as text or the message that the reader would give. The result can thus
        // be compared as one string, whether or not the frame is found.
        const auto byDatabase = [&db](int64_t state, int64_t frame) -> std::string {
            CppSQLite3Statement mapping = db.prepareStatement(
                "SELECT FrameMzCalibrationId FROM FrameMzCalibrationMapping WHERE FrameId=?1 AND CalibrationState=?2");
            mapping.bindInt64(1, frame);
            mapping.bindInt64(2, state);
            // The first row of the result is the one used. Frame 1 of state "a" is mapped twice,
            // first to row 1 and later to row 2.
            CppSQLite3Query m = mapping.executeQuery();
            const std::string missing = "No m/z trafo for id [" + std::to_string(frame) + "] available";
            if (m.isAtEnd())
                return missing;
            CppSQLite3Statement row =
                db.prepareStatement("SELECT C0 FROM FrameMzCalibration c WHERE c.CalibrationState=?2 AND c.Id = ?1");
            // The id is read as an integer whatever its storage form and then bound as one, so a
            // mapped '10' looks for the number 10. Binding the stored text would give other
            // matches in the layout without a type.
            row.bindInt64(1, m.columnInt64Or(0, 0));
            row.bindInt64(2, state);
            CppSQLite3Query r = row.executeQuery();
            return r.isAtEnd() ? missing : std::to_string(r.columnDoubleOr(0, 0.0));
        };
        for (const int64_t state : {1, 2}) {
            const auto r = reader(state == 1 ? "a" : "b");
            // The list holds the mapped frames as well as 0 and 13, which no row maps, and 1000,
            // which exists only through the text '1e3'.
            for (int64_t frame : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1000}) {
                std::string got;
                try {
                    // C0 identifies the row, for example 104 for row 4. It is formatted by the
                    // same function as the value from the database, so equal numbers give equal
                    // text.
                    got = std::to_string(
                        functionalOf<mc::ICalibrationConstantsFunctionalComputationLinear>(r->getMzTrafo(frame))->GetC0());
                } catch (const std::runtime_error& e) {
                    got = e.what();
                }
                // Compares with the live database, so the reader is measured against SQLite's own
                // rules of comparison for both states.
                EXPECT_EQ(byDatabase(state, frame), got) << name << " state " << state << " frame " << frame;
                // The fixed list is a second, independent check: if the reader and the comparison
                // queries both went wrong in the same way, the comparison above would not notice.
                // The lists describe state "a", so state "b" is not checked against them.
                const bool listed = state == 1 && std::find(layout.found.begin(), layout.found.end(), frame) !=
                                                      layout.found.end();
                if (state == 1) {
                    EXPECT_EQ(listed, got.find("No m/z trafo") == std::string::npos)
                        << name << " frame " << frame << ": " << got;
                }
            }
        }
        // Of two rows for frame 1 the first written wins; state "b" has its own rows.
        EXPECT_EQ(101.0, functionalOf<mc::ICalibrationConstantsFunctionalComputationLinear>(reader("a")->getMzTrafo(1))->GetC0())
            << name;
        // Without a declared type the '3' that state "b" stores stays text and does not equal the
        // integer 3. Its frame 3 is then not found and the lookup would throw.
        if (std::string(layout.keyType) != "") {
            EXPECT_EQ(203.0,
                      functionalOf<mc::ICalibrationConstantsFunctionalComputationLinear>(reader("b")->getMzTrafo(3))->GetC0())
                << name;
        }
    }
}

// The mapping and the calibrations are read at the first frame lookup, once: what the
// file holds afterwards is not seen, and a lookup that failed to read them reads again.
TEST_F(CalibrationReaderSqliteTest, FrameCalibrationsAreReadOnceAtTheFirstLookup) {
    // Renaming keeps the number of columns, so the reader is still built. The failure is delayed
    // to the first query that names C4.
    writeStandard([](CalibrationDatabaseWriter& w) {
        w.execute("ALTER TABLE FrameMzCalibration RENAME COLUMN C4 TO Other");
    });
    const auto r = reader("frames");
    // The mapping is read; the calibrations cannot be, as the row query names C4.
    EXPECT_EQ("No m/z trafo for id [3] available", errorTextOf<std::exception>([&] { r->getMzTrafo(3); }));
    // Frame 1 is mapped, so this lookup needs the calibration rows and meets the missing column.
    // Frame 3 above failed earlier, at the mapping, and did not need them.
    EXPECT_EQ("SQLITE_ERROR[1]: no such column: c.C4", errorTextOf<std::exception>([&] { r->getMzTrafo(1); }));
    {
        // The repair is made through a second connection while the reader stays open, which also
        // requires that the failed lookup left no lock that blocks a writer.
        CppSQLite3DB w;
        w.openFile(file().string());
        w.executeUpdate("ALTER TABLE FrameMzCalibration RENAME COLUMN Other TO C4");
    }
    // The same reader now succeeds, so the earlier failure was not remembered as an empty set of
    // calibrations.
    EXPECT_TRUE(as<mt::CalibrationTransformatorTOFQuadratic>(r->getMzTrafo(1)));
    {
        // Both tables are emptied behind the reader's back. From here on, a correct answer can
        // only come from what it holds in memory.
        CppSQLite3DB w;
        w.openFile(file().string());
        w.executeUpdate("DELETE FROM FrameMzCalibrationMapping; DELETE FROM FrameMzCalibration");
    }
    // Frame 2 has not been requested before, so its success shows that the whole mapping was
    // loaded at once and not frame by frame.
    EXPECT_TRUE(as<mt::CalibrationTransformatorTOFQuadratic>(r->getMzTrafo(2)));
    EXPECT_EQ("No m/z trafo for id [3] available", errorTextOf<std::exception>([&] { r->getMzTrafo(3); }));
}

TEST_F(CalibrationReaderSqliteTest, TimeOfFlightFramesConvertThroughTheLibrarysModels) {
    {
        CalibrationDatabaseWriter w(file());
        // This state is written without the standard rows, since the test needs coefficients that
        // give round numbers.
        const int64_t state = w.addState("k", "", true);
        w.addDigitizerConstants(state, 0.5, 0.25);
        w.mapFrame(state, 1, w.addFrameCalibration(state, 1, {0, 2.5e11, 1, 0, 0}));
        // The row has the same model type as the one above but a C3 that is not zero, and that
        // alone leads to the cubic class checked at the end.
        w.mapFrame(state, 2, w.addFrameCalibration(state, 1, {0, 2.5e11, 1, 1e-9, 0}));
    }
    // This test goes through the public reader class, where the others mostly use the
    // implementation behind it.
    const CalibrationReaderSqlite r(dir.path(), byKey("k"));
    const auto quadratic = r.getMzTrafo(1);
    ASSERT_TRUE(boost::dynamic_pointer_cast<mc::Transformation::CalibrationTransformatorTOFQuadratic>(quadratic));
    // Flight time 9 + sqrt(4 * 9) = 15; index (15 - delay 0.25) / time base 0.5.
    EXPECT_DOUBLE_EQ(15, quadratic->MassToRaw(9));
    EXPECT_DOUBLE_EQ(29.5, quadratic->MassToDIndex(9));
    EXPECT_TRUE(boost::dynamic_pointer_cast<mc::Transformation::CalibrationTransformatorTOF2Cubic>(r.getMzTrafo(2)));
}

TEST_F(CalibrationReaderSqliteTest, FrameStatesCompensateOnlyWhenAsked) {
    writeStandard();
    const auto r = reader("frames");
    // With the last argument false, a frame calibration comes back as stored: the temperatures 25
    // and 40 are ignored and no temperature constants are attached.
    const auto plain = r->getTemperatureCompensatedMzTrafo(1, true, 25, 40, false);
    EXPECT_TRUE(as<mt::CalibrationTransformatorTOFQuadratic>(plain));
    EXPECT_FALSE(functionalOf<TempComp>(plain));
    // With the flag set, the temperatures are attached to the result. The correction factors stay
    // empty, because a frame row, unlike a reference row, is written without them.
    const auto compensated = r->getTemperatureCompensatedMzTrafo(1, true, 25, 40, true);
    const auto constants = functionalOf<TempComp>(compensated);
    ASSERT_TRUE(constants);
    EXPECT_EQ((std::vector<double>{25, 40}), constants->GetTemperatures());
    EXPECT_TRUE(constants->GetCorrectionFactors().empty());
    EXPECT_EQ(3, constants->GetCompensationMode());
    // A state without frame calibrators refuses a lookup by frame outright, with a text other than
    // the one for a frame that is not mapped.
    EXPECT_EQ("No frame m/z trafos available", errorTextOf<std::exception>([&] { reader("refs")->getMzTrafo(1); }));
}

TEST_F(CalibrationReaderSqliteTest, ReferencesAreAdaptedToTheSpectrumTemperatures) {
    writeStandard();
    // The reference tests pass false as the last argument and still get compensated results: for a
    // state with references the temperatures are applied without that flag.
    const auto r = reader("refs");
    // T = (30, 40), dC = (2, 1), t = (25, 40): f = 1 + (5 * 2 + 0 * 1) / 1e6.
    const auto adapted = r->getTemperatureCompensatedMzTrafo(1, false, 25, 40, false);
    // Adding the temperature information lets the factory choose the model: c2 = 0 is linear.
    EXPECT_TRUE(as<mt::CalibrationTransformatorTOFLinear>(adapted));
    // The negative reference has C2 = 1e-4 and therefore stays quadratic, the counterpart to the
    // linear positive one.
    EXPECT_TRUE(as<mt::CalibrationTransformatorTOFQuadratic>(r->getTemperatureCompensatedMzTrafo(1, true, 0, 0, false)));
    const auto constants = functionalOf<TempComp>(adapted);
    ASSERT_TRUE(constants);
    // The temperatures differ by 30 - 25 = 5 and 40 - 40 = 0, so f = 1.00001 and C1 becomes 1e6 *
    // 1.00001 = 1000010.
    EXPECT_DOUBLE_EQ(1000010, functionalOf<mc::ICalibrationConstantsFunctionalTOF1>(adapted)->GetC1());
    EXPECT_EQ(3, constants->GetCompensationMode());
    // A compensated result carries no measurement mode, although the cached reference does, as
    // checked further down.
    EXPECT_FALSE(adapted->GetMeasurementModeInfo());
    // A new object, not the cached reference.
    EXPECT_NE(std::get<0>(r->getRefMzTrafo(false)), adapted);
    // A spectrum without temperatures is compensated against 0 degrees on both sensors:
    // f = 1 + (30 * 2 + 40 * 1) / 1e6.
    const auto unmeasured = r->getTemperatureCompensatedMzTrafo(1, false, 0, 0, false);
    // Zero is taken as a real temperature and not as a sign to skip the compensation: f = 1.0001
    // turns 1e6 into 1000100.
    EXPECT_DOUBLE_EQ(1000100, functionalOf<mc::ICalibrationConstantsFunctionalTOF1>(unmeasured)->GetC1());

    // The cached reference is the row as loaded: its own temperatures, factors and mode.
    const auto& cached = r->getRefMzTrafo(false);
    const auto reference = std::get<0>(cached);
    EXPECT_EQ(30, std::get<1>(cached).T1);
    EXPECT_EQ(1, std::get<1>(cached).dC2);
    const auto referenceConstants = functionalOf<TempComp>(reference);
    EXPECT_EQ((std::vector<double>{30, 40}), referenceConstants->GetTemperatures());
    EXPECT_EQ((std::vector<double>{2, 1}), referenceConstants->GetCorrectionFactors());
    // Two adaptations have been made by now. C1 is still 1e6, so they worked on copies and the
    // next spectrum starts from the unchanged reference.
    EXPECT_EQ(1e6, functionalOf<mc::ICalibrationConstantsFunctionalTOF1>(reference)->GetC1());
    const auto mode = boost::dynamic_pointer_cast<mc::Transformation::MeasurementModeInfo>(
        reference->GetMeasurementModeInfo());
    ASSERT_TRUE(mode);
    // Polarity 0 belongs to the positive reference; the test with zero correction factors finds 1
    // for the negative one.
    EXPECT_EQ(0, mode->GetPolarity());
    EXPECT_EQ(2, mode->GetAcquisitionMode());
    EXPECT_EQ(0, mode->GetScanMode());
    EXPECT_EQ(0, mode->GetMSMSLevel());
    // Loaded once.
    EXPECT_EQ(std::get<0>(cached), std::get<0>(r->getRefMzTrafo(false)));
}

// The reference compensated the way a compensator does it: a copy under the spectrum's
// temperatures, compensated against itself into a second copy.
ICalibrationTransformatorPtr compensatedThroughACompensator(const CalibrationReaderSqliteImpl::RefMzTrafo& cached,
                                                            double t1, double t2) {
    const details::MzCalibTemperatureInfo& info = std::get<1>(cached);
    // The cached reference is shared by later calls, so the temperatures are set on a clone.
    // Setting them on the original would change what the reader hands out next.
    const ICalibrationTransformatorPtr copy = mc::CloneTransformator(std::get<0>(cached));
    const auto constants = functionalOf<TempComp>(copy);
    // A model without temperature constants skips this step and goes to the compensator as it was
    // cloned.
    if (constants) {
        constants->SetTemperatures({t1, t2});
        copy->SetFunctionalConstants(constants);
    }
    mc::TemperatureCompensation::CalibrationTemperatureCompensator compensator;
    compensator.SetReferenceTransformator(copy);
    // Factors and reference temperatures come from the database row. The copy cannot supply the
    // latter, since its temperatures were just replaced by those of the spectrum.
    compensator.SetCorrectionFactors({info.dC1, info.dC2});
    compensator.SetReferenceTemperatures({info.T1, info.T2});
    return compensator.Compensate(copy);
}

TEST_F(CalibrationReaderSqliteTest, AdaptedReferencesAreBitForBitWhatACompensatorMakesOfThem) {
    writeStandard([](CalibrationDatabaseWriter& w) {
        const int64_t hpc = w.addState("hpc", "", false);
        w.addDigitizerConstants(hpc, 0.5, 0.25);
        // Both rows are inserted while the text of the statement is put together. Their order does
        // not matter, because each returned id is placed next to its own column name.
        w.execute("UPDATE CalibrationState SET PositiveReferenceCalibratorId=" +
                  std::to_string(w.addRefCalibration(hpc, 2, 30, 40, 3, -2, {0, 1e6, 0, 0.1, 0.2, 100, 200, 1, 0.5})) +
                  ", NegativeReferenceCalibratorId=" +
                  std::to_string(w.addRefCalibration(hpc, 1, 21, 29, 0.5, 0.25, {7, 1.5e6, 2e-3})) +
                  " WHERE Id=" + std::to_string(hpc));
    }, 9);
    // The negative reference of "refs" is left out: its correction factors are zero, a case that
    // the next test covers.
    const struct {
        const char* state;
        bool negative;
    } references[] = {{"refs", false}, {"hpc", false}, {"hpc", true}};
    // Besides ordinary values the list has the pair 0, 0, a negative and a very large temperature,
    // and 30, 40, which are the positive references' own temperatures and so give a difference of
    // zero.
    const double temperatures[][2] = {{25, 40}, {0, 0}, {-12.5, 1e3}, {30, 40}};
    for (const auto& reference : references) {
        const auto r = reader(reference.state);
        for (const auto& t : temperatures) {
            const std::string name = std::string(reference.state) + (reference.negative ? " -" : " +") + " at " +
                                     std::to_string(t[0]) + ", " + std::to_string(t[1]);
            // The expected value is made anew from the cached reference in each round. If an
            // earlier adaptation had altered the cache, both sides would start from the altered
            // values, which is why the cache itself is checked in the test before.
            const ICalibrationTransformatorPtr expected =
                compensatedThroughACompensator(r->getRefMzTrafo(reference.negative), t[0], t[1]);
            const ICalibrationTransformatorPtr adapted =
                r->getTemperatureCompensatedMzTrafo(1, reference.negative, t[0], t[1], false);
            EXPECT_EQ(expected->ToString(), adapted->ToString()) << name;
            // The negations reduce the pointers to whether a mode is present. The objects
            // themselves are separate, so comparing the pointers would tell nothing.
            EXPECT_EQ(!expected->GetMeasurementModeInfo(), !adapted->GetMeasurementModeInfo()) << name;
            std::vector<double> want, got;
            expected->IndexRangeToMasses(0, 4999, want);
            adapted->IndexRangeToMasses(0, 4999, got);
            // memcmp below reads as many values from the second vector as the first one holds, so
            // the test must stop here if the sizes differ.
            ASSERT_EQ(want.size(), got.size()) << name;
            // Comparing bytes is stricter than comparing doubles: it tells 0.0 from -0.0, and it
            // also accepts two equal NaN patterns, which == would reject.
            EXPECT_EQ(0, std::memcmp(want.data(), got.data(), want.size() * sizeof(double))) << name;
        }
    }
}

TEST_F(CalibrationReaderSqliteTest, ZeroCorrectionFactorsOnlyRecordTheTemperatures) {
    writeStandard();
    const auto r = reader("refs");
    // The capture starts after the reader is built, so the text holds what the two lookups log and
    // not the messages from opening the file.
    test::CapturedOutput out(1);
    const auto first = r->getTemperatureCompensatedMzTrafo(1, true, 21, 22, false);
    const auto second = r->getTemperatureCompensatedMzTrafo(2, true, 23, 24, false);
    EXPECT_THAT(out.finish(), HasSubstr("[DEBUG] io.calibration.CalibrationReaderSqliteImpl: Not performing "
                                        "temperature compensation, as coefficients are 0.0"));
    // Each caller has its own copy; the first keeps its temperatures.
    EXPECT_NE(first, second);
    // The first result is checked after the second was made. Had both shared one set of constants,
    // it would now show 23 and 24.
    EXPECT_EQ((std::vector<double>{21, 22}), functionalOf<TempComp>(first)->GetTemperatures());
    EXPECT_EQ((std::vector<double>{23, 24}), functionalOf<TempComp>(second)->GetTemperatures());
    EXPECT_EQ(3, functionalOf<TempComp>(second)->GetCompensationMode());
    // With both factors zero the correction term vanishes, and C1 keeps the 2e6 of the row.
    EXPECT_EQ(2e6, functionalOf<mc::ICalibrationConstantsFunctionalTOF1>(second)->GetC1());
    // The cached negative reference keeps its own 20 and 25, so the spectrum's temperatures were
    // written to copies.
    EXPECT_EQ((std::vector<double>{20, 25}),
              functionalOf<TempComp>(std::get<0>(r->getRefMzTrafo(true)))->GetTemperatures());
    // On this path the measurement mode is kept, unlike on a result that went through a
    // compensation.
    const auto mode = boost::dynamic_pointer_cast<mc::Transformation::MeasurementModeInfo>(
        second->GetMeasurementModeInfo());
    ASSERT_TRUE(mode);
    EXPECT_EQ(1, mode->GetPolarity());
}

TEST_F(CalibrationReaderSqliteTest, ReferenceRowsOfEveryKind) {
    writeStandard(
        [](CalibrationDatabaseWriter& w) {
            // Each state added here covers one kind of reference. All share one file whose tables
            // have nine coefficient columns, as the row of model type 2 needs them.
            const int64_t trap = w.addState("trap", "", false);
            // Columns 2 to 5 hold temperatures the ion-trap row must not read.
            w.execute("UPDATE CalibrationState SET PositiveReferenceCalibratorId=" +
                      std::to_string(w.addRefCalibration(trap, 3, 9, 9, 9, 9, {1, 2, 0, 4, 5})) +
                      ", NegativeReferenceCalibratorId=" +
                      std::to_string(w.addRefCalibration(trap, 3, 9, 9, 9, 9, {1, 2, 0.5, 4, 5})) +
                      " WHERE Id=" + std::to_string(trap));
            const int64_t ftms = w.addState("ftms", "", false);
            w.execute("UPDATE CalibrationState SET PositiveReferenceCalibratorId=" +
                      std::to_string(w.addRefCalibration(ftms, 4, 0, 0, 0, 0, {4, 1, 2, 3, 4, 5})) +
                      ", NegativeReferenceCalibratorId=" +
                      std::to_string(w.addRefCalibration(ftms, 5, 0, 0, 0, 0, {3, 1, 2, 3, 4, 5, 6})) +
                      " WHERE Id=" + std::to_string(ftms));
            const int64_t hpc = w.addState("hpc", "", false);
            w.addDigitizerConstants(hpc, 0.5, 0.25);
            // The positive id names a real row, while the negative id 99 names none, so one state
            // shows both a working lookup and a dangling one.
            w.execute("UPDATE CalibrationState SET PositiveReferenceCalibratorId=" +
                      std::to_string(w.addRefCalibration(hpc, 2, 30, 40, 0, 0, {0, 1e6, 0, 0.1, 0.2, 100, 200, 1,
                                                                                 0.5})) +
                      ", NegativeReferenceCalibratorId=99 WHERE Id=" + std::to_string(hpc));
            // Only the negative reference is filled in, so the positive column stays empty for
            // this state.
            const int64_t half = w.addState("half", "", false);
            w.execute("UPDATE CalibrationState SET NegativeReferenceCalibratorId=" +
                      std::to_string(w.addRefCalibration(half, 3, 0, 0, 0, 0, {1, 2, 0, 4, 5})) +
                      " WHERE Id=" + std::to_string(half));
            // A reference id of another state's row.
            const int64_t foreign = w.addState("foreign", "", false, 1);
            (void)foreign;
        },
        9);
    const auto trap = reader("trap");
    // C2 = 0 selects the linear ion-trap class. The fourth coefficient, 4, comes back below as the
    // begin of the raw mass range.
    const auto linear = trap->getTemperatureCompensatedMzTrafo(1, false, 25, 40, false);
    EXPECT_TRUE(as<mt::CalibrationTransformatorVindrelLinear>(linear));
    EXPECT_EQ(1, functionalOf<mc::ICalibrationConstantsFunctionalComputationQuadratic>(linear)->GetC0());
    EXPECT_EQ(4, physicalOf<mc::ICalibrationConstantsPhysicalVindrel>(linear)->GetBeginRawMass());
    // The row holds 9 in its temperature and factor columns, but an ion-trap reference reports 0,
    // so these columns were not taken over.
    EXPECT_EQ(0, std::get<1>(trap->getRefMzTrafo(false)).T1);
    EXPECT_TRUE(as<mt::CalibrationTransformatorVindrelQuadratic>(trap->getTemperatureCompensatedMzTrafo(1, true, 25, 40, false)));

    // Opening a state with such references succeeds. The refusal comes at the lookup, with a text
    // that names the kind of model.
    const auto ftms = reader("ftms");
    EXPECT_EQ("FTMS04 as reference trafo is not supported.",
              errorTextOf<std::exception>([&] { ftms->getTemperatureCompensatedMzTrafo(1, false, 0, 0, false); }));
    EXPECT_EQ("FTMS1356 as reference trafo is not supported.",
              errorTextOf<std::exception>([&] { ftms->getTemperatureCompensatedMzTrafo(1, true, 0, 0, false); }));

    const auto hpc = reader("hpc");
    const auto decorated = hpc->getTemperatureCompensatedMzTrafo(1, false, 25, 40, false);
    EXPECT_TRUE(as<mc::ICalibrationTransformatorHPC>(decorated));
    // The polynomial holds the single value 0.5, the last of the nine coefficients written for
    // this row.
    EXPECT_EQ(std::vector<double>{0.5}, as<mc::ICalibrationTransformatorHPC>(decorated)->GetPolynomial()->GetCoefficients());
    EXPECT_EQ((std::vector<double>{25, 40}), functionalOf<TempComp>(decorated)->GetTemperatures());
    EXPECT_EQ("No m/z trafo for id [99] available",
              errorTextOf<std::exception>([&] { hpc->getTemperatureCompensatedMzTrafo(1, true, 0, 0, false); }));

    const auto half = reader("half");
    // The second round shows that a failed lookup leaves nothing in the cache that would change
    // the answer for the same polarity.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ("no reference calibration available for positive polarity",
                  errorTextOf<std::exception>([&] { half->getTemperatureCompensatedMzTrafo(1, false, 0, 0, false); }));
    // The missing positive reference does not affect the negative one: each polarity is looked up
    // by itself.
    EXPECT_NO_THROW(half->getTemperatureCompensatedMzTrafo(1, true, 0, 0, false));
    // Id 1 is the first reference row written, which belongs to state "refs". A reference
    // therefore has to match the state as well as the id.
    EXPECT_EQ("No m/z trafo for id [1] available",
              errorTextOf<std::exception>([&] { reader("foreign")->getTemperatureCompensatedMzTrafo(1, false, 0, 0, false); }));
}

TEST_F(CalibrationReaderSqliteTest, ColumnsDeclaredWithoutTypesStillMatchTheStateId) {
    {
        CalibrationDatabaseWriter w(file());
        // Columns without a declared type do no conversion, so a stored integer 4 equals a bound
        // integer 4 but not a bound text '4'. The test would fail if the reader passed the state
        // id as text.
        w.execute("DROP TABLE FrameMzCalibrationMapping; DROP TABLE CalibrationState; DROP TABLE FrameMzCalibration;"
                  "CREATE TABLE CalibrationState (Id, Key, Source, HasFrameCalibrators, PositiveReferenceCalibratorId,"
                  " NegativeReferenceCalibratorId);"
                  "CREATE TABLE FrameMzCalibrationMapping (CalibrationState, FrameId, FrameMzCalibrationId);"
                  "CREATE TABLE FrameMzCalibration (Id, CalibrationState, ModelType, C0, C1, C2, C3, C4);"
                  "INSERT INTO CalibrationState VALUES (4, 'k', '', 1, NULL, NULL);"
                  "INSERT INTO FrameMzCalibration VALUES (12, 4, 3, 1, 2, 0, 4, 5);"
                  "INSERT INTO FrameMzCalibrationMapping VALUES (4, 1, 12);");
    }
    // An ion-trap row is used because it needs no digitizer constants, which this file does not
    // have.
    EXPECT_TRUE(as<mt::CalibrationTransformatorVindrelLinear>(reader("k")->getMzTrafo(1)));
}

TEST_F(CalibrationReaderSqliteTest, HostileFilesGiveErrorsNotCrashes) {
    // The statements put wrong types, NULL, extreme numbers and missing tables in places the
    // reader uses. For most of them no particular result is demanded: a value or a std::exception
    // will do, while a crash, a hang or another kind of exception fails the test.
    const char* damages[] = {
        "UPDATE CalibrationState SET HasFrameCalibrators='yes' WHERE Key='frames'",
        "UPDATE CalibrationState SET Id=9999999999 WHERE Key='frames'",
        "UPDATE FrameMzCalibrationMapping SET FrameMzCalibrationId=NULL",
        "UPDATE FrameMzCalibrationMapping SET FrameMzCalibrationId='abc'",
        "UPDATE FrameMzCalibration SET ModelType=2, C3=NULL, C4=9e18",
        "UPDATE FrameMzCalibration SET ModelType='1; DROP TABLE x'",
        "UPDATE FrameMzCalibration SET C0=x'00ff', C1='text'",
        "UPDATE RefMzCalibration SET T1='x', dC1=1e308, dC2=-1e308",
        "UPDATE RefMzCalibration SET ModelType=2, C3=NULL, C4=1e300",
        "UPDATE RefMzCalibration SET ModelType=3, C2=1e-300",
        "UPDATE FrameMzCalibration SET ModelType=4, C0=7, C4=0",
        "UPDATE FrameMzCalibration SET ModelType=5, C0=2, C4=0",
        "UPDATE FrameMzCalibration SET ModelType=3, C0=NULL, C1=NULL, C2=-1e308",
        "UPDATE FrameMzCalibration SET ModelType=1, C1=0, C2=-9e300, C3=9e300, C4=-9e300",
        "DROP TABLE FrameMzCalibrationMapping",
        "DROP TABLE DigitizerConstants",
        "UPDATE DigitizerConstants SET DigitizerTimebase='abc'",
        "UPDATE GlobalMetadata SET Value=x'00' WHERE Key='SchemaVersionMajor'",
        "UPDATE GlobalMetadata SET Value='99999999999' WHERE Key='SchemaVersionMinor'",
    };
    for (const char* damage : damages) {
        fs::remove(file());
        writeStandard([&](CalibrationDatabaseWriter& w) { w.execute(damage); });
        // Both states are opened for each damage, as a damaged reference row cannot be reached
        // through the frame state, nor a frame row through the reference state.
        for (const char* key : {"frames", "refs"}) {
            try {
                // The outer handler takes errors from opening the file and the inner one those of
                // a single lookup, so one failing frame does not keep the others from being tried.
                const auto r = reader(key);
                for (const int64_t frame : {1, 2, -1})
                    try {
                        // The three frames vary the arguments as well: -1 is not mapped and asks
                        // for the negative polarity, and 2 asks for compensation of a frame
                        // calibration.
                        r->getTemperatureCompensatedMzTrafo(frame, frame < 0, 25, 40, frame == 2);
                    } catch (const std::exception&) {
                    }
            } catch (const std::exception&) {
            }
        }
        const Creation made = create(dir.path(), byKey("frames"));
        // Some damages show only at a lookup and leave a reader that can be built, so the log is
        // examined just for those that prevent it.
        if (!made.built) {
            EXPECT_THAT(made.log, HasSubstr("No calibration state used from ")) << damage;
        }
    }
}

// SQLite runs what a file's schema defines and walks what its pages claim: a view that
// never ends, a column computed into 400 MB, a default expression, a table of a module, or
// pages referred to twice would otherwise hang the reader, exhaust its memory or repeat rows.
TEST_F(CalibrationReaderSqliteTest, FilesWhoseSchemaOrPagesWouldRunAwayAreRefused) {
    // In the view no row has the wanted key, so a search would go on without end. In the case of
    // the default, the row is inserted before the column exists and stores no value, so reading it
    // evaluates the default. That default is written into the schema table directly, because ALTER
    // TABLE does not accept such an expression for a table with rows.
    const struct {
        std::string damage;
        std::string text;
    } cases[] = {
        {"DROP TABLE GlobalMetadata; CREATE VIEW GlobalMetadata AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL"
         " SELECT i + 1 FROM n) SELECT CASE WHEN i < 0 THEN 'SchemaType' END AS Key, i AS Value FROM n",
         "Calibration database table GlobalMetadata is not a plain table"},
        {"DROP TABLE GlobalMetadata; CREATE TABLE GlobalMetadata (Key TEXT, V, Value AS (zeroblob(400000000) || V));"
         "INSERT INTO GlobalMetadata (Key, V) VALUES ('SchemaType', 'CALIBRATION_SQLITE')",
         "Calibration database table GlobalMetadata computes column Value when read"},
        {"DROP TABLE GlobalMetadata; CREATE TABLE GlobalMetadata (Key TEXT); INSERT INTO GlobalMetadata VALUES"
         " ('SchemaType'); ALTER TABLE GlobalMetadata ADD COLUMN Value DEFAULT 'CALIBRATION_SQLITE';"
         "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql=replace(sql, '''CALIBRATION_SQLITE''',"
         " '(printf(''%.*c'', 400000000, ''x''))') WHERE name='GlobalMetadata'",
         "Calibration database table GlobalMetadata has a default of column Value that is not a constant"},
        {"DROP TABLE CalibrationState; CREATE VIRTUAL TABLE CalibrationState USING fts4(Key, Source)",
         "Calibration database table CalibrationState is not a plain table"},
    };
    for (const auto& c : cases) {
        fs::remove(file());
        writeStandard([&](CalibrationDatabaseWriter& w) { w.execute(c.damage); });
        // The refusal names the table and, where one is at fault, the column. It has to come from
        // looking at the schema, since running the metadata query would already set off what the
        // case contains.
        EXPECT_EQ(c.text, errorTextOf<std::exception>([&] { reader("frames"); })) << c.damage;
        const Creation made = create(dir.path(), byKey("frames"));
        EXPECT_FALSE(made.built);
        EXPECT_THAT(made.log, HasSubstr(c.text));
    }

    // Every child pointer of the mapping table's root made the first one.
    fs::remove(file());
    // Thousands of mapping rows do not fit on one page, so the table's root becomes an interior
    // page with child pointers, which the steps below overwrite.
    writeStandard([](CalibrationDatabaseWriter& w) { w.mapFrames(1, 3000, 1); });
    int root = 0, pageSize = 0;
    {
        CppSQLite3DB db;
        db.openFileReadOnly(file().string());
        root = db.queryScalarInt("SELECT rootpage FROM sqlite_master WHERE name='FrameMzCalibrationMapping'", 0);
        pageSize = db.queryScalarInt("PRAGMA page_size", 0);
    }
    std::string bytes = test::readFile(file());
    // SQLite numbers pages from 1, so page n starts at (n - 1) * size: with 4096 bytes per page,
    // page 3 starts at 8192.
    const std::size_t page = static_cast<std::size_t>(root - 1) * pageSize;
    ASSERT_EQ(5, bytes.at(page)) << "the root is an interior table page";
    // Reads a two-byte number with the high byte first, as the file format stores it. The casts
    // matter because char may be signed: a byte such as 0xF0 would otherwise extend to a negative
    // value.
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) << 8 | static_cast<unsigned char>(bytes[at + 1]));
    };
    const std::size_t cells = u16(page + 3);
    // With a single cell the loop below would have nothing to replace, so the test asks for at
    // least two.
    ASSERT_GT(cells, 1u);
    // On an interior page the cell offsets start at byte 12, two bytes each and counted from the
    // start of the page. A cell begins with the four-byte number of its child page. For i = 2 the
    // offset is thus read at 12 + 2 * 2 = 16.
    const std::string firstChild = bytes.substr(page + u16(page + 12), 4);
    for (std::size_t i = 1; i < cells; ++i)
        bytes.replace(page + u16(page + 12 + 2 * i), 4, firstChild);
    // The rightmost child has no cell of its own. Its page number stands in the page header at
    // byte 8 and has to be replaced separately.
    bytes.replace(page + 8, 4, firstChild);
    test::writeFile(file(), bytes);
    // Following the pointers would deliver the rows of one page again and again, so the damage
    // must be found when the file is opened. Only the beginning of the message is fixed, as the
    // rest depends on the details of the damage.
    EXPECT_THAT(errorTextOf<std::exception>([&] { reader("frames"); }), HasSubstr("Calibration database is damaged: "));
    EXPECT_FALSE(create(dir.path(), byKey("frames")).built);
}

TEST_F(CalibrationReaderSqliteTest, ConstantDefaultsAreRead) {
    // The counterpart to the refused default expression: quoted text, a signed number in
    // parentheses, a blob, NULL, a hexadecimal number, a double-quoted word and CURRENT_TIMESTAMP
    // must pass the same check. The digitizer table is rebuilt by copying because ALTER TABLE does
    // not add a column with CURRENT_TIMESTAMP as its default.
    writeStandard([](CalibrationDatabaseWriter& w) {
        w.execute("ALTER TABLE CalibrationState ADD COLUMN Note DEFAULT 'it''s';"
                  "ALTER TABLE FrameMzCalibration ADD COLUMN C5 REAL DEFAULT (-1.5e3);"
                  "CREATE TABLE D (CalibrationState INTEGER, DigitizerTimebase REAL, DigitizerDelay REAL,"
                  " Made DEFAULT CURRENT_TIMESTAMP, Flag DEFAULT x'00ff');"
                  "INSERT INTO D (CalibrationState, DigitizerTimebase, DigitizerDelay) SELECT * FROM DigitizerConstants;"
                  "DROP TABLE DigitizerConstants; ALTER TABLE D RENAME TO DigitizerConstants;"
                  "ALTER TABLE TimsCalibration ADD COLUMN C5 DEFAULT NULL;"
                  "ALTER TABLE TimsCalibration ADD COLUMN C6 DEFAULT 0x1F;"
                  "ALTER TABLE TimsCalibration ADD COLUMN C7 DEFAULT \"q\"");
    });
    // The time-of-flight row needs the digitizer constants, so this lookup also shows that the
    // rebuilt table is read. The next one does the same for the reference state.
    EXPECT_TRUE(reader("frames")->getMzTrafo(1));
    EXPECT_TRUE(reader("refs")->getTemperatureCompensatedMzTrafo(1, true, 25, 40, false));
}

}}}} // namespace mivo::io::calibration
