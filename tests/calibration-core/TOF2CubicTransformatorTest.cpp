// The cubic TOF2 model: its approximate inverse (quadratic start, rescaling,
// two Newton steps), the exact inverse through the cubic's roots, Brent's
// search, the monotonic and usable mass ranges, and its serialization identity.
#include "tests/calibration-core/TimeOfFlightFixtures.h"
#include "tests/support/ErrorText.h"

#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

using namespace mivo;
using namespace mivo::calibration;
using namespace mivo::calibration::Transformation;
using test::errorTextOf;
using test::tof2;
using test::tofPhysical;

typedef boost::shared_ptr<CalibrationTransformatorTOF2Cubic> CubicPtr;

const double kInf = std::numeric_limits<double>::infinity();

CubicPtr cubic(double c0, double c1, double c2, double c3, double dm) {
    return boost::make_shared<CalibrationTransformatorTOF2Cubic>(tof2(c0, c1, c2, c3, dm), tofPhysical());
}
// c0 1000, c1 1e6, c2 1, c3 0.01: the round-trip error grows with the mass.
CubicPtr reference(double dm = 0) { return cubic(1000, 1e6, 1, 0.01, dm); }

void expectNear(double actual, double expected, double relative = 1e-12) {
    EXPECT_NEAR(actual, expected, relative * std::max(1.0, std::fabs(expected))) << "expected " << expected;
}

struct ConversionCase {
    const char* what;
    double c0, c1, c2, c3, dm;
    bool toRaw;  // MassToRaw, else RawToMass
    double in, out, relative;
};

TEST(TOF2CubicTransformatorTest, ConvertsWithTheApproximateInverse) {
    const ConversionCase cases[] = {
        {"no cubic term: the quadratic root alone", 100, 1e6, 2, 0, 0.5, true, 99.5, 10300, 1e-12},
        {"no cubic term: the quadratic root alone", 100, 1e6, 2, 0, 0.5, false, 10300, 99.5, 1e-12},
        {"cubic", 1000, 1e6, 1, 0.01, 0, true, 100, 11110, 1e-12},
        {"cubic, two Newton steps", 1000, 1e6, 1, 0.01, 0, false, 11110, 100, 1e-12},
        {"before c0 the quadratic start alone", 1000, 1e6, 1, 0.01, 0, false, 500, -0.2497503, 1e-6},
        {"at c0", 1000, 1e6, 1, 0.01, 0, false, 1000, 0, 0},
        {"at c0 with a shift", 1000, 1e6, 1, 0.01, 3, false, 1000, -3, 0},
        {"the floor 20 rescales the start by 12 / 20", 0, 1, 0.01, 0.001, 0, true, 100, 12, 1e-12},
        {"the floor 20 rescales the start by 12 / 20", 0, 1, 0.01, 0.001, 0, false, 12, 98.689, 1e-5},
        {"discriminant exactly 0", 0, 1e4, -1, 0.001, 0, true, 0, 0, 0},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ": in " << c.in);
        const CubicPtr t = cubic(c.c0, c.c1, c.c2, c.c3, c.dm);
        expectNear(c.toRaw ? t->MassToRaw(c.in) : t->RawToMass(c.in), c.out, c.relative);
    }
    // Far from the calibrated masses the two steps no longer reach the mass.
    EXPECT_NEAR(reference()->RawToMass(reference()->MassToRaw(20000)), 19997.12, 0.01);
}

TEST(TOF2CubicTransformatorTest, RefusesTimesWithANegativeDiscriminant) {
    const CubicPtr t = cubic(0, 1e4, -1, 0.001, 0);
    EXPECT_NO_THROW(t->RawToMass(2500));
    EXPECT_EQ(errorTextOf<std::logic_error>([&] { t->RawToMass(2501); }),
              "complex valued solution in computation due to invalid calibration constants/value range");
}

TEST(TOF2CubicTransformatorTest, ExactInverseTakesTheSmallestRootInRangeOrTheNearerEnd) {
    const CubicPtr t = reference();
    expectNear(t->exactRawToMass(11110, 0, 1000), 100, 1e-12);
    // No root in (200, 1000): 11110 lies below the middle of their times.
    EXPECT_EQ(t->exactRawToMass(11110, 200, 1000), 200);
    EXPECT_EQ(t->exactRawToMass(t->MassToRaw(990), 200, 980), 980);
    const CubicPtr shifted = reference(2);
    expectNear(shifted->exactRawToMass(11110, -2, 1000), 98, 1e-12);
    // Without c3 the quadratic's two roots; the negative one does not count.
    expectNear(cubic(100, 1e6, 2, 0, 0.5)->exactRawToMass(10300, -0.5, 1e6), 99.5, 1e-12);
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { cubic(0, 4, 0, 0, 1)->exactRawToMass(5, 0, 10); }),
              "Failed to determine roots of polynomial: order < 2.");
}

TEST(TOF2CubicTransformatorTest, FindsZerosByBrentsRules) {
    std::uint32_t iterations = 99;
    const auto line = [](double x) { return x - 2; };
    EXPECT_EQ(findZeroInRange(0, 5, line, 0.0, 100, &iterations), 2);
    EXPECT_EQ(iterations, 1u);
    EXPECT_EQ(findZeroInRange(0, 5, line, 0.0, 0, &iterations), 5);
    EXPECT_EQ(iterations, 0u);
    const auto cube = [](double x) { return x * x * x - 10; };
    EXPECT_NEAR(findZeroInRange(0, 10, cube, 0.0, 1000, nullptr), std::cbrt(10), 1e-14);
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { findZeroInRange(0, 5, line, -1, 10, nullptr); }),
              "findZeroInRange(): tol < 0.");
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { findZeroInRange(1, 1, line, 0, 10, nullptr); }),
              "findZeroInRange(): b <= a.");
    // Without a sign change the iterations run out quietly.
    EXPECT_NO_THROW(findZeroInRange(-3, 4, [](double x) { return x * x + 1; }, 0.0, 50, nullptr));
}

TEST(TOF2CubicTransformatorTest, MonotonicRangeOfTheCubicStartsAtMinusDm) {
    EXPECT_EQ(reference()->monotonicMassRange(100), std::make_pair(0.0, kInf));
    EXPECT_EQ(reference(2.5)->monotonicMassRange(100), std::make_pair(-2.5, kInf));
    // c2 below 0: the cubic rises, falls and rises again; the first stretch ends
    // at the first root of B + 2 c2 s + 3 c3 s^2 = 1 - 0.2 s + 0.003 s^2.
    const double firstRoot = (0.2 - std::sqrt(0.04 - 0.012)) / 0.006;
    const std::pair<double, double> range = cubic(0, 1, -0.1, 0.001, 0)->monotonicMassRange(4);
    EXPECT_EQ(range.first, 0);
    EXPECT_NEAR(range.second, firstRoot * firstRoot, 1e-9);
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { reference(2)->monotonicMassRange(-2.5); }),
              "Mass->time mapping not defined for specified value of 'm0'");
}

TEST(TOF2CubicTransformatorTest, UsableRangeKeepsTheRoundTripErrorWithinTheBound) {
    // c2 below 0 bounds both monotonic ranges; without an error bound the ends
    // are the exact masses of the usable times, pulled in by 1.
    const CubicPtr t = cubic(0, 1e4, -1, 0.001, 0);
    const std::pair<double, double> mr = t->approxMonotonicMassRange(100);
    const std::pair<double, double> tr = t->usableTimeRange(mr);
    const double mLo = t->exactRawToMass(tr.first, mr.first, mr.second);
    const double mHi = t->exactRawToMass(tr.second, mr.first, mr.second);
    const std::pair<double, double> unbounded = t->usableMassRange(100, 0);
    EXPECT_EQ(unbounded, std::make_pair(mLo + 1.0, mHi - 1.0));
    EXPECT_LT(unbounded.second, 2500.0);

    // With a bound the upper end is where the round-trip error reaches it.
    const std::pair<double, double> bounded = t->usableMassRange(100, 1e-6);
    EXPECT_EQ(bounded.first, mLo + 1.0);
    EXPECT_LT(bounded.second, unbounded.second);
    const RoundTripErrorFunctor error(*t, 1e-6);
    EXPECT_NEAR(error(bounded.second), 0, 1e-9);
    EXPECT_LT(error(bounded.first), 0);
}

TEST(TOF2CubicTransformatorTest, UsableRangeOfFewerThanTwoMassesIsItsMiddle) {
    // B 1, c2 -0.5: the quadratic approximation rises only up to mass 1.
    const CubicPtr t = cubic(0, 1, -0.5, 1e-6, 0);
    const std::pair<double, double> mr = t->approxMonotonicMassRange(0.25);
    const std::pair<double, double> tr = t->usableTimeRange(mr);
    const double mLo = t->exactRawToMass(tr.first, mr.first, mr.second);
    const double mHi = t->exactRawToMass(tr.second, mr.first, mr.second);
    EXPECT_NEAR(mHi - mLo, 1.0, 0.01);
    EXPECT_EQ(t->usableMassRange(0.25, 0), std::make_pair((mLo + mHi) * 0.5, (mLo + mHi) * 0.5));
    EXPECT_EQ(t->usableMassRange(0.25, 1e-6), std::make_pair((mLo + mHi) * 0.5, (mLo + mHi) * 0.5));
}

TEST(TOF2CubicTransformatorTest, UsableRangeWithoutUpperEndReachesTheLargestDoubleUnlessBounded) {
    const CubicPtr t = reference();
    EXPECT_EQ(t->approxMonotonicMassRange(100), std::make_pair(0.0, kInf));
    // No bound: the lower end pulled in by 1, the upper end the largest double.
    EXPECT_EQ(t->usableMassRange(100, 0), std::make_pair(1.0, DBL_MAX));
    const std::pair<double, double> range = t->usableMassRange(100, 1e-3);
    EXPECT_EQ(range.first, 1.0);
    EXPECT_TRUE(std::isfinite(range.second));
    EXPECT_GT(range.second, 100);
    EXPECT_LT(range.second, 20000);  // where the round trip is already 2.88 off
    EXPECT_NEAR(RoundTripErrorFunctor(*t, 1e-3)(range.second), 0, 1e-9);
}

struct BlobIdCase {
    bool compensated, modeInfo;
    unsigned short id;
};

TEST(TOF2CubicTransformatorTest, BlobTypeIdDataPartAndDump) {
    const BlobIdCase cases[] = {{false, false, 9}, {true, false, 10}, {false, true, 11}, {true, true, 12}};
    for (const BlobIdCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "compensated " << c.compensated << " mode info " << c.modeInfo);
        const auto t = boost::make_shared<CalibrationTransformatorTOF2Cubic>(
            c.compensated ? test::tof2Compensated(1000, 1e6, 1, 0.01) : tof2(1000, 1e6, 1, 0.01), tofPhysical());
        if (c.modeInfo)
            t->SetMeasurementModeInfo(boost::make_shared<MeasurementModeInfo>(1, 1, 0, 0));
        EXPECT_EQ(t->GetBlobTypeId(), c.id);
        EXPECT_EQ(t->GetCalibrationStrategy(), c.compensated ? 13 : 12);
        t->SetMeasurementModeInfo(IMeasurementModeInfoPtr());
        EXPECT_EQ(t->GetBlobTypeId(), c.compensated ? 10 : 9);
    }
    const CubicPtr t = cubic(1000, 1e6, 1, 0.125, 0.5);
    std::string text;
    t->SerializeDataToString(text);
    const std::string block = "V1.0CTOF2CalibrationConstants 0 1 1000 1000000 1 0.125 0.5 -1 ";
    EXPECT_EQ(text, block + block + " ");
    const std::string dump = t->ToString();
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "CalibrationTransformatorTOF2Cubic[ V1.0CTOF2CalibrationConstants");
    const auto copy = boost::dynamic_pointer_cast<CalibrationTransformatorTOF2Cubic>(t->Clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsEqual(t));
    EXPECT_EQ(copy->RawToMass(11110), t->RawToMass(11110));
}

TEST(TOF2CubicTransformatorTest, ConstantsWithoutTheCubicViewAreRefusedAndChangeNothing) {
    const CubicPtr t = reference(3);
    const double before = t->RawToMass(11110);
    // The TOF1 constants have no mass shift; a shift alone has no cubic view.
    EXPECT_NE(errorTextOf<std::invalid_argument>([&] { t->SetFunctionalConstants(test::tof1(0, 1, 0.5)); })
                  .find("ICalibrationConstantsFunctionalComputationShift."),
              std::string::npos);
    EXPECT_EQ(t->RawToMass(11110), before);
    EXPECT_EQ(t->GetCalibrationStrategy(), 12);
}

} // namespace
