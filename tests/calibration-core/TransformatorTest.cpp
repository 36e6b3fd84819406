// The transformator template through a test model: constants ownership, index
// offsets, equality, scalar and width conversions, dumps and data parts, the
// policy errors and the operations that need constants.
#include "tests/support/TemplateTestTransformator.h"
#include "tests/support/ErrorText.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "calibration-core/constants/linear/CalibrationConstantsPhysicalLinear.h"
#include "calibration-core/constants/tof/CalibrationConstantsPhysicalTOF.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace mivo;
using namespace mivo::calibration;
using test::LinearTestTransformator;
using Transformation::roundToIndex;
using Transformation::saturatingTruncateToInt;

// Shared ownership matters here: the clone test casts the result of Clone to the model type and
// compares it with its own shared_from_this, so models are built with make_shared and not on the
// stack.
typedef boost::shared_ptr<LinearTestTransformator> ModelPtr;

// The two numbers are the intercept and slope of raw = c0 + c1 * mass. The result is the general
// interface pointer, so a test that wants to change a coefficient must keep the concrete object or
// cast.
ICalibrationConstantsFunctionalPtr linearConstants(double c0, double c1) {
    return boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(c0, c1);
}
// `base` is the raw width of one index step and `delay` the raw value of index 0 while the index
// offset is 0: delay 10 and base 0.5 put index 2 at 10 + 2 * 0.5 = 11.
ICalibrationConstantsPhysicalPtr tofPhysical(double delay, double base) {
    return boost::make_shared<Constants::CalibrationConstantsPhysicalTOF>(delay, base);
}

// raw = 100 + 2 m; dindex = (raw - 10) / 0.5 - offset.
ModelPtr model(double c0 = 100, double c1 = 2, double delay = 10, double base = 0.5) {
    // Both constants are made anew at each call, so two models with the same arguments are equal
    // by value without sharing an object. With the defaults, mass 5 gives raw 100 + 2 * 5 = 110
    // and dindex (110 - 10) / 0.5 = 200, the numbers that many checks below rely on.
    return boost::make_shared<LinearTestTransformator>(linearConstants(c0, c1), tofPhysical(delay, base));
}

// Construction from two empty pointers must succeed; errors come later, from the operations that
// have to read the constants.
ModelPtr emptyModel() {
    return boost::make_shared<LinearTestTransformator>(ICalibrationConstantsFunctionalPtr(),
                                                       ICalibrationConstantsPhysicalPtr());
}

TEST(TransformatorTest, ScalarConversionsComposeRawMassAndRawIndexPolicies) {
    const ModelPtr t = model();
    EXPECT_DOUBLE_EQ(t->MassToRaw(5), 110);
    EXPECT_DOUBLE_EQ(t->RawToMass(110), 5);
    // The index conversions run through the raw value: 5 becomes 110, then 200. The way back
    // undoes the two steps in the opposite order.
    EXPECT_DOUBLE_EQ(t->MassToDIndex(5), 200);
    EXPECT_DOUBLE_EQ(t->DIndexToMass(200), 5);
    EXPECT_DOUBLE_EQ(t->IndexToMass(200), 5);
    EXPECT_DOUBLE_EQ(t->IndexToRaw(2), 11);
    EXPECT_DOUBLE_EQ(t->DIndexToRaw(2.5), 11.25);
    EXPECT_DOUBLE_EQ(t->RawToDIndex(11.25), 2.5);
    EXPECT_EQ(t->degree(), 1);
}

TEST(TransformatorTest, IndexRoundingAddsAHalfAndTruncatesTowardZero) {
    const ModelPtr t = model(0, 1, 0, 1);  // raw = mass = dindex
    // The half is added before the cut, so -1.49 + 0.5 = -0.99 is cut to 0, while -1.5 + 0.5 = -1
    // stays -1. Index 0 therefore takes a range twice as wide as its neighbours, from above -1.5
    // to below 0.5.
    const struct {
        double dindex;
        int index;
    } cases[] = {{0.49, 0}, {0.5, 1}, {-1.49, 0}, {-1.5, -1}, {2.5, 3}, {-2.7, -2}};
    for (const auto& c : cases) {
        EXPECT_EQ(t->RawToIndex(c.dindex), c.index) << c.dindex;
        EXPECT_EQ(t->MassToIndex(c.dindex), c.index) << c.dindex;
    }
}

// C++ leaves a double to int conversion undefined when the truncated value does not fit, so the
// range has to be settled before the cast. NaN compares false with every bound and needs a defined
// result of its own, here INT_MIN.
TEST(TransformatorTest, IndexConversionSaturatesInsteadOfOverflowing) {
    const struct {
        double value;
        int truncated;
    } cases[] = {{1e300, INT_MAX},
                 {-1e300, INT_MIN},
                 {INFINITY, INT_MAX},
                 {-INFINITY, INT_MIN},
                 {std::nan(""), INT_MIN},
                 {2147483646.9, 2147483646},
                 {2147483647.0, INT_MAX},
                 {-2147483648.5, INT_MIN},
                 {-3.9, -3}};
    for (const auto& c : cases)
        EXPECT_EQ(saturatingTruncateToInt(c.value), c.truncated) << c.value;
    // Adding the half gives 2147483647.5, which a double holds exactly; the saturation must
    // therefore come after the addition.
    EXPECT_EQ(roundToIndex(2147483647.0), INT_MAX);
    // The same limits must hold when the value arrives through a whole conversion and not by a
    // direct call of the helper.
    EXPECT_EQ(model(0, 1, 0, 1)->MassToIndex(1e12), INT_MAX);
    EXPECT_EQ(model(0, 1, 0, 1)->RawToIndex(std::nan("")), INT_MIN);
}

TEST(TransformatorTest, IndexOffsetShiftsTheIndexAxisAndAssimilatesIntoTheConstants) {
    const ModelPtr t = model();
    const double rawOfIndex2 = t->IndexToRaw(2);
    // The offset is subtracted from the dindex, so index 0 now lies where index 2 was: raw 10 + (0
    // + 2) * 0.5 = 11.
    t->SetIndexOffset(2.0);
    EXPECT_EQ(t->GetIndexOffset(), 2.0);
    EXPECT_DOUBLE_EQ(t->IndexToRaw(0), rawOfIndex2);
    EXPECT_DOUBLE_EQ(t->RawToDIndex(rawOfIndex2), 0);
    // Assimilation moves the shift into the time delay, which goes from 10 to 11, and clears the
    // offset. Both have to change together: keeping the offset as well would shift the axis twice
    // and put index 0 at raw 12.
    t->AssimilateIndexOffset();
    EXPECT_EQ(t->GetIndexOffset(), 0.0);
    EXPECT_DOUBLE_EQ(t->IndexToRaw(0), rawOfIndex2);
    EXPECT_DOUBLE_EQ(boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(t->GetPhysicalConstants())
                         ->GetTimeDelay(),
                     rawOfIndex2);
}

TEST(TransformatorTest, SetRawStartMovesThePhysicalConstantsAndTheIndexAxisOnly) {
    const ModelPtr t = model(100, 2, 10, 0.5);
    // The first argument becomes the raw value of index 0. The second, 1000, shows up in neither
    // of the checked results.
    t->SetRawStart(12.0, 1000.0);
    EXPECT_DOUBLE_EQ(t->IndexToRaw(0), 12.0);
    EXPECT_DOUBLE_EQ(t->MassToRaw(5), 110);  // raw-mass coefficients stay
}

// Ownership is checked in both directions: changing the object that was passed in, or the one that
// a getter returned, must not reach the coefficients in use. If either were shared, MassToRaw(5)
// would fall from 110 to 10 once c0 is 0.
TEST(TransformatorTest, ConstantsAreOwnedDeepCopiesBothWays) {
    const auto functional = boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(100, 2);
    const ModelPtr t = boost::make_shared<LinearTestTransformator>(functional, tofPhysical(10, 0.5));
    functional->SetC0(0);  // the caller's object is not the model's
    EXPECT_DOUBLE_EQ(t->MassToRaw(5), 110);
    const auto copy = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalLinear>(t->GetFunctionalConstants());
    copy->SetC0(0);
    EXPECT_DOUBLE_EQ(t->MassToRaw(5), 110);
    // Two calls in one expression keep both results alive during the comparison, so different
    // addresses prove that each call made its own copy.
    EXPECT_NE(t->GetFunctionalConstants().get(), t->GetFunctionalConstants().get());

    // An empty argument leaves everything as it was.
    t->SetFunctionalConstants(ICalibrationConstantsFunctionalPtr());
    t->SetPhysicalConstants(ICalibrationConstantsPhysicalPtr());
    // The value 200 depends on all four constants (100, 2, 10 and 0.5), so this one check covers
    // both ignored setters.
    EXPECT_DOUBLE_EQ(t->MassToDIndex(5), 200);
}

// Storing comes before the type check that throws. After a refusal the getters already report the
// new constants, while conversions go on with the coefficients taken from the last accepted ones.
TEST(TransformatorTest, RefusedConstantsStayStoredButTheCoefficientsKeepTheirValues) {
    const ModelPtr t = model();
    const std::string functionalText = test::errorTextOf<std::invalid_argument>(
        [&] { t->SetFunctionalConstants(boost::make_shared<test::ViewlessFunctionalConstants>()); });
    EXPECT_EQ(functionalText,
              "mivo::calibration::Transformation::RMLinear::UpdateFunctionalConstants(const "
              "ICalibrationConstantsFunctionalPtr funConsts):\n" +
                  std::string(13, '\t') + "funConsts is not of type ICalibrationConstantsFunctionalComputationLinear.");
    EXPECT_EQ(t->GetCalibrationStrategy(), 77);  // the refused constants are stored
    EXPECT_DOUBLE_EQ(t->MassToRaw(5), 110);

    // The physical side has its own policy and its own message, which must name the physical
    // setter; the functional constants refused above remain stored meanwhile.
    const std::string physicalText = test::errorTextOf<std::invalid_argument>(
        [&] { t->SetPhysicalConstants(boost::make_shared<test::NonLinearPhysicalConstants>()); });
    EXPECT_EQ(physicalText,
              "mivo::calibration::Transformation::RILinear::UpdatePhysicalConstants(const "
              "ICalibrationConstantsPhysicalPtr funConsts):\n" +
                  std::string(13, '\t') + "funConsts is not of type ICalibrationConstantsPhysicalLinearPtr.");
    // Mass 5 still runs through 110 to 200, so neither refusal has touched a coefficient of either
    // policy.
    EXPECT_DOUBLE_EQ(t->MassToDIndex(5), 200);
}

// The blob type follows the presence of the mode info: 1 without it, 2 with this one, and 1 again
// after an empty pointer has removed it. Here an empty argument deletes, whereas the setters for
// constants ignore it.
TEST(TransformatorTest, MeasurementModeInfoIsCopiedAndAnEmptyOneRemovesIt) {
    const ModelPtr t = model();
    EXPECT_FALSE(t->GetMeasurementModeInfo());
    EXPECT_EQ(t->GetBlobTypeId(), 1);
    const IMeasurementModeInfoPtr info = boost::make_shared<Transformation::MeasurementModeInfo>(1, 0, 2, 1);
    t->SetMeasurementModeInfo(info);
    ASSERT_TRUE(t->GetMeasurementModeInfo());
    // A different address shows that the model keeps a copy, so later changes to `info` cannot
    // alter the model.
    EXPECT_NE(t->GetMeasurementModeInfo().get(), info.get());
    EXPECT_EQ(t->GetMeasurementModeInfo()->GetScanMode(), 2);
    EXPECT_EQ(t->GetBlobTypeId(), 2);
    t->SetMeasurementModeInfo(IMeasurementModeInfoPtr());
    EXPECT_FALSE(t->GetMeasurementModeInfo());
    EXPECT_EQ(t->GetBlobTypeId(), 1);
}

TEST(TransformatorTest, CloneOwnsFreshCopiesWithOffsetAndModeInfo) {
    const ModelPtr t = model();
    // Offset and mode info are set before cloning because they live outside the two constants
    // objects and would be lost if Clone rebuilt the model from the constants alone.
    t->SetIndexOffset(3.0);
    t->SetMeasurementModeInfo(boost::make_shared<Transformation::MeasurementModeInfo>(1, 1, 0, 1));
    const auto copy = boost::dynamic_pointer_cast<LinearTestTransformator>(t->Clone());
    ASSERT_TRUE(copy);
    // This holds if the clone is already owned by the returned pointer; a raw object wrapped
    // elsewhere would have no valid shared_from_this.
    EXPECT_EQ(copy->shared_from_this(), copy);
    EXPECT_EQ(copy->GetIndexOffset(), 3.0);
    EXPECT_TRUE(copy->GetMeasurementModeInfo());
    // With offset 3, dindex 7.25 is raw 10 + 10.25 * 0.5 = 15.125, so equal masses show that the
    // offset also takes part in the clone's conversions.
    EXPECT_DOUBLE_EQ(copy->DIndexToMass(7.25), t->DIndexToMass(7.25));
    // The calibration mode is kept in the constants, so writing it on the clone would change the
    // original too if the constants were shared.
    copy->SetCalibMode(5);
    EXPECT_NE(t->GetCalibMode(), 5);
    EXPECT_EQ(copy->GetCalibMode(), 5);
}

TEST(TransformatorTest, IsEqualComparesModelClassAndBothConstantsOnly) {
    const ModelPtr t = model();
    // Same four numbers as `t`, then a different offset and mode info: the comparison has to
    // overlook both and still report equality.
    const ModelPtr offset = model();
    offset->SetIndexOffset(4.0);
    offset->SetMeasurementModeInfo(boost::make_shared<Transformation::MeasurementModeInfo>(1, 1, 0, 1));
    // The constants match those of `t`, which leaves the model class as the sole reason for
    // inequality.
    const ICalibrationTransformatorConstPtr other = boost::make_shared<test::CostlyTestTransformator>(
        linearConstants(100, 2), tofPhysical(10, 0.5));
    // Each row differs from `t` in one respect, so a failing name points at the part of the
    // comparison that broke. An empty pointer is a plain false and no error.
    const struct {
        const char* name;
        ICalibrationTransformatorConstPtr other;
        bool equal;
    } cases[] = {{"same constants", model(), true},
                 {"index offset and mode info differ", offset, true},
                 {"functional constants differ", model(101, 2), false},
                 {"physical constants differ", model(100, 2, 10, 0.25), false},
                 {"other model class", other, false},
                 {"no transformator", ICalibrationTransformatorConstPtr(), false}};
    for (const auto& c : cases)
        EXPECT_EQ(t->IsEqual(c.other), c.equal) << c.name;
}

// The mass picks the centre of a window given in indices. If its lower end falls below index 0,
// the whole window is shifted up and keeps its width; it is not cut off. The result is the mass
// difference between the two ends.
TEST(TransformatorTest, WidthWindowInIndicesMovesUpToIndexZero) {
    // A quadratic axis makes the window's position visible: mass = dindex^2 via raw = sqrt(m).
    const auto t = boost::make_shared<test::SquareRootTestTransformator>(linearConstants(0, 1), tofPhysical(0, 1));
    // dindex of mass 1 is 1; width 4 evaluates [0, 4] instead of [-1, 3].
    EXPECT_DOUBLE_EQ(t->DIndexWidthToMassWidth(1.0, 4.0), 16.0);
    // dindex 4, width 2: [3, 5] stays.
    EXPECT_DOUBLE_EQ(t->DIndexWidthToMassWidth(16.0, 2.0), 25.0 - 9.0);
    // lo exactly 0 stays in place: dindex 2, width 4 -> [0, 4].
    EXPECT_DOUBLE_EQ(t->DIndexWidthToMassWidth(4.0, 4.0), 16.0);
    // With width 0 both ends coincide, so the result is exactly 0 and needs no tolerance.
    EXPECT_EQ(t->DIndexWidthToMassWidth(16.0, 0.0), 0.0);
    EXPECT_EQ(t->DIndexWidthToMassWidth(1.0, 0.0), 0.0);
    // A negative width counts as its magnitude while the window does not move.
    EXPECT_DOUBLE_EQ(t->DIndexWidthToMassWidth(16.0, -2.0), 16.0);
}

TEST(TransformatorTest, WidthWindowInMassStartsAtTheMassOfIndexZero) {
    // mass(index 0) = 100 (raw 200 at index 0); mass = raw / 2, dindex = raw - 200.
    const ModelPtr t = model(0, 2, 200, 1);
    ASSERT_DOUBLE_EQ(t->IndexToMass(0), 100);
    // The window [145, 155] is raw 290 to 310 and dindex 90 to 110, hence 20. As this axis is
    // linear, the moved windows below give 20 as well.
    EXPECT_DOUBLE_EQ(t->MassWidthToDIndexWidth(150, 10), 20);
    // Lower end below m(0): the window becomes [100, 100 + w].
    EXPECT_DOUBLE_EQ(t->MassWidthToDIndexWidth(101, 10), 20);
    // Lower end exactly m(0): the same window.
    EXPECT_DOUBLE_EQ(t->MassWidthToDIndexWidth(105, 10), 20);
    EXPECT_EQ(t->MassWidthToDIndexWidth(150, 0), 0);
    EXPECT_EQ(t->MassWidthToDIndexWidth(100, 0), 0);
    // On a falling axis m(0) is the largest mass, so every window starts there.
    const ModelPtr falling = model(1000, -2, 0, 1);
    ASSERT_DOUBLE_EQ(falling->IndexToMass(0), 500);
    // The lower end 295 is below 500, so the window becomes [500, 510], raw 0 to -20. The width is
    // reported as the magnitude 20 although the index falls with mass.
    EXPECT_DOUBLE_EQ(falling->MassWidthToDIndexWidth(300, 10), 20);
}

TEST(TransformatorTest, WidthConversionsPassPositionErrorsThrough) {
    // raw = mass = dindex - 10; raw values below 0 have no mass, so neither has index 0.
    const ModelPtr t = model(0, 1, 0, 1);
    t->rawMassPolicy().failBelow = 0;
    // The shift puts index 0 at raw -10, below the failure limit of 0, so a step that asks for the
    // mass of index 0 throws.
    t->SetIndexOffset(-10);
    EXPECT_EQ(test::errorTextOf<std::domain_error>([&] { t->MassWidthToDIndexWidth(50, 1); }),
              "raw value without mass");
    // Mass -9 is dindex 1. Width 4 gives [-1, 3], which moves to [0, 4], and its lower end has no
    // mass. The error must come out unchanged and not be turned into a width.
    EXPECT_EQ(test::errorTextOf<std::domain_error>([&] { t->DIndexWidthToMassWidth(-9, 4); }),
              "raw value without mass");
    // Mass 5 is dindex 15 and the window [14, 16] is raw 4 to 6. It never touches index 0, so the
    // conversion works despite the bad start of the axis.
    EXPECT_DOUBLE_EQ(t->DIndexWidthToMassWidth(5, 2), 2);
}

TEST(TransformatorTest, DumpListsConstantsModeInfoAndIndexOffset) {
    const ModelPtr t = model();
    t->SetIndexOffset(2.5);
    // The expected text is put together from the constants' own dumps, so this test fixes the
    // order and the frame, not their inner format.
    const std::string functional = t->GetFunctionalConstants()->ToString();
    const std::string physical = t->GetPhysicalConstants()->ToString();
    EXPECT_EQ(t->ToString(), "TemplateTestTransformator[ V1.0CTestCalibrationConstants\n" + functional + physical +
                                 "\tIndex offset[2.5] \n\t]\n");
    const IMeasurementModeInfoPtr info = boost::make_shared<Transformation::MeasurementModeInfo>(1, 0, 2, 1);
    t->SetMeasurementModeInfo(info);
    // Mode info goes between the physical constants and the offset line, which stays last.
    EXPECT_EQ(t->ToString(), "TemplateTestTransformator[ V1.0CTestCalibrationConstants\n" + functional + physical +
                                 info->ToString() + "\tIndex offset[2.5] \n\t]\n");
    // Constants of other interfaces, or none, are left out.
    const auto linearPhysical = boost::make_shared<LinearTestTransformator>(
        linearConstants(1, 2), boost::make_shared<Constants::CalibrationConstantsPhysicalLinear>());
    EXPECT_EQ(linearPhysical->ToString(), "TemplateTestTransformator[ V1.0CTestCalibrationConstants\n" +
                                              linearConstants(1, 2)->ToString() + "\tIndex offset[0] \n\t]\n");
    EXPECT_EQ(emptyModel()->ToString(),
              "TemplateTestTransformator[ V1.0CTestCalibrationConstants\n\tIndex offset[0] \n\t]\n");
}

TEST(TransformatorTest, DataPartHoldsPrefixAndConstantsTwice) {
    const ModelPtr t = model(100, 2, 10, 0.5);
    std::string text = "head ";
    // The text is appended, so "head " must survive. The physical numbers precede the functional
    // ones, the whole block is written twice, and one more space closes it.
    t->SerializeDataToString(text);
    std::string physical, functional;
    boost::dynamic_pointer_cast<ICalibrationSerializationConstants>(t->GetPhysicalConstants())->Serialize(physical);
    boost::dynamic_pointer_cast<ICalibrationSerializationConstants>(t->GetFunctionalConstants())
        ->Serialize(functional);
    const std::string block = "V1.0CTestCalibrationConstants " + physical + functional;
    EXPECT_EQ(text, "head " + block + block + " ");
    // Spelling out the block guards against an error shared by the model and the separate
    // Serialize calls above.
    EXPECT_EQ(block, "V1.0CTestCalibrationConstants 10 0.5 100 2 ");
}

TEST(TransformatorTest, WithoutConstantsConvertsByDefaultsAndRefusesWhatNeedsThem) {
    const ModelPtr t = emptyModel();
    EXPECT_DOUBLE_EQ(t->IndexToRaw(7), 7);  // raw offset 0, raw step 1
    EXPECT_FALSE(t->GetFunctionalConstants());
    EXPECT_FALSE(t->GetPhysicalConstants());
    // IsEqual is listed for an empty model on the left, on the right and on both sides: missing
    // constants raise an error there and do not count as a difference.
    const std::function<void()> operations[] = {
        [&] { t->GetCalibrationStrategy(); },
        [&] { t->GetCalibMode(); },
        [&] { t->SetCalibMode(1); },
        [&] { t->IsEqual(emptyModel()); },
        [&] { t->IsEqual(model()); },
        [&] { model()->IsEqual(t); },
        [&] { t->SetRawStart(1, 2); },
        [&] {
            std::string s;
            t->SerializeDataToString(s);
        },
    };
    for (const auto& op : operations) {
        const std::string text = test::errorTextOf<std::logic_error>(op);
        // rfind with position 0 can match at the start alone, so this is a prefix test: the
        // message has to begin with the qualified name of the operation's class.
        EXPECT_EQ(text.rfind("mivo::calibration::Transformation::Transformator::", 0), 0u) << text;
        EXPECT_NE(text.find("the transformator holds no"), std::string::npos) << text;
    }
}

TEST(TransformatorTest, LegacyFaceForwardsToTheSerializationOperations) {
    const ModelPtr t = model();
    // The calls go through the legacy base reference, so they reach the model by way of the old
    // interface. The model answers with the fixed byte 0x42 and the word "test", which proves the
    // forwarding and says nothing about a real format.
    const wyrlegacy::ICalibSerialization& legacy = *t;
    std::vector<unsigned char> blob;
    legacy.SerializeToBlob(blob);
    std::string text;
    legacy.SerializeToString(text);
    EXPECT_EQ(blob, std::vector<unsigned char>{0x42});
    EXPECT_EQ(text, "test");
}

} // namespace
