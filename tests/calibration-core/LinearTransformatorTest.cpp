// The plain linear model: the default instance, the composed conversion, its
// identity, the data part with the literal calib mode, and the 16-byte block.
#include "calibration-core/transformation/linear/CalibrationTransformatorLinear.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "tests/support/ErrorText.h"
#include "tests/support/LegacyBlockBytes.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <stdexcept>

namespace {

using namespace mivo::calibration;
using mivo::calibration::Transformation::CalibrationTransformatorLinear;
using mivo::test::errorTextOf;

// Checks the linear calibration model in both directions. An index is shifted by the offset and
// scaled with a0 and a1 to a raw value, and c0 and c1 turn that into a mass as c0 + c1 * raw. The
// helper builds a model from these four numbers; the tests then convert with it, clone it, and
// compare its text and its binary block. The data part and the block hold c0 and c1 but not a0 and
// a1, so neither can restore the raw axis by itself.
typedef boost::shared_ptr<CalibrationTransformatorLinear> LinearPtr;

// Physical constants of the ion traps serve as any a0/a1 pair: a0 = B / M, a1 = 1 / M.
LinearPtr linear(double c0, double c1, double a0 = 0, double a1 = 1) {
    // The factory takes B and M, so the pair is inverted here: a0 = 10 and a1 = 2 give B = 5 and M
    // = 0.5. a1 must not be 0, because both arguments divide by it.
    return boost::make_shared<CalibrationTransformatorLinear>(
        boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(c0, c1),
        createConstantsPhysicalVindrel(a0 / a1, 1 / a1));
}

TEST(LinearTransformatorTest, DefaultModelMapsIndexToRawToMassOneToOne) {
    const LinearPtr t = boost::dynamic_pointer_cast<CalibrationTransformatorLinear>(createDefaultTransformatorLinear());
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->RawToMass(12.5), 12.5);
    EXPECT_DOUBLE_EQ(t->IndexToMass(7), 7);
    EXPECT_EQ(t->MassToIndex(2.49), 2);
    // Halves go up to the next index, yet -0.7 below gives 0, where the nearest index would be -1.
    EXPECT_EQ(t->MassToIndex(2.5), 3);
    EXPECT_EQ(t->MassToIndex(-0.7), 0);
}

TEST(LinearTransformatorTest, IndexOffsetRawAxisAndMassLawCompose) {
    const LinearPtr t = linear(100, 0.5, 10, 2);
    t->SetIndexOffset(1);
    EXPECT_DOUBLE_EQ(t->DIndexToMass(3), 109);  // ((3 + 1) * 2 + 10) * 0.5 + 100
    EXPECT_DOUBLE_EQ(t->MassToDIndex(109), 3);
    EXPECT_DOUBLE_EQ(t->MassToRaw(109), 18);
    std::vector<double> masses;
    // Both ends of the index range count, so 0 to 9 gives ten masses; entry 3 is index 3 only
    // because the range starts at 0.
    t->IndexRangeToMasses(0, 9, masses);
    ASSERT_EQ(masses.size(), 10u);
    EXPECT_DOUBLE_EQ(masses[3], 109);
}

TEST(LinearTransformatorTest, ZeroSlopeGivesANonFiniteRawValueWithoutError) {
    // (7 - 5) / 0 is infinite in floating point and nothing is thrown, so a caller has to test the
    // result itself.
    EXPECT_FALSE(std::isfinite(linear(5, 0)->MassToRaw(7)));
}

TEST(LinearTransformatorTest, IdentityCloneAndMassRanges) {
    const LinearPtr t = linear(100, 0.5, 10, 2);
    EXPECT_EQ(t->GetCalibrationStrategy(), 4);
    EXPECT_EQ(t->GetBlobTypeId(), 4098);
    EXPECT_EQ(t->GetSerializationPrefix(), "V3.0CLinearCalibrationConstants");
    const ICalibrationTransformatorPtr copy = CloneTransformator(t);
    EXPECT_TRUE(copy->IsEqual(t));
    EXPECT_DOUBLE_EQ(copy->DIndexToMass(3), t->DIndexToMass(3));
    // rfind with start position 0 can match only at the very beginning, which makes this a prefix
    // test.
    EXPECT_EQ(t->ToString().rfind("CalibrationTransformatorLinear[ V3.0CLinearCalibrationConstants\n", 0), 0u);
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { t->usableMassRange(1, 2); }),
              "usableMassRange() not yet implemented for this particular transformator.");
}

TEST(LinearTransformatorTest, DataPartCarriesOnlyC0AndC1) {
    std::string text;
    linear(0, 1, 10, 2)->SerializeDataToString(text);
    EXPECT_EQ(text, "V3.0CLinearCalibrationConstants 0 1 -1 V3.0CLinearCalibrationConstants 0 1 -1  ");

    std::string full;
    const LinearPtr shifted = linear(100, 0.5);
    // The offset has a fraction on purpose: 1.5 appears nowhere in the text expected below.
    shifted->SetIndexOffset(1.5);
    shifted->SerializeToString(full);
    EXPECT_EQ(full,
              "V3.0CCalibrator 4 1 2 0 -2147483648 2147483647  V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 "
              "c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData V3.0CLinearCalibrationConstants 100 0.5 -1 "
              "V3.0CLinearCalibrationConstants 100 0.5 -1  ");
}

TEST(LinearTransformatorTest, BlobIsTheSixteenByteBlock) {
    std::vector<unsigned char> blob;
    linear(100, 0.1, 10, 2)->SerializeToBlob(blob);
    mivo::test::LegacyBlockBytes expected;
    expected.f64(100).f64(0.1);
    EXPECT_EQ(blob, expected.bytes());
}

TEST(LinearTransformatorTest, BlobRefusesFunctionalConstantsThatAreNotLinearOnes) {
    const LinearPtr t = linear(0, 1);
    t->SetFunctionalConstants(createConstantsFunctionalVindrel(1, 2, 0));  // linear view only
    // The replaced constants still map as a line, 1 + 2 * 3 = 7, so conversion alone does not
    // reveal that their type is one the block cannot hold.
    EXPECT_DOUBLE_EQ(t->RawToMass(3), 7);
    std::vector<unsigned char> blob;
    EXPECT_EQ(errorTextOf<std::invalid_argument>([&] { t->SerializeToBlob(blob); }),
              "mivo::calibration::CCOConversionUtil::MapCCO2ZOR(LINEARCalibrationBlock& constantsZOR, "
              "ICalibrationTransformatorConstPtr transformer): transformer->GetFunctionalConstants() is not a linear "
              "transformator");
    EXPECT_TRUE(blob.empty());
}

} // namespace
