// The m/z calibration tables: column counting, the row query, rows of one state only,
// the model types, and what each model type's row becomes.
#include "io/calibration-access/CalibrationRowModels.h"
#include "io/calibration-access/CalibrationTableReader.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"
#include "calibration-core/transformation/ftms/CalibrationTransformatorFTMS.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"
#include "calibration-core/transformation/vindrel/CalibrationTransformatorVindrel.h"
#include "tests/io/calibration-access/TransformatorViews.h"
#include "tests/support/CalibrationDatabaseWriter.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace mivo { namespace io { namespace calibration { namespace {

namespace mc = mivo::calibration;
namespace mt = mivo::calibration::Transformation;
using test::CalibrationDatabaseWriter;
using test::errorTextOf;
using test::as;
using test::functionalOf;
using test::physicalOf;

// Each test writes a small calibration database to disk, reopens it read-only and checks what the
// reader or the row conversions make of it. open() has to come first: it creates the file, stores
// the id of the first state in state and leaves db connected. frameTrafo() then reads through that
// connection, filtered by state, and turns one row into a transformator. The conversion is picked
// by the type argument of frameTrafo(), not by the ModelType stored in the row, so a test must
// pass the same number to both.
class CalibrationTableReaderTest : public ::testing::Test {
protected:
    // A database with coefficients columns C0.. in every m/z calibration table.
    // Each call starts a new file.
    void open(int coefficients, const std::function<void(CalibrationDatabaseWriter&)>& fill) {
        // Tests that loop call open() repeatedly on the same db member, so the previous file is
        // let go before the next one is opened.
        db.closeDatabase();
        // The counter rises before use, giving calibration1.sqlite, then calibration2.sqlite, so
        // no table layout or row of an earlier call carries over.
        const boost::filesystem::path file = dir / ("calibration" + std::to_string(++files) + ".sqlite");
        {
            // The inner block destroys the writer before the file is opened for reading.
            CalibrationDatabaseWriter w(file, coefficients);
            // The states are added before fill runs, and in this order, because the tests pass the
            // literals 1 and 2 as state when adding rows; rows added with 1 are expected to match
            // state.
            state = w.addState("s", "", true);
            other = w.addState("t", "", true);
            fill(w);
        }
        db.openFileReadOnly(file.string());
    }

    // The transformator of the FrameMzCalibration row with this Id.
    mc::ICalibrationTransformatorPtr frameTrafo(int64_t id, int type) {
        CalibrationTableReader reader(db, "FrameMzCalibration", 0, "", static_cast<int>(state));
        const std::unique_ptr<CalibrationRows> rows = reader.readRows();
        const boost::optional<CalibrationRow> found = rows->find(id);
        // A missing row throws here, so a wrong id or state fails the test with a message instead
        // of dereferencing an empty optional.
        if (!found)
            throw std::logic_error("no row " + std::to_string(id));
        const CalibrationRow& row = *found;
        // The 2 matches the place of C0 in the row query, where Id and ModelType take columns 0
        // and 1. The values 0.25 and 0.5 do not come from the row; they return later as time delay
        // and time base. Type 5 is served by the default branch.
        switch (type) {
        case 1: return makeTofTrafoFromRow(row, 2, 0.25, 0.5);
        case 2: return makeTofHpcTrafoFromRow(row, 2, 0.25, 0.5);
        case 3: return makeVindrelTrafoFromRow(row, 2);
        case 4: return makeFtms04TrafoFromRow(row, 2);
        default: return makeFtms1356TrafoFromRow(row, 2);
        }
    }

    // Members are destroyed in reverse order, so declaring dir before db means the connection goes
    // away before the directory object does.
    test::TempDir dir;
    CppSQLite3DB db;
    int files = 0;
    int64_t state = 0, other = 0;
};

TEST_F(CalibrationTableReaderTest, CoefficientColumnsAreWhatRemainsAfterTheFixedAndExtraColumns) {
    open(5, [](CalibrationDatabaseWriter& w) {
        // Seven columns in all: three fixed ones and the four extra ones leave 7 - 3 - 4 = 0
        // coefficients, which the constructor must refuse below.
        w.execute("CREATE TABLE NoCoefficients (Id, CalibrationState, ModelType, T1, T2, dC1, dC2)");
    });
    const CalibrationTableReader frame(db, "FrameMzCalibration", 0, "", 1);
    EXPECT_EQ(5u, frame.coefficientCount());
    // The parameters are numbered, so ?1 is the Id and ?2 the state although the state comes first
    // in the text.
    EXPECT_EQ("SELECT c.Id, c.ModelType, c.C0, c.C1, c.C2, c.C3, c.C4 FROM \"FrameMzCalibration\" c WHERE "
              "c.CalibrationState=?2 AND c.Id = ?1",
              frame.rowQuery());
    const CalibrationTableReader ref(db, "RefMzCalibration", 4, "c.T1, c.T2, c.dC1, c.dC2, ", 1);
    EXPECT_EQ(5u, ref.coefficientCount());
    // Without a state the CalibrationState column counts as a coefficient, and the row
    // query then names a column the table lacks: the database refuses it.
    const CalibrationTableReader anyState(db, "FrameMzCalibration", 0, "", boost::none);
    // The same table has eight columns; with only Id and ModelType taken off, six remain, so the
    // query asks for C0 to C5 while the table ends at C4.
    EXPECT_EQ(6u, anyState.coefficientCount());
    CppSQLite3Query row;
    // Construction and counting succeed without a state; the error first shows when a row is read.
    EXPECT_EQ("SQLITE_ERROR[1]: no such column: c.C5", errorTextOf<std::exception>([&] { anyState.readRow(1, row); }));
    EXPECT_EQ("", frame.makeColumnList(0));
    EXPECT_EQ("c.C0, c.C1, c.C2", frame.makeColumnList(3));
    // A table without coefficients and a table that does not exist give the same message, and both
    // fail in the constructor, before any row is asked for.
    for (const char* table : {"NoCoefficients", "Missing"})
        EXPECT_EQ(std::string("Too few columns in table ") + table,
                  errorTextOf<std::exception>([&] { CalibrationTableReader(db, table, 4, "c.T1, c.T2, c.dC1, c.dC2, ", 1); }));
}

TEST_F(CalibrationTableReaderTest, RowsOfAnotherStateAreNotFound) {
    int64_t mine = 0, theirs = 0;
    open(5, [&](CalibrationDatabaseWriter& w) {
        // The two rows differ only in their state, so nothing but the state filter can tell them
        // apart.
        mine = w.addFrameCalibration(1, 1, {1, 2, 3});
        theirs = w.addFrameCalibration(2, 1, {1, 2, 3});
    });
    const CalibrationTableReader reader(db, "FrameMzCalibration", 0, "", static_cast<int>(state));
    CppSQLite3Query row;
    EXPECT_TRUE(reader.readRow(mine, row));
    EXPECT_EQ(mine, row.columnInt64Or(0, 0));
    // This row exists, but under state 2, and is reported exactly like the unknown Id -5: false,
    // without an exception.
    EXPECT_FALSE(reader.readRow(theirs, row));
    EXPECT_FALSE(reader.readRow(-5, row));
    // Reading the first row again after two misses, with the same reader and query object, shows
    // that a miss does not spoil later reads.
    EXPECT_TRUE(reader.readRow(mine, row));
    reader.releaseRow();
}

TEST(MzCalibrationModelType, OnlyOneToFiveAreModels) {
    for (int v = 1; v <= 5; ++v)
        EXPECT_EQ(v, static_cast<int>(toMzCalibrationModelType(v)));
    // 0 and 6 lie directly outside the accepted range of 1 to 5.
    for (int v : {0, 6, -1}) {
        try {
            toMzCalibrationModelType(v);
            // ADD_FAILURE records the missing exception and lets the loop go on to the remaining
            // values, where FAIL would leave the test.
            ADD_FAILURE() << v;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ("Unknown m / z calibration model " + std::to_string(v), e.what());
        }
    }
}

TEST_F(CalibrationTableReaderTest, TimeOfFlightRowsAreQuadraticUnlessC3OrC4IsSet) {
    // Negative zero compares equal to zero and stays quadratic, while 1e-12 and 2e-9 already
    // select the cubic model: the check is for exact zero, with no tolerance.
    const struct {
        double c3, c4;
        bool quadratic;
    } cases[] = {
        {0.0, 0.0, true},
        {-0.0, 0.0, true},
        {0.0, 1e-12, false},
        {2e-9, 0.0, false},
    };
    for (const auto& c : cases) {
        int64_t id = 0;
        open(5, [&](CalibrationDatabaseWriter& w) { id = w.addFrameCalibration(1, 1, {10, 2.5e11, 1e-3, c.c3, c.c4}); });
        const mc::ICalibrationTransformatorPtr trafo = frameTrafo(id, 1);
        const auto physical = physicalOf<mc::ICalibrationConstantsPhysicalTOF>(trafo);
        // The assertion ends the test on an empty pointer, which the next lines would otherwise
        // dereference.
        ASSERT_TRUE(physical);
        EXPECT_EQ(0.25, physical->GetTimeDelay());
        EXPECT_EQ(0.5, physical->GetTimeBase());
        if (c.quadratic) {
            EXPECT_TRUE(as<mt::CalibrationTransformatorTOFQuadratic>(trafo));
            const auto f = functionalOf<mc::ICalibrationConstantsFunctionalTOF1>(trafo);
            ASSERT_TRUE(f);
            EXPECT_EQ(10, f->GetC0());
            EXPECT_EQ(2.5e11, f->GetC1());
            EXPECT_EQ(1e-3, f->GetC2());
        } else {
            EXPECT_TRUE(as<mt::CalibrationTransformatorTOF2Cubic>(trafo));
            // C4 is the mass shift dm of the second-generation constants.
            const auto f = functionalOf<mc::ICalibrationConstantsFunctionalTOF2>(trafo);
            ASSERT_TRUE(f);
            EXPECT_EQ(2.5e11, f->GetC1());
            EXPECT_EQ(c.c3, f->GetC3());
            EXPECT_EQ(c.c4, f->GetDm());
        }
    }
}

TEST_F(CalibrationTableReaderTest, HighPrecisionRowsReadKCoefficientsAfterK) {
    // K says how many values to read after it. With K = 3 the trailing 9 is left out; zero and
    // negative K give an empty list, not an error.
    const struct {
        double k;
        std::vector<double> coefficients;
    } cases[] = {
        {3, {0.5, -1.5, 2e-6}},
        {0, {}},
        {-4, {}},
    };
    for (const auto& c : cases) {
        int64_t id = 0;
        open(12, [&](CalibrationDatabaseWriter& w) {
            // C0 to C2 are the time-of-flight constants, C3 and C4 the polynomial's C0 and C2, C5
            // and C6 its mass range, and C7 is K. For K = 3 the coefficients are thus C8 to C10,
            // and C11 stays unread.
            std::vector<double> row = {10, 2.5e11, 1e-3, 0.1, 0.2, 100, 2000, c.k, 0.5, -1.5, 2e-6, 9};
            id = w.addFrameCalibration(1, 2, row);
        });
        const auto hpc = as<mc::ICalibrationTransformatorHPC>(frameTrafo(id, 2));
        ASSERT_TRUE(hpc);
        const mc::ICalibrationPolynomialHPCPtr polynomial = hpc->GetPolynomial();
        EXPECT_EQ(c.coefficients, polynomial->GetCoefficients());
        EXPECT_EQ(0.1, polynomial->GetC0());
        EXPECT_EQ(0.2, polynomial->GetC2());
        EXPECT_EQ(100, polynomial->GetMinMass());
        EXPECT_EQ(2000, polynomial->GetMaxMass());
        const mc::ICalibrationTransformatorPtr inner = hpc->GetDecoratedTransformator();
        // The wrapped model is quadratic although C3 and C4 hold 0.1 and 0.2, because in this row
        // type those columns belong to the polynomial and do not choose the model.
        EXPECT_TRUE(as<mt::CalibrationTransformatorTOFQuadratic>(inner));
        EXPECT_EQ(10, functionalOf<mc::ICalibrationConstantsFunctionalTOF1>(inner)->GetC0());
        EXPECT_EQ(0.25, physicalOf<mc::ICalibrationConstantsPhysicalTOF>(inner)->GetTimeDelay());
    }
}

TEST_F(CalibrationTableReaderTest, IonTrapRowsAreLinearWhenC2IsZero) {
    for (const double c2 : {0.0, -0.0, 0.5}) {
        int64_t id = 0;
        open(5, [&](CalibrationDatabaseWriter& w) { id = w.addFrameCalibration(1, 3, {1.5, 2.5, c2, 50, 7}); });
        const mc::ICalibrationTransformatorPtr trafo = frameTrafo(id, 3);
        // The two checks together demand exactly one of the classes; -0.0 == 0.0 holds, so
        // negative zero is expected to be linear.
        EXPECT_EQ(c2 == 0.0, static_cast<bool>(as<mt::CalibrationTransformatorVindrelLinear>(trafo)));
        EXPECT_EQ(c2 != 0.0, static_cast<bool>(as<mt::CalibrationTransformatorVindrelQuadratic>(trafo)));
        const auto f = functionalOf<mc::ICalibrationConstantsFunctionalComputationQuadratic>(trafo);
        ASSERT_TRUE(f);
        EXPECT_EQ(1.5, f->GetC0());
        EXPECT_EQ(2.5, f->GetC1());
        const auto p = physicalOf<mc::ICalibrationConstantsPhysicalVindrel>(trafo);
        EXPECT_EQ(50, p->GetBeginRawMass());
        EXPECT_EQ(7, p->GetMeasurementsPerRawMass());
    }
}

TEST_F(CalibrationTableReaderTest, FtmsRowsCarryModeAndSizeAsIntegers) {
    int64_t f04 = 0, f15 = 0;
    // Seven columns fit the longer type 5 row; the type 4 row supplies only the first six.
    open(7, [&](CalibrationDatabaseWriter& w) {
        f04 = w.addFrameCalibration(1, 4, {4, 2.5, 1e6, 1e5, 9e5, 65536});
        f15 = w.addFrameCalibration(1, 5, {3, 0.5, 2.5, 1e6, 1e5, 9e5, 131072});
    });
    const mc::ICalibrationTransformatorPtr a = frameTrafo(f04, 4);
    EXPECT_TRUE(as<mt::CalibrationTransformatorFTMS04>(a));
    const auto a04 = functionalOf<mc::ICalibrationConstantsFunctionalFTMS04>(a);
    ASSERT_TRUE(a04);
    EXPECT_EQ(4, a04->GetCalibMode());
    EXPECT_EQ(2.5, a04->GetBeta());
    EXPECT_EQ(1e6, a04->GetFreqHigh());
    const auto ap = physicalOf<mc::ICalibrationConstantsPhysicalFTMS>(a);
    EXPECT_EQ(1e5, ap->GetFreqLow());
    EXPECT_EQ(9e5, ap->GetFreqWidth());
    EXPECT_EQ(65536, ap->GetSize());
    const mc::ICalibrationTransformatorPtr b = frameTrafo(f15, 5);
    EXPECT_TRUE(as<mt::CalibrationTransformatorFTMS15>(b));
    const auto b15 = functionalOf<mc::ICalibrationConstantsFunctionalFTMS1356>(b);
    ASSERT_TRUE(b15);
    EXPECT_EQ(3, b15->GetCalibMode());
    // The value stored in column C1 comes back from GetC2: type 5 has this additional constant
    // directly after the mode, which moves the later values one column on from their type 4
    // places.
    EXPECT_EQ(0.5, b15->GetC2());
    EXPECT_EQ(131072, physicalOf<mc::ICalibrationConstantsPhysicalFTMS>(b)->GetSize());
}

TEST_F(CalibrationTableReaderTest, RowsReadPastTheirColumnsFailAndNullsReadAsZero) {
    int64_t shortTof = 0, hugeK = 0, nulls = 0;
    open(8, [&](CalibrationDatabaseWriter& w) {
        // K is in C7, the last column, so the first coefficient would already be C8. The huge K
        // must end in an index error at that read, not in an attempt to make room for 1e18 values.
        hugeK = w.addFrameCalibration(1, 2, {10, 2.5e11, 1e-3, 0, 0, 0, 0, 1e18});
        nulls = w.addFrameCalibration(1, 3, {});
    });
    EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field index requested", errorTextOf<std::exception>([&] { frameTrafo(hugeK, 2); }));
    const mc::ICalibrationTransformatorPtr zeros = frameTrafo(nulls, 3);
    // A row without values reads C2 as zero, and that selects the linear model.
    EXPECT_TRUE(as<mt::CalibrationTransformatorVindrelLinear>(zeros));
    EXPECT_EQ(0.0, functionalOf<mc::ICalibrationConstantsFunctionalComputationQuadratic>(zeros)->GetC1());
    // This call replaces the database, so the earlier ids no longer apply. Three coefficients are
    // too few even for a quadratic row, since C3 and C4 are needed to choose the model.
    open(3, [&](CalibrationDatabaseWriter& w) { shortTof = w.addFrameCalibration(1, 1, {10, 2.5e11, 1e-3}); });
    EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field index requested", errorTextOf<std::exception>([&] { frameTrafo(shortTof, 1); }));
}

}}}} // namespace mivo::io::calibration
