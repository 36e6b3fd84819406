// The two ion-trap models: their conversion tables, the stable quadratic root
// and its failure, identity and equality, the data part, dump, text and the
// legacy block (read back here with hand-placed offsets).
#include "calibration-core/transformation/vindrel/CalibrationTransformatorVindrel.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "tests/support/ErrorText.h"
#include "tests/support/LegacyBlockBytes.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using namespace mivo::calibration;
using mivo::calibration::Transformation::CalibrationTransformatorVindrelLinear;
using mivo::calibration::Transformation::CalibrationTransformatorVindrelQuadratic;
using mivo::test::errorTextOf;

// Builds either ion-trap model from the five numbers of its calibration: mass = c0 + c1 * raw + c2
// * raw^2, with raw = (begin + index) / measurements. The grid defaults 0 and 1 make raw and
// dindex the same number, so a test that omits them looks at the polynomial alone.
template <class Model>
boost::shared_ptr<Model> ionTrap(double c0, double c1, double c2, double beginRawMass = 0,
                                 double measurementsPerRawMass = 1) {
    return boost::make_shared<Model>(createConstantsFunctionalVindrel(c0, c1, c2),
                                     createConstantsPhysicalVindrel(beginRawMass, measurementsPerRawMass));
}

// Shared by the serial checks below, where the policy's own message must arrive unchanged.
const char* const kComplex = "complex valued solution in computation due to invalid calibration constants/value range";

TEST(VindrelTransformatorTest, LinearModelConvertsByTheMassPolynomialOfTheRawValue) {
    const auto t = ionTrap<CalibrationTransformatorVindrelLinear>(1, 2, 0);
    EXPECT_DOUBLE_EQ(t->RawToMass(3), 7);
    EXPECT_DOUBLE_EQ(t->MassToRaw(7), 3);
    EXPECT_DOUBLE_EQ(t->IndexToMass(3), 7);
    // (7.9 - 1) / 2 = 3.45, and adding the half gives 3.95, cut to index 3. Mass 8.1 gives 3.55,
    // then 4.05, and so index 4.
    EXPECT_DOUBLE_EQ(t->MassToDIndex(7.9), 3.45);
    EXPECT_EQ(t->MassToIndex(7.9), 3);
    EXPECT_EQ(t->MassToIndex(8.1), 4);

    // a0 = 100 / 4, a1 = 1 / 4.
    const auto grid = ionTrap<CalibrationTransformatorVindrelLinear>(0, 1, 0, 100, 4);
    // Index 0 sits at raw 100 / 4 = 25 and four indices make one raw unit. With c0 = 0 and c1 = 1
    // the mass equals the raw value.
    EXPECT_DOUBLE_EQ(grid->IndexToMass(0), 25);
    EXPECT_DOUBLE_EQ(grid->IndexToMass(4), 26);
    EXPECT_DOUBLE_EQ(grid->MassToDIndex(26), 4);
}

TEST(VindrelTransformatorTest, QuadraticModelInvertsByTheStableRoot) {
    struct Case {
        double c0, c1, c2, mass, raw;
    };
    // In the first row disc = 1 + 4 * 0.001 * 110 = 1.44 and q = -(1 + 1.2) / 2 = -1.1, so raw =
    // -110 / -1.1 = 100. Dividing by q avoids subtracting nearly equal numbers when c2 is small,
    // and it still works for c2 = 0, where the usual formula would divide by zero.
    const Case cases[] = {
        {0, 1, 0.001, 110, 100},                 // disc 1.44, q -1.1
        {10, 1, 0.01, 5, -5.278640450004206},    // a mass below c0
        {0, 1, -0.001, 200, 276.39320225002103},  // disc 0.2
        {4, -2, 0, 0, 2},                        // c2 = 0 with a negative slope: the linear result
    };
    for (const Case& c : cases) {
        const auto t = ionTrap<CalibrationTransformatorVindrelQuadratic>(c.c0, c.c1, c.c2);
        // The tolerance scales with the expected raw value, while the round trip on the next line
        // allows a fixed 1e-9 in mass.
        EXPECT_NEAR(t->MassToRaw(c.mass), c.raw, 1e-9 * std::fabs(c.raw)) << c.c2;
        EXPECT_NEAR(t->RawToMass(t->MassToRaw(c.mass)), c.mass, 1e-9) << c.c2;
    }
    EXPECT_DOUBLE_EQ(ionTrap<CalibrationTransformatorVindrelQuadratic>(0, 1, 0.001)->RawToMass(100), 110);
}

TEST(VindrelTransformatorTest, ComplexRootIsPlainLogicErrorSeriallyAndBatchFailureInParallel) {
    // This parabola peaks at raw 500 with mass 500 - 250 = 250, so no raw value can have mass 300.
    const auto t = ionTrap<CalibrationTransformatorVindrelQuadratic>(0, 1, -0.001);
    EXPECT_EQ(errorTextOf<std::logic_error>([&] { t->MassToRaw(300); }), kComplex);  // disc -0.2
    EXPECT_EQ(errorTextOf<std::logic_error>([&] { t->MassToIndex(300); }), kComplex);
    // 99 and 100 elements lie on the two sides of the switch to parallel work. The short batch
    // passes on the policy's logic_error; the long one reports a general runtime_error without the
    // cause. Code that handles both sizes has to expect both types.
    std::vector<double> few(99, 300.0), many(100, 300.0);
    EXPECT_EQ(errorTextOf<std::logic_error>([&] { t->MassesToRaws(few); }), kComplex);
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { t->MassesToDIndices(many); }),
              "Transformation failed, most likely due to bad calibration constants.");
}

TEST(VindrelTransformatorTest, IndexConversionsOfNaNAndHugeMassesSaturate) {
    // With these coefficients mass, raw and dindex are the same number, so the extreme values
    // reach the rounding step unscaled.
    const auto t = ionTrap<CalibrationTransformatorVindrelLinear>(0, 1, 0);
    EXPECT_EQ(t->MassToIndex(std::numeric_limits<double>::quiet_NaN()), INT_MIN);
    EXPECT_EQ(t->MassToIndex(1e300), INT_MAX);
    EXPECT_EQ(t->MassToIndex(-1e300), INT_MIN);
}

TEST(VindrelTransformatorTest, IdentityEqualityAndCloneOfBothModels) {
    // Both models get the same numbers, and with c2 = 0 they also convert alike. What tells them
    // apart in the last two checks is their class.
    const auto linear = ionTrap<CalibrationTransformatorVindrelLinear>(1, 2, 0);
    const auto quadratic = ionTrap<CalibrationTransformatorVindrelQuadratic>(1, 2, 0);
    for (const ICalibrationTransformatorPtr& t : {ICalibrationTransformatorPtr(linear), ICalibrationTransformatorPtr(quadratic)}) {
        const auto& face = dynamic_cast<const ICalibrationSerializationTransformators&>(*t);
        // Type id and prefix are the same for both models, so neither of them tells a reader which
        // of the two wrote the data.
        EXPECT_EQ(face.GetBlobTypeId(), 4097);
        EXPECT_EQ(face.GetSerializationPrefix(), "V3.0CVindrelCalibrationConstants");
        EXPECT_EQ(t->GetCalibrationStrategy(), 2);
        const ICalibrationTransformatorPtr copy = CloneTransformator(t);
        EXPECT_TRUE(copy->IsEqual(t));
        EXPECT_DOUBLE_EQ(copy->IndexToMass(5), t->IndexToMass(5));
        // This operation ends in an error for both models, so callers cannot count on a mass range
        // here.
        EXPECT_EQ(errorTextOf<std::runtime_error>([&] { t->monotonicMassRange(100); }),
                  "monotonicMassRange() not yet implemented for this particular transformator.");
    }
    // Checked from both sides, because each model class runs its own comparison.
    EXPECT_FALSE(linear->IsEqual(quadratic));
    EXPECT_FALSE(quadratic->IsEqual(linear));
}

TEST(VindrelTransformatorTest, RawStartMovesTheIndexAxis) {
    const auto t = ionTrap<CalibrationTransformatorVindrelLinear>(0, 1, 0, 100, 4);
    // 30 * 4 = 120 is a whole number of steps from the old begin 100, so index 0 lands on raw 30.
    // The bounds below state the general rule: at or under the requested raw, by less than one
    // step of 0.25.
    t->SetRawStart(30, 0);
    const auto physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalVindrel>(t->GetPhysicalConstants());
    EXPECT_DOUBLE_EQ(t->IndexToRaw(0), physical->GetBeginRawMass() / 4);
    EXPECT_LE(t->IndexToRaw(0), 30);
    EXPECT_GT(t->IndexToRaw(0), 30 - 0.25);
}

TEST(VindrelTransformatorTest, DataPartHoldsTheFiveNumbersTwiceWithTheCalibMode) {
    const auto t = ionTrap<CalibrationTransformatorVindrelQuadratic>(0, 1, 0);
    std::string text = "head ";
    t->SerializeDataToString(text);
    // Each block holds c0, c1, c2, begin and steps, then the calibration mode -1. A block ends in
    // a space and one more follows the pair, hence the two at the end.
    EXPECT_EQ(text,
              "head V3.0CVindrelCalibrationConstants 0 1 0 0 1 -1 V3.0CVindrelCalibrationConstants 0 1 0 0 1 -1  ");

    std::string full;
    // The complete text puts a header and an empty polynomial section (order 0, no coefficients)
    // before the same doubled block. Distinct numbers for c0, c1, begin and steps would expose a
    // swapped order.
    ionTrap<CalibrationTransformatorVindrelLinear>(0.5, 2, 0, 3, 4)->SerializeToString(full);
    EXPECT_EQ(full,
              "V3.0CCalibrator 2 1 0 0 -2147483648 2147483647  V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 "
              "c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData V3.0CVindrelCalibrationConstants 0.5 2 0 3 4 -1 "
              "V3.0CVindrelCalibrationConstants 0.5 2 0 3 4 -1  ");
}

TEST(VindrelTransformatorTest, DumpClosesOnTheIndexOffsetLine) {
    const auto t = ionTrap<CalibrationTransformatorVindrelQuadratic>(0, 1, 0);
    t->SetIndexOffset(2);
    const std::string dump = t->ToString();
    // A prefix test again: class name, serialization prefix and functional constants must open the
    // dump in this order.
    EXPECT_EQ(dump.rfind("CalibrationTransformatorVindrelQuadratic[ V3.0CVindrelCalibrationConstants\n\t"
                         "CalibrationConstantsFunctionalVindrel[ ",
                         0),
              0u)
        << dump;
    EXPECT_NE(dump.find("\tCalibrationConstantsPhysicalVindrel[ "), std::string::npos) << dump;
    const std::string tail = "\tIndex offset[2] ] \n";
    // Needed before the substr below: for a shorter dump the unsigned subtraction would wrap
    // around and substr would throw in place of a readable failure.
    ASSERT_GE(dump.size(), tail.size());
    EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
}

TEST(VindrelTransformatorTest, BlobIsTheIonTrapBlockBitForBit) {
    // Most of these values have no exact binary form, so a detour through text with too few digits
    // or through float would change their bits.
    const double c0 = 0.1, c1 = 1.0 / 3, c2 = -1e-7, begin = 123.456, perRaw = 7.25;
    const auto t = ionTrap<CalibrationTransformatorVindrelQuadratic>(c0, c1, c2, begin, perRaw);
    // The byte already present shows that the block is appended: 1 + 5 * 8 = 41 bytes, with the
    // old one still in front.
    std::vector<unsigned char> blob = {0xAA};
    t->SerializeToBlob(blob);
    mivo::test::LegacyBlockBytes expected;
    // The order is c0, c1, c2, begin, steps, the same as in the text form, but written once and
    // without the calibration mode.
    expected.f64(c0).f64(c1).f64(c2).f64(begin).f64(perRaw);
    ASSERT_EQ(blob.size(), 41u);
    EXPECT_EQ(blob[0], 0xAA);
    EXPECT_EQ(std::vector<unsigned char>(blob.begin() + 1, blob.end()), expected.bytes());
}

TEST(VindrelTransformatorTest, ConstantsOfAnotherFamilyAreRefused) {
    const auto linear = ionTrap<CalibrationTransformatorVindrelLinear>(0, 1, 0);
    // The linear view is enough for the conversions, not for the ion-trap block.
    linear->SetFunctionalConstants(boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(1, 2));
    // The new coefficients are applied in this model's direction, mass = 1 + 2 * 3 = 7, although
    // the test transformator reads the same constants class as raw from mass.
    EXPECT_DOUBLE_EQ(linear->RawToMass(3), 7);
    std::vector<unsigned char> blob = {1, 2};
    EXPECT_EQ(errorTextOf<std::invalid_argument>([&] { linear->SerializeToBlob(blob); }),
              "CCOConversionUtil::MapCCO2ZOR: transformer->GetFunctionalConstants() is not an Vindrel transformator");
    // The constants' type is checked before anything is appended, so a failed call leaves the
    // caller's buffer at its two bytes.
    EXPECT_EQ(blob.size(), 2u);

    const auto quadratic = ionTrap<CalibrationTransformatorVindrelQuadratic>(0, 1, 0.5);
    // The quadratic model needs the quadratic view, which the linear constants lack, so it refuses
    // at the setter. The linear model accepted the same constants and failed at the blob.
    EXPECT_EQ(errorTextOf<std::invalid_argument>([&] {
                  quadratic->SetFunctionalConstants(boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(1, 2));
              }),
              "mivo::calibration::Transformation::RMQuadratic::UpdateFunctionalConstants(const "
              "ICalibrationConstantsFunctionalPtr funConsts):\n\t\t\t\t\t\t\t\t\t\t\t\t\t"
              "funConsts is not of type ICalibrationConstantsFunctionalComputationQuadratic.");
    // Refused constants leave the model as it was.
    EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalVindrel>(quadratic->GetFunctionalConstants()));
    // 2 + 0.5 * 4 = 4 uses the old c1 and c2; the refused coefficients 1 and 2 would give 5.
    EXPECT_DOUBLE_EQ(quadratic->RawToMass(2), 4);
}

} // namespace
