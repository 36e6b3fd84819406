// The two FTMS models: the frequency axis by calib and raw mode with its index
// clamp, the constants-setting policy, both mass laws and the flipped solver,
// the constructors' view checks, the ICR records, the dump and the 56-byte
// block (read back here with hand-placed offsets).
#include "calibration-core/transformation/ftms/CalibrationTransformatorFTMS.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"
#include "tests/support/ErrorText.h"
#include "tests/support/LegacyBlockBytes.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/smart_ptr/bad_weak_ptr.hpp>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace mivo::calibration;
using mivo::calibration::Transformation::CalibrationTransformatorFTMS04;
using mivo::calibration::Transformation::CalibrationTransformatorFTMS15;
using mivo::test::errorTextOf;

typedef boost::shared_ptr<CalibrationTransformatorFTMS04> FTMS04Ptr;
typedef boost::shared_ptr<CalibrationTransformatorFTMS15> FTMS15Ptr;

// The window of the examples: freq low 1e5, width 4e5, 1001 points.
ICalibrationConstantsPhysicalFTMSPtr window(int size = 1001) { return createConstantsPhysicalFTMS(1e5, 4e5, size); }

// The raw mode is set on the functional constants alone. The model's constructor copies both modes
// into its physical constants, so the window needs no modes of its own.
FTMS04Ptr ftms04(double beta = 2, double freqHigh = 1e6, int calibMode = 0, int rawMode = 0, int size = 1001) {
    const ICalibrationConstantsFunctionalFTMS04Ptr f = createConstantsFunctionalFTMS04(beta, freqHigh, calibMode);
    f->SetFtmsRawMode(rawMode);
    return boost::make_shared<CalibrationTransformatorFTMS04>(f, window(size));
}

// c0 = beta, c1 = freq high, c2 = alpha.
FTMS15Ptr ftms15(double c0, double c1, double c2, int calibMode = 1) {
    // The factory wants c2 before c0 and c1, so the arguments are reordered here.
    return boost::make_shared<CalibrationTransformatorFTMS15>(createConstantsFunctionalFTMS1356(c2, c0, c1, calibMode),
                                                              window());
}

// Gives null when the model holds physical constants of another type, which a later test uses as a
// check.
ICalibrationConstantsPhysicalFTMSPtr physicalOf(const ICalibrationTransformatorPtr& t) {
    return boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalFTMS>(t->GetPhysicalConstants());
}

TEST(FTMSTransformatorTest, ModeZeroWindowPutsIndexZeroAtTheTopAndClampsIndices) {
    // The start is 1e5 + 4e5 = 500000 and the step -4e5 / (1001 - 1) = -400. Index 1000 therefore
    // lies at freq low, and the indices 1500 and -3 are moved to the ends 1000 and 0.
    const FTMS04Ptr t = ftms04();
    EXPECT_DOUBLE_EQ(t->IndexToRaw(0), 500000);                       // A0
    EXPECT_DOUBLE_EQ(t->IndexToRaw(1) - t->IndexToRaw(0), -400);      // A1
    EXPECT_DOUBLE_EQ(t->IndexToRaw(1000), 100000);
    EXPECT_DOUBLE_EQ(t->IndexToRaw(1500), 100000);
    EXPECT_DOUBLE_EQ(t->IndexToRaw(-3), 500000);
    struct Case {
        double raw, dindex;
    };
    // The clamp acts below 0 and from N = 1001 on, not from the last index 1000. Raw 99600 gives
    // 1001 and becomes 1000, 90000 gives 1025 and becomes 1000, but 99800 gives 1000.5 and passes
    // unchanged.
    const Case cases[] = {{600000, 0}, {99600, 1000}, {90000, 1000}, {99800, 1000.5}, {300000, 500}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(t->RawToDIndex(c.raw), c.dindex) << c.raw;
    EXPECT_DOUBLE_EQ(t->DIndexToRaw(1000.3), 500000 - 400 * 1000.3);  // below N passes
    // The clamp works on the fractional index, before rounding. A value of 1000.7 is below N and
    // passes, then rounds to 1001, so a caller can get an index one past the last point.
    EXPECT_EQ(t->RawToIndex(500000 - 400 * 1000.7), 1001);           // N - 0.3 rounds to N
    EXPECT_EQ(t->MassToIndex(t->RawToMass(500000 - 400 * 1000.7)), 1001);
    // NaN passes the clamp and takes the saturated index; huge values are clamped first.
    EXPECT_EQ(t->RawToIndex(std::numeric_limits<double>::quiet_NaN()), INT_MIN);
    // A very low frequency means a very high index, since the axis falls, so this ends at 1000 and
    // the opposite value at 0.
    EXPECT_EQ(t->RawToIndex(-1e300), 1000);
    EXPECT_EQ(t->RawToIndex(1e300), 0);
}

TEST(FTMSTransformatorTest, CalibAndRawModesShapeTheAxis) {
    // Calib mode 4 divides the width by N and not by N - 1, so 1000 points give the same step of
    // -400. The last index 999 is then at 500000 - 999 * 400 = 100400, one step above freq low.
    const FTMS04Ptr mode4 = ftms04(2, 1e6, 4, 0, 1000);
    EXPECT_DOUBLE_EQ(mode4->IndexToRaw(1) - mode4->IndexToRaw(0), -400);
    EXPECT_DOUBLE_EQ(mode4->IndexToRaw(999), 100400);
    const FTMS04Ptr relative = ftms04(2, 1e6, 0, 1);
    // Raw mode 1 leaves out freq low, so the axis starts at the width, 400000.
    EXPECT_DOUBLE_EQ(relative->IndexToRaw(0), 400000);
    // The policy copied the functional modes into the model's physical constants.
    EXPECT_EQ(physicalOf(mode4)->GetCalibMode(), 4);
    EXPECT_EQ(physicalOf(relative)->GetFtmsRawMode(), 1);
}

TEST(FTMSTransformatorTest, RawModeFollowsTheAxisOnlyAtTheNextPhysicalConstants) {
    const FTMS04Ptr t = ftms04();
    // Changes the stored constants but not the start and step that the model has already derived,
    // so index 0 still gives 500000.
    t->SetFtmsRawMode(1);
    EXPECT_EQ(t->GetFtmsRawMode(), 1);
    EXPECT_DOUBLE_EQ(t->IndexToRaw(0), 500000);
    // Setting the model's own physical constants again is enough to copy the modes over and derive
    // the axis anew.
    t->SetPhysicalConstants(t->GetPhysicalConstants());
    EXPECT_DOUBLE_EQ(t->IndexToRaw(0), 400000);
}

// The raw mode changes the stored constants in place, so a view of them is a copy.
TEST(FTMSTransformatorTest, AConstantsViewIsACopyThatALaterRawModeDoesNotReach) {
    const FTMS04Ptr t = ftms04();
    const auto view = boost::dynamic_pointer_cast<const ICalibrationConstantsFunctionalFTMS>(t->ViewFunctionalConstants());
    ASSERT_TRUE(view);
    // Two calls give two objects, so a caller cannot use the address of a view to recognise the
    // constants.
    EXPECT_NE(view.get(), t->ViewFunctionalConstants().get());
    t->SetFtmsRawMode(1);
    EXPECT_EQ(view->GetFtmsRawMode(), 0);
}

TEST(FTMSTransformatorTest, AssimilatedIndexOffsetKeepsEveryRawValue) {
    const FTMS04Ptr t = ftms04(2, 1e6, 0, 1);
    t->SetIndexOffset(2.5);
    std::vector<double> before;
    // Stops at 998 because of the clamp: 998 + 2.5 = 1000.5 is below 1001 and passes, while 999 +
    // 2.5 = 1001.5 would be moved to 1000 before the offset is folded in but not after it.
    for (int i = 0; i <= 998; ++i)
        before.push_back(t->IndexToRaw(i));
    t->AssimilateIndexOffset();
    EXPECT_EQ(t->GetIndexOffset(), 0);
    // Folding in the offset turns relative raw values into absolute ones. The raw mode must be
    // reset in the functional and the physical constants, or the next derivation of the axis would
    // use the wrong start.
    EXPECT_EQ(t->GetFtmsRawMode(), 0);
    EXPECT_EQ(physicalOf(t)->GetFtmsRawMode(), 0);
    for (int i = 0; i <= 998; ++i)
        EXPECT_NEAR(t->IndexToRaw(i), before[i], 1e-9) << i;
}

TEST(FTMSTransformatorTest, RawStartSetsFreqLowToTheSmallerValue) {
    const FTMS04Ptr t = ftms04();
    // The smaller of the two values, 110000, becomes freq low. In contrast to SetFtmsRawMode the
    // axis follows at once: index 0 moves to 110000 + 400000 = 510000.
    t->SetRawStart(120000, 110000);
    EXPECT_DOUBLE_EQ(physicalOf(t)->GetFreqLow(), 110000);
    EXPECT_DOUBLE_EQ(t->IndexToRaw(0), 510000);
    t->SetRawStart(90000, 110000);
    EXPECT_DOUBLE_EQ(physicalOf(t)->GetFreqLow(), 90000);
}

TEST(FTMSTransformatorTest, FTMS04IsReciprocalLinearWithMinusBetaInTheLinearView) {
    const FTMS04Ptr t = ftms04(2, 1e6);
    // The law is raw = freq high / m - beta: 1e6 / 1000 - 2 = 998. The way back is m = 1e6 / (raw
    // + 2), which has its pole at raw = -2 and gives negative masses below it: 1e6 / -1000 =
    // -1000.
    EXPECT_DOUBLE_EQ(t->MassToRaw(1000), 998);
    EXPECT_DOUBLE_EQ(t->RawToMass(998), 1000);
    EXPECT_TRUE(std::isinf(t->RawToMass(-2)));
    EXPECT_DOUBLE_EQ(t->RawToMass(-1002), -1000);
    for (double m : {0.5, 17.0, 1234.5, 99999.0})
        EXPECT_NEAR(t->RawToMass(t->MassToRaw(m)), m, 1e-9 * m);
    const ICalibrationConstantsFunctionalPtr f = t->GetFunctionalConstants();
    EXPECT_DOUBLE_EQ(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS04>(f)->GetBeta(), 2);
    EXPECT_DOUBLE_EQ(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalComputationLinear>(f)->GetC0(), -2);
}

TEST(FTMSTransformatorTest, FTMS15SolvesTheFlippedContinuedQuadratic) {
    const FTMS15Ptr t = ftms15(10, 1000, 500);
    // The law is raw = c0 + c1 / m + c2 / m^2, here 10 + 1000 / 2 + 500 / 4 = 635.
    EXPECT_DOUBLE_EQ(t->MassToRaw(2), 635);
    EXPECT_DOUBLE_EQ(t->RawToMass(635), 2);
    // With x = 1 / m the equation is 500 x^2 + 1000 x + 1000 = 0, and D = 1e6 - 2e6 = -1e6. There
    // is no real root, yet the model returns a finite value: x = (-1000 - 1000) / 1000 = -2, so m
    // = -0.5.
    EXPECT_DOUBLE_EQ(t->RawToMass(-990), -0.5);  // D < 0: the continued branch
    const FTMS15Ptr falling = ftms15(10, -1000, 500);
    EXPECT_DOUBLE_EQ(falling->MassToRaw(2), -365);
    // Here 500 x^2 - 1000 x + 375 = 0 has the roots 0.5 and 1.5. The solver takes the larger x,
    // hence m = 2 / 3 and not the mass 2 we started from; with a negative c1 the round trip need
    // not return its input.
    EXPECT_DOUBLE_EQ(falling->RawToMass(-365), 2.0 / 3);  // the other root
    // D = 0 at raw = -490 for b < 0: both branches meet at m = 1.
    EXPECT_NEAR(falling->RawToMass(-490 + 1e-6), 1, 1e-3);
    EXPECT_NEAR(falling->RawToMass(-490 - 1e-6), 1, 1e-3);
    // With c2 = 0 the law is linear in 1 / m: 10 + 1000 / m = 260 gives m = 4.
    EXPECT_DOUBLE_EQ(ftms15(10, 1000, 0)->RawToMass(260), 4);
}

TEST(FTMSTransformatorTest, FTMS15DegenerateCasesFail) {
    // Without c2 the sign of c1 decides: a negative one is refused, and with c1 = 0 as well the
    // raw value no longer depends on the mass and nothing can be solved.
    EXPECT_EQ(errorTextOf<std::runtime_error>([] { ftms15(10, -5, 0)->RawToMass(20); }),
              "Case b*x + c with negative slope.");
    EXPECT_EQ(errorTextOf<std::runtime_error>([] { ftms15(10, 0, 0)->IndexToMass(3); }), "Polynomial is constant.");
    // The batch call reports a general message in place of the solver's own, so callers cannot
    // rely on the same text for single values and batches.
    std::vector<double> many(100, 1.0);
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { ftms15(10, 0, 0)->DIndicesToMasses(many); }),
              "Transformation failed, most likely due to bad calibration constants.");
}

TEST(FTMSTransformatorTest, ConstructorsCheckTheConstantsViews) {
    EXPECT_EQ(errorTextOf<std::invalid_argument>([] {
                  CalibrationTransformatorFTMS04 t(createConstantsFunctionalFTMS1356(0, 1, 2, 1), window());
              }),
              "mivo::calibration::Transformation::CalibrationTransformatorFTMS04::CalibrationTransformatorFTMS04: "
              "functional constants are not of type ICalibrationConstantsFunctionalFTMS04.");
    EXPECT_EQ(errorTextOf<std::invalid_argument>([] {
                  CalibrationTransformatorFTMS15 t(createConstantsFunctionalFTMS04(2, 1e6), window());
              }),
              "mivo::calibration::Transformation::CalibrationTransformatorFTMS15::CalibrationTransformatorFTMS15: "
              "functional constants are not of type ICalibrationConstantsFunctionalFTMS1356.");
    EXPECT_EQ(errorTextOf<std::invalid_argument>([] {
                  CalibrationTransformatorFTMS04 t(createConstantsFunctionalFTMS04(2, 1e6),
                                                   createConstantsPhysicalVindrel(0, 1));
              }),
              "mivo::calibration::Transformation::CalibrationTransformatorFTMS04::CalibrationTransformatorFTMS04: "
              "physical constants are not of type ICalibrationConstantsPhysicalFTMS.");
    // Later physical constants with the a0/a1 view only reach the index checker.
    const FTMS04Ptr t = ftms04();
    // Vindrel constants do have a start and a step, so they pass as far as the index checker. The
    // error is then a std::logic_error from there and not the constructor's std::invalid_argument.
    EXPECT_EQ(errorTextOf<std::logic_error>([&] { t->SetPhysicalConstants(createConstantsPhysicalVindrel(0, 1)); }),
              "mivo::calibration::Transformation::FTMSIndexChecker::UpdatePhysicalConstants("
              "ICalibrationConstantsPhysicalPtr physConsts): This function can only be used with "
              "ICalibrationConstantsPhysicalFTMSPtr objects.");
    EXPECT_EQ(errorTextOf<std::invalid_argument>([&] { t->SetFunctionalConstants(createConstantsFunctionalVindrel(0, 1, 0)); }),
              "mivo::calibration::Transformation::ConstantsSettingAdjustForFTMS: the FTMS models need FTMS functional "
              "constants.");
    // Refused constants leave the model as it was.
    EXPECT_TRUE(physicalOf(t));
    EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS04>(t->GetFunctionalConstants()));
    // The axis must still be the old one as well, not just the constants, since a refused call may
    // not leave new constants beside an old axis.
    EXPECT_DOUBLE_EQ(t->IndexToRaw(0), 500000);
}

TEST(FTMSTransformatorTest, IdentityCloneAndQuadraticFlag) {
    const FTMS15Ptr t = ftms15(10, 1000, 500);
    // The constants were made with mode 1, so the flag starts as false and is set by hand here.
    // That makes it possible to see what a clone does with it.
    t->SetQuadraticFlag(true);
    EXPECT_TRUE(t->GetQuadraticFlag());
    EXPECT_EQ(t->GetCalibrationStrategy(), 3);
    // Both FTMS models share this blob type, so the id alone does not tell which of the two has
    // been stored.
    EXPECT_EQ(t->GetBlobTypeId(), 257);
    EXPECT_EQ(ftms04()->GetBlobTypeId(), 257);
    EXPECT_EQ(t->GetSerializationPrefix(), "V3.0CICRCalibrationConstants");
    const auto copy = boost::dynamic_pointer_cast<CalibrationTransformatorFTMS15>(CloneTransformator(t));
    ASSERT_TRUE(copy);
    // The clone does not take over the flag, and IsEqual, which does not compare it, still calls
    // the two equal. Whoever needs the flag on a copy has to set it again.
    EXPECT_FALSE(copy->GetQuadraticFlag());
    EXPECT_TRUE(copy->IsEqual(t));
    EXPECT_DOUBLE_EQ(copy->IndexToMass(10), t->IndexToMass(10));
    EXPECT_FALSE(ftms04()->IsEqual(t));
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { t->monotonicMassRange(1); }),
              "monotonicMassRange() not yet implemented for this particular transformator.");
}

TEST(FTMSTransformatorTest, IcrRecordsAreWrittenTwiceAndEndInTwoBlanks) {
    std::string text04;
    ftms04(2, 1e6)->SerializeDataToString(text04);
    // The order is c2, beta, freq high, quadratic flag, number of points, calib mode, raw mode,
    // freq low, width. This model has no c2 and writes 0 for it, and beta is written as 2, not
    // negated as in the linear view.
    const std::string record04 = "V3.0CICRCalibrationConstants 0 2 1000000 0 1001 0 0 100000 400000 ";
    EXPECT_EQ(text04, record04 + record04 + " ");

    std::string text15;
    ftms15(10, 1000, 0.25, 3)->SerializeDataToString(text15);
    // The fourth value is the quadratic flag, 1 here because the constants were built with calib
    // mode 3.
    const std::string record15 = "V3.0CICRCalibrationConstants 0.25 10 1000 1 1001 3 0 100000 400000 ";
    EXPECT_EQ(text15, record15 + record15 + " ");

    std::string full;
    // The complete text puts the header and an empty HPC block in front of the same two records.
    // The first number after the prefix is the calibration strategy, 3.
    ftms04(2, 1e6)->SerializeToString(full);
    EXPECT_EQ(full, "V3.0CCalibrator 3 1 0 0 -2147483648 2147483647  V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  "
                    "c2 0 c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData " +
                        record04 + record04 + " ");
}

TEST(FTMSTransformatorTest, DumpOpensWithTheModelAndClosesOnItsOwnLine) {
    const std::string dump = ftms15(10, 1000, 500)->ToString();
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix.
    EXPECT_EQ(dump.rfind("CalibrationTransformatorFTMS15[ V3.0CICRCalibrationConstants\n", 0), 0u) << dump;
    EXPECT_NE(dump.find("CalibrationConstantsFunctionalFTMS1356"), std::string::npos) << dump;
    EXPECT_NE(dump.find("CalibrationConstantsPhysicalFTMS"), std::string::npos) << dump;
    const std::string tail = "\tIndex offset[0] \n] \n";
    // Without this check a shorter dump would make the unsigned subtraction below wrap around, and
    // substr would throw.
    ASSERT_GE(dump.size(), tail.size());
    EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
    EXPECT_EQ(ftms04()->ToString().rfind("CalibrationTransformatorFTMS04[ ", 0), 0u);
}

TEST(FTMSTransformatorTest, BlobIsTheFiftySixByteBlockByCalibMode) {
    // The vector starts with one foreign byte to show that the model appends its block and keeps
    // what is there: 1 + 56 = 57.
    std::vector<unsigned char> blob04 = {9};
    ftms04(2, 1e6, 4, 1, 1000)->SerializeToBlob(blob04);
    mivo::test::LegacyBlockBytes expected04;
    // The fields are the calib mode, c2, beta, freq high, quadratic flag, number of points, raw
    // mode, freq low and width. Their sizes add up to 4 + 3 * 8 + 3 * 4 + 2 * 8 = 56.
    expected04.i32(4).f64(0).f64(2).f64(1e6).i32(0).i32(1000).i32(1).f64(1e5).f64(4e5);
    ASSERT_EQ(blob04.size(), 57u);
    EXPECT_EQ(std::vector<unsigned char>(blob04.begin() + 1, blob04.end()), expected04.bytes());

    // Mode 1 with the plain-quadratic flag set, and mode 3 (refused on reading) with its own flag.
    const ICalibrationConstantsFunctionalFTMS1356Ptr f = createConstantsFunctionalFTMS1356(0.5, 10, 1000, 1);
    // Mode 1 leaves the flag unset, so it is set by hand. The block then holds mode 1 together
    // with flag 1, which shows that the flag is written from the constants and not worked out from
    // the mode.
    f->SetQuadraticFlag(true);
    std::vector<unsigned char> blob15;
    boost::make_shared<CalibrationTransformatorFTMS15>(f, window())->SerializeToBlob(blob15);
    mivo::test::LegacyBlockBytes expected15;
    expected15.i32(1).f64(0.5).f64(10).f64(1000).i32(1).i32(1001).i32(0).f64(1e5).f64(4e5);
    EXPECT_EQ(blob15, expected15.bytes());
    std::vector<unsigned char> blob3;
    ftms15(10, 1000, 0.5, 3)->SerializeToBlob(blob3);
    ASSERT_EQ(blob3.size(), 56u);
    EXPECT_EQ(blob3[0], 3);
    // The quadratic flag follows the mode and three doubles, 4 + 3 * 8 = 28. This time it comes
    // from the constructor, as mode 3 sets it.
    EXPECT_EQ(blob3[28], 1);
}

TEST(FTMSTransformatorTest, BlobRefusesModesItCannotWrite) {
    struct Case {
        int calibMode;
        const char* message;
    };
    const Case cases[] = {
        {2, "MapCCO2ZOR: CalibMode 2 not implemented."},
        {7, "MapCCO2ZOR: Invalid FTMS Mode: 0, 1, 2, 3, 4, 5 and 6 are possible, got 7"},
        {-1, "MapCCO2ZOR: Invalid FTMS Mode: 0, 1, 2, 3, 4, 5 and 6 are possible, got -1"},
    };
    for (const Case& c : cases) {
        const FTMS04Ptr t = ftms04();
        // The constants keep a mode as constructed; the axis is not re-derived by SetFunctionalConstants.
        t->SetFunctionalConstants(createConstantsFunctionalFTMS04(2, 1e6, c.calibMode));
        std::vector<unsigned char> blob;
        try {
            t->SerializeToBlob(blob);
            ADD_FAILURE() << c.calibMode;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            // Mode 2 is a known mode that cannot be written, and its error is not a
            // std::invalid_argument. The unknown modes 7 and -1 do raise that type.
            EXPECT_EQ(c.calibMode == 2, dynamic_cast<const std::invalid_argument*>(&e) == nullptr);
        }
        // The mode is checked before the first byte is written, so a refused model leaves the
        // caller's blob as it was.
        EXPECT_TRUE(blob.empty());
    }
}

TEST(FTMSTransformatorTest, FTMS04BlobChecksItsFunctionalConstantsFirst) {
    const FTMS04Ptr t = ftms04();
    // The setter accepts any FTMS functional constants, also those of the other model, so the
    // mismatch does not show until the blob is written. The values -2 and 1e6 are the ones a beta
    // of 2 has in the linear view.
    t->SetFunctionalConstants(createConstantsFunctionalFTMS1356(0, -2, 1e6, 1));
    std::vector<unsigned char> blob;
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { t->SerializeToBlob(blob); }),
              "CalibrationTransformatorFTMS04::SerializeToBlob: expected functional constants to be of type "
              "ICalibrationConstantsFunctionalFTMS04. Dynamic cast failed.");
    // This model lives on the stack with no shared_ptr owning it. Writing a blob needs a shared
    // pointer to the model itself, which cannot be obtained here and raises bad_weak_ptr, so
    // models must be created through make_shared or a similar owner.
    CalibrationTransformatorFTMS04 unowned(createConstantsFunctionalFTMS04(2, 1e6), window());
    EXPECT_THROW(unowned.SerializeToBlob(blob), boost::bad_weak_ptr);
    EXPECT_TRUE(blob.empty());
}

} // namespace
