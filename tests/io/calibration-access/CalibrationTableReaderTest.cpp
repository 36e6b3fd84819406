// The m/z calibration tables: column counting, the row query, rows of one state only,
// the model types, and what each model type's row becomes.
#include "io/calibration-access/CalibrationRowModels.h"
#include "io/calibration-access/CalibrationTableReader.h"

#include "calibration-core/constants/ftms/ICalibrationConstantsPhysicalFTMS.h"
#include "tests/io/calibration-access/ModelStandIns.h"
#include "tests/support/CalibrationDatabaseWriter.h"
#include "tests/support/FailureText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

namespace mivo { namespace io { namespace calibration { namespace {

namespace mc = mivo::calibration;
using test::CalibrationDatabaseWriter;
using test::failureOf;
using test::standIn;

class CalibrationTableReaderTest : public ::testing::Test {
protected:
    // A database with coefficients columns C0.. in every m/z calibration table.
    // Each call starts a new file.
    void open(int coefficients, const std::function<void(CalibrationDatabaseWriter&)>& fill) {
        db.closeDatabase();
        const boost::filesystem::path file = dir / ("calibration" + std::to_string(++files) + ".sqlite");
        {
            CalibrationDatabaseWriter w(file, coefficients);
            state = w.addState("s", "", true);
            other = w.addState("t", "", true);
            fill(w);
        }
        db.openFileReadOnly(file.string());
    }

    // The transformator of the FrameMzCalibration row with this Id.
    mc::ICalibrationTransformatorPtr frameTrafo(int64_t id, int type) {
        CalibrationTableReader reader(db, "FrameMzCalibration", 0, "", static_cast<int>(state));
        CppSQLite3Query row;
        EXPECT_TRUE(reader.readRow(id, row));
        switch (type) {
        case 1: return makeTofTrafoFromRow(row, 2, 0.25, 0.5, models);
        case 2: return makeTofHpcTrafoFromRow(row, 2, 0.25, 0.5, models);
        case 3: return makeVindrelTrafoFromRow(row, 2, models);
        case 4: return makeFtms04TrafoFromRow(row, 2, models);
        default: return makeFtms1356TrafoFromRow(row, 2, models);
        }
    }

    test::TempDir dir;
    CppSQLite3DB db;
    int files = 0;
    int64_t state = 0, other = 0;
    test::StandInModels models;
};

TEST_F(CalibrationTableReaderTest, CoefficientColumnsAreWhatRemainsAfterTheFixedAndExtraColumns) {
    open(5, [](CalibrationDatabaseWriter& w) {
        w.execute("CREATE TABLE NoCoefficients (Id, CalibrationState, ModelType, T1, T2, dC1, dC2)");
    });
    const CalibrationTableReader frame(db, "FrameMzCalibration", 0, "", 1);
    EXPECT_EQ(5u, frame.coefficientCount());
    EXPECT_EQ("SELECT c.Id, c.ModelType, c.C0, c.C1, c.C2, c.C3, c.C4 FROM \"FrameMzCalibration\" c WHERE "
              "c.CalibrationState=?2 AND c.Id = ?1",
              frame.rowQuery());
    const CalibrationTableReader ref(db, "RefMzCalibration", 4, "c.T1, c.T2, c.dC1, c.dC2, ", 1);
    EXPECT_EQ(5u, ref.coefficientCount());
    // Without a state the CalibrationState column counts as a coefficient, and the row
    // query then names a column the table lacks: the database refuses it.
    const CalibrationTableReader anyState(db, "FrameMzCalibration", 0, "", boost::none);
    EXPECT_EQ(6u, anyState.coefficientCount());
    CppSQLite3Query row;
    EXPECT_EQ("SQLITE_ERROR[1]: no such column: c.C5", failureOf([&] { anyState.readRow(1, row); }));
    EXPECT_EQ("", frame.makeColumnList(0));
    EXPECT_EQ("c.C0, c.C1, c.C2", frame.makeColumnList(3));
    for (const char* table : {"NoCoefficients", "Missing"})
        EXPECT_EQ(std::string("Too few columns in table ") + table,
                  failureOf([&] { CalibrationTableReader(db, table, 4, "c.T1, c.T2, c.dC1, c.dC2, ", 1); }));
}

TEST_F(CalibrationTableReaderTest, RowsOfAnotherStateAreNotFound) {
    int64_t mine = 0, theirs = 0;
    open(5, [&](CalibrationDatabaseWriter& w) {
        mine = w.addFrameCalibration(1, 1, {1, 2, 3});
        theirs = w.addFrameCalibration(2, 1, {1, 2, 3});
    });
    const CalibrationTableReader reader(db, "FrameMzCalibration", 0, "", static_cast<int>(state));
    CppSQLite3Query row;
    EXPECT_TRUE(reader.readRow(mine, row));
    EXPECT_EQ(mine, row.columnInt64Or(0, 0));
    EXPECT_FALSE(reader.readRow(theirs, row));
    EXPECT_FALSE(reader.readRow(-5, row));
    EXPECT_TRUE(reader.readRow(mine, row));
    reader.releaseRow();
}

TEST(MzCalibrationModelType, OnlyOneToFiveAreModels) {
    for (int v = 1; v <= 5; ++v)
        EXPECT_EQ(v, static_cast<int>(toMzCalibrationModelType(v)));
    for (int v : {0, 6, -1}) {
        try {
            toMzCalibrationModelType(v);
            ADD_FAILURE() << v;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ("Unknown m / z calibration model " + std::to_string(v), e.what());
        }
    }
}

TEST_F(CalibrationTableReaderTest, TimeOfFlightRowsAreQuadraticUnlessC3OrC4IsSet) {
    const struct {
        double c3, c4;
        const char* model;
    } cases[] = {
        {0.0, 0.0, "TOFQuadratic"},
        {-0.0, 0.0, "TOFQuadratic"},
        {0.0, 1e-12, "TOF2Cubic"},
        {2e-9, 0.0, "TOF2Cubic"},
    };
    for (const auto& c : cases) {
        int64_t id = 0;
        open(5, [&](CalibrationDatabaseWriter& w) { id = w.addFrameCalibration(1, 1, {10, 2.5e11, 1e-3, c.c3, c.c4}); });
        const auto s = standIn(frameTrafo(id, 1));
        EXPECT_EQ(c.model, s->model);
        const auto physical = s->physicalAs<mc::ICalibrationConstantsPhysicalTOF>();
        ASSERT_TRUE(physical);
        EXPECT_EQ(0.25, physical->GetTimeDelay());
        EXPECT_EQ(0.5, physical->GetTimeBase());
        if (s->model == std::string("TOFQuadratic")) {
            const auto f = s->functionalAs<mc::ICalibrationConstantsFunctionalTOF1>();
            ASSERT_TRUE(f);
            EXPECT_EQ(10, f->GetC0());
            EXPECT_EQ(2.5e11, f->GetC1());
            EXPECT_EQ(1e-3, f->GetC2());
        } else {
            // C4 is the mass shift dm of the second-generation constants.
            const auto f = s->functionalAs<mc::ICalibrationConstantsFunctionalTOF2>();
            ASSERT_TRUE(f);
            EXPECT_EQ(2.5e11, f->GetC1());
            EXPECT_EQ(c.c3, f->GetC3());
            EXPECT_EQ(c.c4, f->GetDm());
        }
    }
}

TEST_F(CalibrationTableReaderTest, HighPrecisionRowsReadKCoefficientsAfterK) {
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
            std::vector<double> row = {10, 2.5e11, 1e-3, 0.1, 0.2, 100, 2000, c.k, 0.5, -1.5, 2e-6, 9};
            id = w.addFrameCalibration(1, 2, row);
        });
        const auto hpc = standIn(frameTrafo(id, 2));
        EXPECT_EQ("HPC", hpc->model);
        EXPECT_EQ(c.coefficients, hpc->hpcCoefficients);
        EXPECT_EQ((std::vector<double>{0.1, 0.2, 100, 2000}), hpc->hpcScalars);
        const auto inner = standIn(hpc->inner);
        EXPECT_EQ("TOFQuadratic", inner->model);
        EXPECT_EQ(10, inner->functionalAs<mc::ICalibrationConstantsFunctionalTOF1>()->GetC0());
        EXPECT_EQ(0.25, inner->physicalAs<mc::ICalibrationConstantsPhysicalTOF>()->GetTimeDelay());
    }
}

TEST_F(CalibrationTableReaderTest, IonTrapRowsAreLinearWhenC2IsZero) {
    for (const double c2 : {0.0, -0.0, 0.5}) {
        int64_t id = 0;
        open(5, [&](CalibrationDatabaseWriter& w) { id = w.addFrameCalibration(1, 3, {1.5, 2.5, c2, 50, 7}); });
        const auto s = standIn(frameTrafo(id, 3));
        EXPECT_EQ(c2 == 0.0 ? "VindrelLinear" : "VindrelQuadratic", s->model);
        const auto f = s->functionalAs<mc::ICalibrationConstantsFunctionalComputationQuadratic>();
        ASSERT_TRUE(f);
        EXPECT_EQ(1.5, f->GetC0());
        EXPECT_EQ(2.5, f->GetC1());
        const auto p = s->physicalAs<mc::ICalibrationConstantsPhysicalVindrel>();
        EXPECT_EQ(50, p->GetBeginRawMass());
        EXPECT_EQ(7, p->GetMeasurementsPerRawMass());
    }
}

TEST_F(CalibrationTableReaderTest, FtmsRowsCarryModeAndSizeAsIntegers) {
    int64_t f04 = 0, f15 = 0;
    open(7, [&](CalibrationDatabaseWriter& w) {
        f04 = w.addFrameCalibration(1, 4, {4, 2.5, 1e6, 1e5, 9e5, 65536});
        f15 = w.addFrameCalibration(1, 5, {3, 0.5, 2.5, 1e6, 1e5, 9e5, 131072});
    });
    const auto a = standIn(frameTrafo(f04, 4));
    EXPECT_EQ("FTMS04", a->model);
    const auto a04 = a->functionalAs<mc::ICalibrationConstantsFunctionalFTMS04>();
    ASSERT_TRUE(a04);
    EXPECT_EQ(4, a04->GetCalibMode());
    EXPECT_EQ(2.5, a04->GetBeta());
    EXPECT_EQ(1e6, a04->GetFreqHigh());
    const auto ap = a->physicalAs<mc::ICalibrationConstantsPhysicalFTMS>();
    EXPECT_EQ(1e5, ap->GetFreqLow());
    EXPECT_EQ(9e5, ap->GetFreqWidth());
    EXPECT_EQ(65536, ap->GetSize());
    const auto b = standIn(frameTrafo(f15, 5));
    EXPECT_EQ("FTMS15", b->model);
    const auto b15 = b->functionalAs<mc::ICalibrationConstantsFunctionalFTMS1356>();
    ASSERT_TRUE(b15);
    EXPECT_EQ(3, b15->GetCalibMode());
    EXPECT_EQ(0.5, b15->GetC2());
    EXPECT_EQ(131072, b->physicalAs<mc::ICalibrationConstantsPhysicalFTMS>()->GetSize());
}

TEST_F(CalibrationTableReaderTest, RowsReadPastTheirColumnsFailAndNullsReadAsZero) {
    int64_t shortTof = 0, hugeK = 0, nulls = 0;
    open(8, [&](CalibrationDatabaseWriter& w) {
        hugeK = w.addFrameCalibration(1, 2, {10, 2.5e11, 1e-3, 0, 0, 0, 0, 1e18});
        nulls = w.addFrameCalibration(1, 3, {});
    });
    EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field index requested", failureOf([&] { frameTrafo(hugeK, 2); }));
    const auto s = standIn(frameTrafo(nulls, 3));
    EXPECT_EQ("VindrelLinear", s->model);
    EXPECT_EQ(0.0, s->functionalAs<mc::ICalibrationConstantsFunctionalComputationQuadratic>()->GetC1());
    open(3, [&](CalibrationDatabaseWriter& w) { shortTof = w.addFrameCalibration(1, 1, {10, 2.5e11, 1e-3}); });
    EXPECT_EQ("CPPSQLITE_ERROR[1000]: Invalid field index requested", failureOf([&] { frameTrafo(shortTof, 1); }));
}

}}}} // namespace mivo::io::calibration
