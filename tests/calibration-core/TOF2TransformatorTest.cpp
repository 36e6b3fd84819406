// The second-generation time-of-flight models without a cubic term: the
// shifted linear and quadratic relations, monotonic ranges that start at -dm,
// blob type ids, data part and dump, and refused constants.
#include "tests/calibration-core/TimeOfFlightFixtures.h"
#include "tests/support/ErrorText.h"

#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Linear.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Quadratic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace mivo;
using namespace mivo::calibration;
using namespace mivo::calibration::Transformation;
using test::errorTextOf;
using test::tof2;
using test::tofPhysical;

// Checks the linear and quadratic models against values worked out by hand, and against each
// other. Tables of cases drive the conversion, range and blob id tests; each row builds a fresh
// model, so no state passes between rows. Most models come from model(), which picks the class
// from c2, while tests that need a certain class or compensated constants build it directly. The
// later tests cover text output, refused constants and equality.
const double kInf = std::numeric_limits<double>::infinity();

// Only a c2 of exactly 0 gives the linear class. The c1 passed here is the one in the formula, not
// the stored form: 4 is stored as 1e12 / 4.
ICalibrationTransformatorPtr model(double c0, double c1, double c2, double dm) {
    if (c2 == 0)
        return boost::make_shared<CalibrationTransformatorTOF2Linear>(tof2(c0, c1, 0, 0, dm), tofPhysical());
    return boost::make_shared<CalibrationTransformatorTOF2Quadratic>(tof2(c0, c1, c2, 0, dm), tofPhysical());
}

// The tolerance is relative above 1 and absolute below, so an expected 0 still gets 1e-12 of room;
// for 25 it is 2.5e-11.
void expectNear(double actual, double expected) {
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << "expected " << expected;
}

struct ConversionCase {
    double c0, c1, c2, dm;
    bool toRaw;  // MassToRaw, else RawToMass
    // With toRaw set, in is a mass and out a time; otherwise the other way round.
    double in, out;
};

// S is the square root that keeps its argument's sign, which extends both relations below c0.
// First row: S(4 * 9) + 9 = 6 + 9 = 15. Last row: u = -7 + 3 = -4, S(-16) = -4, and 10 - 4 = 6. At
// t = c0, u is 0 and the mass is -dm.
TEST(TOF2TransformatorTest, ConvertsBetweenFlightTimeAndShiftedMassBothWays) {
    const ConversionCase cases[] = {
        // quadratic: t = c0 + S(c1 u) + c2 u, u = m + dm
        {0, 4, 1, 0, true, 9, 15},
        {0, 4, 1, 0, false, 15, 9},
        {0, 4, 1, 0, false, -1, -0.17157287525380993},
        {0, 4, 1, 0, true, -0.17157287525380993, -1},
        {0, 4, 1, 0.5, true, 8.5, 15},
        {0, 4, 1, 0.5, false, 15, 8.5},
        {7, 4, 1, 2, false, 7, -2},
        {0, 4, -0.25, 0, false, 3.75, 9},
        // linear: t = c0 + S(c1 u); t < c0 gives -(t - c0)^2 / c1 - dm
        {10, 4, 0, 0, true, 25, 20},
        {10, 4, 0, 0, false, 20, 25},
        {10, 4, 0, 0, false, 10, 0},
        {10, 4, 0, 3, false, 10, -3},
        {10, 4, 0, 3, false, 6, -(16.0 / 4) - 3},
        {10, 4, 0, 3, true, -7, 10 - 4},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "c0 " << c.c0 << " c1 " << c.c1 << " c2 " << c.c2 << " dm " << c.dm
                                        << " in " << c.in);
        const ICalibrationTransformatorPtr t = model(c.c0, c.c1, c.c2, c.dm);
        expectNear(c.toRaw ? t->MassToRaw(c.in) : t->RawToMass(c.in), c.out);
    }
}

TEST(TOF2TransformatorTest, QuadraticWithoutC2IsTheLinearRelation) {
    // Built directly, since model() would return the linear class for this c2.
    const auto quadratic =
        boost::make_shared<CalibrationTransformatorTOF2Quadratic>(tof2(3, 7, 0, 0, 1.5), tofPhysical());
    const ICalibrationTransformatorPtr linear = model(3, 7, 0, 1.5);
    // The mass grows with t squared over c1, so the tolerance does too: at 1e5 the mass is about
    // 1.4e9 and the room about 1.4e-3. The times lie on both sides of c0 = 3 and on it.
    for (double t : {-40.0, 0.0, 3.0, 3.5, 100.0, 1e5})
        EXPECT_NEAR(quadratic->RawToMass(t), linear->RawToMass(t), 1e-12 * std::max(1.0, std::fabs(t * t / 7)));
}

TEST(TOF2TransformatorTest, WithoutShiftBothGenerationsShareOneQuadraticRelation) {
    const ICalibrationTransformatorPtr second = model(2, 9, -0.01, 0);
    const auto first =
        boost::make_shared<CalibrationTransformatorTOFQuadratic>(test::tof1(2, 9, -0.01), tofPhysical());
    // Each x serves as a mass and as a time. As times they stay within c1 / (4 |c2|) = 225 of c0,
    // beyond which RawToMass would throw.
    for (double x : {-30.0, -1.0, 0.0, 0.5, 2.0, 7.25, 100.0, 200.0}) {
        // The same relation, summed in each generation's own order (see below).
        EXPECT_NEAR(first->MassToRaw(x), second->MassToRaw(x), 1e-14 * std::fabs(second->MassToRaw(x))) << x;
        // The inverse must agree to the last bit, unlike the sums above.
        EXPECT_EQ(first->RawToMass(x), second->RawToMass(x)) << x;
    }
}

// The first generation sums c0 + S(c1 m) + c2 m from the left, the second (c2 u + S(c1 u)) + c0:
// for these constants the two orders round apart, and each model keeps its own to the last bit.
TEST(TOF2TransformatorTest, EachGenerationSumsTheQuadraticRelationInItsOwnOrder) {
    const double c0 = 0.3, c1 = 1.1, c2 = 0.7, m = 2.2;
    const double s = std::sqrt(c1 * m);
    // Guards the test itself: if both orders gave the same double for these constants, the exact
    // comparisons below could not tell them apart.
    ASSERT_NE((c0 + s) + c2 * m, (c2 * m + s) + c0);
    const auto first = boost::make_shared<CalibrationTransformatorTOFQuadratic>(test::tof1(c0, c1, c2), tofPhysical());
    EXPECT_EQ(first->MassToRaw(m), (c0 + s) + c2 * m);
    EXPECT_EQ(model(c0, c1, c2, 0)->MassToRaw(m), (c2 * m + s) + c0);
    // With a shift, u takes the place of m in both terms, and the order of the sum stays the same.
    const double dm = 0.25, u = m + dm, su = std::sqrt(c1 * u);
    EXPECT_EQ(model(c0, c1, c2, dm)->MassToRaw(m), (c2 * u + su) + c0);
}

TEST(TOF2TransformatorTest, IndexRoundsHalfUpTowardZeroBelowTheFirstSample) {
    // Time sqrt(u) on a grid of step 1 from 0: mass -0.49 lies at index -0.7.
    const ICalibrationTransformatorPtr t = model(0, 1, 0, 0);
    EXPECT_NEAR(t->MassToDIndex(-0.49), -0.7, 1e-15);
    // The results fit adding 0.5 and cutting off the fraction: -0.7 + 0.5 = -0.2 gives 0, and for
    // mass -2.89, -1.7 + 0.5 = -1.2 gives -1. Rounding to the nearest would give -1 and -2.
    EXPECT_EQ(t->MassToIndex(-0.49), 0);
    EXPECT_EQ(t->MassToIndex(-2.89), -1);
}

TEST(TOF2TransformatorTest, QuadraticRefusesTimesBeyondTheVertex) {
    // With s = sqrt(u) the time is 2 s - s^2, which peaks at 1. The discriminant c1 + 4 c2 t is 4
    // - 6 = -2 at 1.5, so that time is refused, and exactly 0 at 1, which is still accepted.
    const ICalibrationTransformatorPtr t = model(0, 4, -1, 0);  // |t - c0| at most c1 / (4 |c2|) = 1
    EXPECT_EQ(errorTextOf<std::logic_error>([&] { t->RawToMass(1.5); }),
              "complex valued solution in computation due to invalid calibration constants/value range");
    EXPECT_NO_THROW(t->RawToMass(1));
}

// Here mass is the point the range must contain, and first and second are the expected ends; c0 is
// 0 throughout.
struct RangeCase {
    double c1, c2, dm, mass;
    double first, second;
};

// The vertex lies at u = c1 / (4 c2^2) = 4 / 4 = 1 when c2 is negative. A dm of 0.25 moves both
// ends down, to -0.25 and 0.75. With c2 at 0 or above the time keeps rising, so the upper end is
// infinite.
TEST(TOF2TransformatorTest, MonotonicRangeStartsAtMinusDmAndEndsAtTheVertex) {
    const RangeCase cases[] = {
        {4, 0, 0, 0, 0, kInf},     {4, 0, 2.5, -2, -2.5, kInf}, {4, 1, 0, 9, 0, kInf},
        {4, -1, 0, 0.5, 0, 1},     {4, -1, 0.25, 0.5, -0.25, 0.75},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "c1 " << c.c1 << " c2 " << c.c2 << " dm " << c.dm << " mass " << c.mass);
        const ICalibrationTransformatorPtr t = model(0, c.c1, c.c2, c.dm);
        const std::pair<double, double> range = t->monotonicMassRange(c.mass);
        expectNear(range.first, c.first);
        // Infinity is compared exactly, because the difference of two infinities is not a number.
        if (std::isinf(c.second)) {
            EXPECT_EQ(range.second, kInf);
        } else {
            EXPECT_NEAR(range.second, c.second, 1e-9);
            // The end may fall slightly short of the vertex but not pass it. At the vertex the
            // discriminant is 0, so round-off could make it negative and the conversion back would
            // throw.
            EXPECT_LE(range.second, c.second);
            EXPECT_NO_THROW(t->RawToMass(t->MassToRaw(range.second)));
        }
        // These models ignore the error bound: even -77 leaves the usable range equal to the
        // monotonic one.
        EXPECT_EQ(t->usableMassRange(c.mass, -77), range);
    }
    // Mass -1.5 lies below -dm = -1, so u would be negative.
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { model(0, 4, 0, 1)->monotonicMassRange(-1.5); }),
              "Mass->time mapping not defined for specified value of 'm0'");
    // Mass 4 lies past the vertex at 1: with s = 2 the slope 2 - 2 s is -2, so no rising range
    // contains it.
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { model(0, 4, -1, 0)->monotonicMassRange(4); }),
              "Polynomial not strictly monotonously increasing at x0.");
}

struct BlobIdCase {
    bool compensated, modeInfo;
    unsigned short id;
};

// The ids start at 9; compensation adds 1 and mode info adds 2, giving 12 for both. Whether the
// model is linear or quadratic makes no difference, hence the inner loop over c2.
TEST(TOF2TransformatorTest, BlobTypeIdFollowsCompensationAndModeInfo) {
    const BlobIdCase cases[] = {{false, false, 9}, {true, false, 10}, {false, true, 11}, {true, true, 12}};
    for (const BlobIdCase& c : cases) {
        for (double c2 : {0.0, 0.5}) {
            SCOPED_TRACE(testing::Message() << "compensated " << c.compensated << " mode info " << c.modeInfo
                                            << " c2 " << c2);
            const ICalibrationConstantsFunctionalTOF2Ptr f =
                c.compensated ? test::tof2Compensated(0, 4, c2) : tof2(0, 4, c2);
            ICalibrationTransformatorPtr t;
            if (c2 == 0)
                t = boost::make_shared<CalibrationTransformatorTOF2Linear>(f, tofPhysical());
            else
                t = boost::make_shared<CalibrationTransformatorTOF2Quadratic>(f, tofPhysical());
            if (c.modeInfo)
                t->SetMeasurementModeInfo(boost::make_shared<MeasurementModeInfo>(1, 1, 0, 0));
            // Another interface of the same object, so it sees the mode info being removed below.
            const auto s = boost::dynamic_pointer_cast<ICalibrationSerializationTransformators>(t);
            EXPECT_EQ(s->GetBlobTypeId(), c.id);
            EXPECT_EQ(t->GetCalibrationStrategy(), c.compensated ? 13 : 12);
            // A null pointer takes the mode info away, and the id must follow at once: 11 goes
            // back to 9 and 12 to 10.
            t->SetMeasurementModeInfo(IMeasurementModeInfoPtr());
            EXPECT_EQ(s->GetBlobTypeId(), c.compensated ? 10 : 9);
        }
    }
}

TEST(TOF2TransformatorTest, DataPartHoldsPrefixAndConstantsTwiceAndDumpNamesTheModel) {
    const auto t = boost::make_shared<CalibrationTransformatorTOF2Quadratic>(tof2(1.5, 4, 0.25), tofPhysical(2, 0.5));
    t->SetMeasurementModeInfo(boost::make_shared<MeasurementModeInfo>(1, 1, 0, 0));
    std::string text;
    t->SerializeDataToString(text);
    // The physical constants come first, then c0, c1, c2, c3 and dm. c1 appears in stored form,
    // 1e12 / 4 = 250000000000. The mode info set above is absent from this text, though the dump
    // below contains it.
    const std::string block = "V1.0CTOF2CalibrationConstants 2 0.5 1.5 250000000000 0.25 0 0 -1 ";
    // The block already ends in a space, so the text ends in two.
    EXPECT_EQ(text, block + block + " ");

    const std::string dump = t->ToString();
    EXPECT_EQ(dump.substr(0, dump.find('\n')),
              "CalibrationTransformatorTOF2Quadratic[ V1.0CTOF2CalibrationConstants");
    EXPECT_NE(dump.find("CalibrationConstantsFunctionalTOF2"), std::string::npos);
    EXPECT_NE(dump.find(MeasurementModeInfo(1, 1, 0, 0).ToString()), std::string::npos);
    const std::string closing = "\tIndex offset[0] \n\t]\n";
    // Compares the tail of the dump, which must be at least as long as closing for the subtraction
    // to hold.
    EXPECT_EQ(dump.substr(dump.size() - closing.size()), closing);
    const std::string linearDump = model(0, 4, 0, 0)->ToString();
    EXPECT_EQ(linearDump.substr(0, linearDump.find('\n')),
              "CalibrationTransformatorTOF2Linear[ V1.0CTOF2CalibrationConstants");
}

TEST(TOF2TransformatorTest, ConstantsWithoutTheShiftViewAreRefusedAndChangeNothing) {
    // TOF1 constants offer the linear and quadratic views but no mass shift.
    for (double c2 : {0.0, 0.5}) {
        const ICalibrationTransformatorPtr t = model(10, 4, c2, 3);
        // For c2 = 0 this is (30 - 10)^2 / 4 - 3 = 97. Had the new c0 and c1 been taken before the
        // refusal, it would become 30^2 / 1 - 3 = 897, so the exact comparison below reveals a
        // half-made update.
        const double before = t->RawToMass(30);
        const std::string error = errorTextOf<std::invalid_argument>([&] { t->SetFunctionalConstants(test::tof1(0, 1, c2)); });
        EXPECT_EQ(error,
                  "mivo::calibration::Transformation::RMShift::UpdateFunctionalConstants(const "
                  "ICalibrationConstantsFunctionalPtr funConsts):\n\t\t\t\t\t\t\t\t\t\t\t\t\tfunConsts is not of type "
                  "ICalibrationConstantsFunctionalComputationShift.");
        EXPECT_EQ(t->GetCalibrationStrategy(), 12);
        EXPECT_EQ(t->RawToMass(30), before);
    }
}

// Both models hold the same constants and, with c2 = 0, describe the same relation, so only the
// class sets them apart. The comparison is made from both sides because each class has its own
// say. A clone keeps the class and therefore stays equal.
TEST(TOF2TransformatorTest, EqualityNeedsTheSameModelClass) {
    const ICalibrationTransformatorPtr linear = model(1, 4, 0, 0);
    const auto quadratic = boost::make_shared<CalibrationTransformatorTOF2Quadratic>(tof2(1, 4, 0), tofPhysical());
    EXPECT_FALSE(quadratic->IsEqual(linear));
    EXPECT_FALSE(linear->IsEqual(quadratic));
    const auto copy = boost::dynamic_pointer_cast<CalibrationTransformatorTOF2Quadratic>(quadratic->Clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsEqual(quadratic));
}

} // namespace
