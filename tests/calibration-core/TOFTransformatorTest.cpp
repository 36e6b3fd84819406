// The first-generation time-of-flight models: conversions of both relations,
// the quadratic's unreachable times, monotonic and usable ranges, blob type
// ids, data part and dump, setters that refuse constants, and copies that share
// their constants.
#include "tests/calibration-core/TimeOfFlightFixtures.h"
#include "tests/support/ErrorText.h"
#include "tests/support/TemplateTestTransformator.h"

#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFLinear.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace mivo;
using namespace mivo::calibration;
using namespace mivo::calibration::Transformation;
using test::errorTextOf;
using test::tof1;
using test::tofPhysical;

// Marks an open upper end, expected where the curve has no vertex at all. It is compared by plain
// equality, never through a tolerance derived from it.
const double kInf = std::numeric_limits<double>::infinity();
// Compared as the whole text for RawToMass and DIndexToMass alike, so the index path has to let
// the error of the time conversion through unchanged.
const char* const kComplex = "complex valued solution in computation due to invalid calibration constants/value range";

// The linear model takes the same kind of constants as the quadratic one, with the third
// coefficient fixed at 0, so both can be built from equal numbers and compared.
boost::shared_ptr<CalibrationTransformatorTOFLinear> linearModel(double c0, double c1) {
    return boost::make_shared<CalibrationTransformatorTOFLinear>(tof1(c0, c1, 0), tofPhysical());
}
boost::shared_ptr<CalibrationTransformatorTOFQuadratic> quadraticModel(double c0, double c1, double c2) {
    return boost::make_shared<CalibrationTransformatorTOFQuadratic>(tof1(c0, c1, c2), tofPhysical());
}

// The tolerance is relative to the expected value but never drops below 1e-12. Without that floor
// an expected 0 would leave a tolerance of 0 and demand a bit-exact result.
void expectNear(double actual, double expected) {
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << "expected " << expected;
}

// The rows follow time = c0 + sqrt(c1 * mass) + c2 * mass. With c0 0, c1 1 and c2 0.1, mass 4
// gives 2 + 0.4 = 2.4. With c0 0 the curve is mirrored through the origin, so time -2.4 gives mass
// -4.
struct ConversionCase {
    double c0, c1, c2;
    bool toRaw;  // MassToRaw, else RawToMass
    double in, out;
};

TEST(TOFTransformatorTest, ConvertsBetweenFlightTimeAndMassBothWays) {
    // Most rows come in pairs that run the same point in both directions. The rows with an input
    // equal to c0 pin the origin: a time of exactly c0 is mass 0.
    const ConversionCase cases[] = {
        {0, 4, 0, true, 9, 6},       {0, 4, 0, false, 6, 9},     {0, 4, 0, false, -6, -9},
        {0, 4, 0, true, -9, -6},     {0, 4, 0, false, 0, 0},     {3, 4, 0, false, 3, 0},
        {0, 1, 0.1, true, 4, 2.4},   {0, 1, 0.1, false, 2.4, 4}, {0, 1, 0.1, false, -2.4, -4},
        {0, 1, -0.1, false, 1.6, 4}, {0, 1, -0.1, true, 4, 1.6}, {5, 1, 0.1, false, 5, 0},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "c0 " << c.c0 << " c1 " << c.c1 << " c2 " << c.c2 << " in " << c.in);
        // The first branch is converted to the interface pointer by hand to give the conditional
        // operator one common type; the second branch then converts implicitly.
        const ICalibrationTransformatorPtr t =
            c.c2 == 0 ? ICalibrationTransformatorPtr(linearModel(c.c0, c.c1)) : quadraticModel(c.c0, c.c1, c.c2);
        expectNear(c.toRaw ? t->MassToRaw(c.in) : t->RawToMass(c.in), c.out);
    }
}

TEST(TOFTransformatorTest, QuadraticRefusesTimesItsParabolaCannotReach) {
    const auto t = quadraticModel(0, 1, -0.1);  // |t - c0| reaches at most c1 / (4 |c2|) = 2.5
    // In the root x of the mass the time is x - 0.1 x², which peaks at x = 5 with 2.5. A time of 3
    // therefore has no real root, and the mirrored negative side fails in the same way.
    EXPECT_EQ(errorTextOf<std::logic_error>([&] { t->RawToMass(3); }), kComplex);
    EXPECT_EQ(errorTextOf<std::logic_error>([&] { t->RawToMass(-3); }), kComplex);
    // This is exactly the peak, where the two roots meet and the discriminant is 0. The limit
    // itself still has to convert.
    EXPECT_NO_THROW(t->RawToMass(2.5));
    // The index is turned into a time first, so an index whose time lies beyond 2.5 runs into the
    // same refusal.
    EXPECT_EQ(errorTextOf<std::logic_error>([&] { t->DIndexToMass(3); }), kComplex);
    // Linear never fails, however far the time.
    EXPECT_TRUE(std::isfinite(linearModel(0, 4)->RawToMass(-1e9)));
}

TEST(TOFTransformatorTest, IndexConversionsPlaceTheTimeOnTheDigitizerGrid) {
    // The grid starts at time 2 with a step of 0.5, so index i stands for time 2 + 0.5 i. Time 6,
    // which belongs to mass 9, is index 8.
    const auto t = boost::make_shared<CalibrationTransformatorTOFLinear>(tof1(0, 4, 0), tofPhysical(2, 0.5));
    expectNear(t->MassToDIndex(9), (6 - 2) / 0.5);  // time 6
    expectNear(t->DIndexToMass(8), 9);
    // MassToIndex returns a whole index while MassToDIndex keeps the fraction, hence the exact
    // comparison here and the tolerance above.
    EXPECT_EQ(t->MassToIndex(9), 8);
    expectNear(t->IndexToRaw(8), 6);
}

// The mass is only the point from which the range is asked for. The expected range does not begin
// there but at mass 0, so rows that differ in nothing but the mass expect the same ends.
struct RangeCase {
    double c1, c2, mass;
    double first, second;
};

TEST(TOFTransformatorTest, MonotonicRangeStartsAtMassZeroAndEndsAtTheVertex) {
    // A falling quadratic has its vertex at mass c1 / (4 c2²): c1 1 and c2 -0.1 give 1 / 0.04 =
    // 25, and c1 1e6 with c2 -2 gives 1e6 / 16 = 62500. With c2 at 0 or above the time keeps
    // rising and the range stays open.
    const RangeCase cases[] = {
        {4, 0, 0, 0, kInf},      {4, 0, 1e6, 0, kInf},   {1, 0.1, 4, 0, kInf},
        {1, -0.1, 4, 0, 25},     {1, -0.1, 0, 0, 25},    {1e6, -2, 1000, 0, 1e6 / 16},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "c1 " << c.c1 << " c2 " << c.c2 << " mass " << c.mass);
        const ICalibrationTransformatorPtr t =
            c.c2 == 0 ? ICalibrationTransformatorPtr(linearModel(0, c.c1)) : quadraticModel(0, c.c1, c.c2);
        const std::pair<double, double> range = t->monotonicMassRange(c.mass);
        expectNear(range.first, c.first);
        // An open end needs its own branch: a tolerance of 1e-9 times infinity is itself infinite
        // and would accept a finite end as well.
        if (std::isinf(c.second)) {
            EXPECT_EQ(range.second, kInf);
        } else {
            EXPECT_NEAR(range.second, c.second, 1e-9 * c.second);
        }
        // The usable range of a TOF model is the monotonic range at its first argument.
        const std::pair<double, double> usable = t->usableMassRange(c.mass, 12345);
        // Compared without tolerance, because both calls have to give the very same pair; the
        // second argument, 12345, must leave no trace in it.
        EXPECT_EQ(usable, range);
        // Both ends of the quadratic's range convert both ways.
        EXPECT_NO_THROW(t->RawToMass(t->MassToRaw(range.first)));
        if (std::isfinite(range.second)) {
            // At the vertex the discriminant is 0, so the way from mass to time and back must not
            // tip over into the complex-solution error through rounding.
            EXPECT_NO_THROW(t->RawToMass(t->MassToRaw(range.second)));
        }
    }
}

TEST(TOFTransformatorTest, MonotonicRangeRefusesNegativeMassesAndFallingStretches) {
    // Mass -1 converts well enough in MassToRaw, but a monotonic range is defined from mass 0
    // upwards only, so the request is refused instead of being clamped to 0.
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { linearModel(0, 4)->monotonicMassRange(-1); }),
              "Mass->time mapping not defined for specified value of 'm0'");
    // Mass 36 lies past the vertex at 25, where time falls again: 6 - 3.6 = 2.4, the same time as
    // mass 16 with 4 - 1.6. No rising range contains it.
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { quadraticModel(0, 1, -0.1)->monotonicMassRange(36); }),
              "Polynomial not strictly monotonously increasing at x0.");
}

// The id depends on both flags together and does not count up with them: 2 stands for both set, 3
// for compensation alone and 4 for mode info alone.
struct BlobIdCase {
    bool compensated, modeInfo;
    unsigned short id;
};

TEST(TOFTransformatorTest, BlobTypeIdFollowsCompensationAndModeInfo) {
    const BlobIdCase cases[] = {{false, false, 1}, {true, true, 2}, {true, false, 3}, {false, true, 4}};
    for (const BlobIdCase& c : cases) {
        // The loop variable doubles as a factor for c2, giving 0 for the linear model and 0.1 for
        // the quadratic one. Both must report the same id, so a blob's type id does not tell the
        // two models apart.
        for (int quadratic = 0; quadratic < 2; ++quadratic) {
            SCOPED_TRACE(testing::Message() << "compensated " << c.compensated << " mode info " << c.modeInfo
                                            << " quadratic " << quadratic);
            const ICalibrationConstantsFunctionalPtr f =
                c.compensated ? test::tof1Compensated(0, 4, quadratic * 0.1) : tof1(0, 4, quadratic * 0.1);
            ICalibrationTransformatorPtr t;
            if (quadratic)
                t = boost::make_shared<CalibrationTransformatorTOFQuadratic>(f, tofPhysical());
            else
                t = boost::make_shared<CalibrationTransformatorTOFLinear>(f, tofPhysical());
            if (c.modeInfo)
                t->SetMeasurementModeInfo(boost::make_shared<MeasurementModeInfo>(1, 0, 0, 0));
            // The cast yields a second interface to the same object, not a copy, so s also sees
            // the mode info that is removed through t further down.
            const auto s = boost::dynamic_pointer_cast<ICalibrationSerializationTransformators>(t);
            EXPECT_EQ(s->GetBlobTypeId(), c.id);
            // The strategy follows compensation alone: 9 with it, 1 without, whether or not mode
            // info is set. Only the blob id tells these cases apart.
            EXPECT_EQ(t->GetCalibrationStrategy(), c.compensated ? 9 : 1);
            // Removing the mode info makes a reference calibration an ordinary one.
            t->SetMeasurementModeInfo(IMeasurementModeInfoPtr());
            // A null pointer is the way to clear the mode info. Id 2 falls back to 3 and id 4 to
            // 1, so the id is worked out from the current state and not fixed when the model is
            // built.
            EXPECT_EQ(s->GetBlobTypeId(), c.compensated ? 3 : 1);
        }
    }
}

TEST(TOFTransformatorTest, DataPartHoldsPrefixAndConstantsTwiceAndDumpNamesTheModel) {
    const auto t = boost::make_shared<CalibrationTransformatorTOFQuadratic>(tof1(1.5, 4, 0.25), tofPhysical(2, 0.5));
    EXPECT_EQ(t->GetSerializationPrefix(), "V3.0CTOFCalibrationConstants");
    // The text starts out filled to show that serializing appends to the string and leaves what it
    // already held.
    std::string text = "head ";
    t->SerializeDataToString(text);
    // After the prefix come the grid start 2, the step 0.5 and the coefficients. The second one is
    // written as 1e12 / c1, so c1 4 appears as 250000000000 and not as 4.
    const std::string block = "V3.0CTOFCalibrationConstants 2 0.5 1.5 250000000000 0.25 -1 ";
    // The block is written twice, and one more blank follows the second copy. Anything that parses
    // this part depends on that exact layout.
    EXPECT_EQ(text, "head " + block + block + " ");

    const std::string dump = t->ToString();
    // Only the first line is compared in full; the constants dumped below it are checked by their
    // class names, so their own format can change without touching this test.
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "CalibrationTransformatorTOFQuadratic[ V3.0CTOFCalibrationConstants");
    EXPECT_NE(dump.find("CalibrationConstantsFunctionalTOF1"), std::string::npos);
    EXPECT_NE(dump.find("CalibrationConstantsPhysicalTOF"), std::string::npos);
    const std::string closing = "\tIndex offset[0] \n\t]\n";
    // Anchored at the very end of the dump, so nothing may follow the closing bracket. A dump
    // shorter than the closing text would make substr throw.
    EXPECT_EQ(dump.substr(dump.size() - closing.size()), closing);
    const std::string linearDump = linearModel(0, 4)->ToString();
    EXPECT_EQ(linearDump.substr(0, linearDump.find('\n')),
              "CalibrationTransformatorTOFLinear[ V3.0CTOFCalibrationConstants");
}

TEST(TOFTransformatorTest, RefusedConstantsLeaveTheModelUnchanged) {
    const auto quadratic = quadraticModel(0, 1, 0.1);
    // Linear constants lack the quadratic view.
    EXPECT_EQ(errorTextOf<std::invalid_argument>([&] {
                  // The message is compared as a whole, tabs included, so rewording or
                  // re-indenting it in the model breaks this check.
                  quadratic->SetFunctionalConstants(
                      boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(1.0, 2.0));
              }),
              "mivo::calibration::Transformation::RMQuadratic::UpdateFunctionalConstants(const "
              "ICalibrationConstantsFunctionalPtr funConsts):\n\t\t\t\t\t\t\t\t\t\t\t\t\tfunConsts is not of type "
              "ICalibrationConstantsFunctionalComputationQuadratic.");
    // Strategy, type of the constants and a conversion are all checked after the throw: the new
    // constants must be tested before anything is stored. sqrt(4) + 0.1 * 4 is still 2.4.
    EXPECT_EQ(quadratic->GetCalibrationStrategy(), 1);
    EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(quadratic->GetFunctionalConstants()));
    expectNear(quadratic->MassToRaw(4), 2.4);

    const auto linear = linearModel(0, 4);
    // The linear model asks only for the linear view, so it takes constants without any view to
    // make it refuse.
    EXPECT_NE(errorTextOf<std::invalid_argument>(
                  [&] { linear->SetFunctionalConstants(boost::make_shared<test::ViewlessFunctionalConstants>()); })
                  .find("is not of type ICalibrationConstantsFunctionalComputationLinear."),
              std::string::npos);
    EXPECT_EQ(linear->GetCalibrationStrategy(), 1);
    // Physical constants are checked in the same way as functional ones, and the grid in use has
    // to survive the refusal.
    EXPECT_NE(errorTextOf<std::invalid_argument>(
                  [&] { linear->SetPhysicalConstants(boost::make_shared<test::NonLinearPhysicalConstants>()); })
                  .find("funConsts is not of type ICalibrationConstantsPhysicalLinearPtr."),
              std::string::npos);
    EXPECT_TRUE(boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(linear->GetPhysicalConstants()));
    expectNear(linear->MassToRaw(9), 6);
}

TEST(TOFTransformatorTest, CloneIsAnEqualModelOfTheSameClassOnly) {
    const auto quadratic = quadraticModel(1, 4, 0.25);
    // The index offset is set on the model itself, not through its constants, so the clone has to
    // carry it over separately.
    quadratic->SetIndexOffset(3);
    const auto copy = boost::dynamic_pointer_cast<CalibrationTransformatorTOFQuadratic>(quadratic->Clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsEqual(quadratic));
    EXPECT_EQ(copy->GetIndexOffset(), 3);
    // Exact equality is intended: the copy computes with the same coefficients, so not even the
    // last bit may differ.
    EXPECT_EQ(copy->MassToRaw(7), quadratic->MassToRaw(7));
    // With c2 0 both models hold the same numbers and convert alike, yet they are not equal,
    // because the class is part of the comparison.
    EXPECT_FALSE(quadraticModel(1, 4, 0)->IsEqual(
        boost::make_shared<CalibrationTransformatorTOFLinear>(tof1(1, 4, 0), tofPhysical())));
}

// A copy shares the source's constants; whatever changes them on either side leaves
// the other side's constants, coefficients and calib mode as they were.
TEST(TOFTransformatorTest, ACopySharesConstantsThatAChangeOnEitherSideReplaces) {
    // Each change takes the interface by reference, so the same entry can be run on the copy and
    // on the source.
    struct Change {
        const char* name;
        std::function<void(ICalibrationTransformator&)> apply;
    };
    const Change changes[] = {
        {"SetCalibMode", [](ICalibrationTransformator& t) { t.SetCalibMode(3); }},
        {"AssimilateIndexOffset",
         [](ICalibrationTransformator& t) {
             // An offset other than 0 has to be set first; otherwise there would be nothing to
             // fold into the constants and the check that something changed would fail.
             t.SetIndexOffset(2.5);
             t.AssimilateIndexOffset();
         }},
        {"SetRawStart", [](ICalibrationTransformator& t) { t.SetRawStart(40, 1e6); }},
        {"SetFunctionalConstants", [](ICalibrationTransformator& t) { t.SetFunctionalConstants(tof1(2, 3, 0.5)); }},
        {"AdoptFunctionalConstants",
         [](ICalibrationTransformator& t) { t.AdoptFunctionalConstants(tof1(2, 3, 0.5)); }},
        {"SetPhysicalConstants", [](ICalibrationTransformator& t) { t.SetPhysicalConstants(tofPhysical(7, 2)); }},
        {"AdoptPhysicalConstants", [](ICalibrationTransformator& t) { t.AdoptPhysicalConstants(tofPhysical(7, 2)); }},
    };
    for (const Change& change : changes) {
        for (const bool changeTheCopy : {true, false}) {
            SCOPED_TRACE(std::string(change.name) + (changeTheCopy ? " on the copy" : " on the source"));
            // Built anew for each run, since the change of the previous run would otherwise still
            // be in the pair.
            const ICalibrationTransformatorPtr source = quadraticModel(1, 4, 0.25);
            const ICalibrationTransformatorPtr copy = CloneTransformator(source);
            // These references only choose which side is changed and which is watched; the two
            // smart pointers above keep both objects alive.
            ICalibrationTransformator& changed = changeTheCopy ? *copy : *source;
            const ICalibrationTransformator& other = changeTheCopy ? *source : *copy;
            const ICalibrationConstantsFunctionalPtr functional = other.GetFunctionalConstants();
            const ICalibrationConstantsPhysicalPtr physical = other.GetPhysicalConstants();
            // The view is the object the model works with, so writing into shared constants
            // instead of replacing them would show up here.
            const auto view = other.ViewFunctionalConstants();
            // Plain numbers taken before the change cannot be altered through a shared object,
            // unlike pointers, so they are the independent witness of an unwanted effect.
            const double mass = other.IndexToMass(5), raw = other.IndexToRaw(5);
            const int calibMode = other.GetCalibMode();

            change.apply(changed);
            // One of the two kinds of constants has to differ, not both: a new grid may leave the
            // functional constants equal, and new coefficients may leave the physical ones equal.
            // This keeps the checks below from passing on a change that did nothing.
            EXPECT_FALSE(changed.GetFunctionalConstants()->IsEqual(functional) &&
                         changed.GetPhysicalConstants()->IsEqual(physical));
            EXPECT_TRUE(other.GetFunctionalConstants()->IsEqual(functional));
            EXPECT_TRUE(other.GetPhysicalConstants()->IsEqual(physical));
            EXPECT_TRUE(view->IsEqual(functional));
            EXPECT_EQ(other.GetCalibMode(), calibMode);
            EXPECT_EQ(other.IndexToMass(5), mass);
            EXPECT_EQ(other.IndexToRaw(5), raw);
        }
    }
}

TEST(TOFTransformatorTest, AdoptedConstantsAreKeptAndTheViewIsTheStoredObject) {
    const auto model = quadraticModel(0, 1, 0.1);
    const auto view = model->ViewFunctionalConstants();
    // Addresses are compared, not values: asking twice must not produce two copies.
    EXPECT_EQ(model->ViewFunctionalConstants().get(), view.get());
    const ICalibrationConstantsFunctionalPtr fresh = tof1(2, 4, 0.5);
    model->AdoptFunctionalConstants(fresh);
    // Adopting stores the object handed in without copying it. From here on fresh and the model
    // share it, so the caller should no longer alter it.
    EXPECT_EQ(model->ViewFunctionalConstants().get(), fresh.get());
    // The new coefficients are in use at once: 2 + sqrt(4 * 4) + 0.5 * 4 = 8.
    expectNear(model->MassToRaw(4), 8);
    // A view taken before still holds the constants of then.
    const auto before = boost::dynamic_pointer_cast<const ICalibrationConstantsFunctionalTOF1>(view);
    ASSERT_TRUE(before);
    // The old object was replaced, not overwritten, so whoever still holds a view goes on reading
    // 0 and 0.1.
    EXPECT_EQ(before->GetC0(), 0);
    EXPECT_EQ(before->GetC2(), 0.1);

    // Refused like a set: the adopted constants stay those of before.
    EXPECT_THROW(
        model->AdoptFunctionalConstants(boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(1.0, 2.0)),
        std::invalid_argument);
    // Same address as before the refused call, which proves more than equal values would: the
    // stored pointer was never exchanged.
    EXPECT_EQ(model->ViewFunctionalConstants().get(), fresh.get());
    expectNear(model->MassToRaw(4), 8);
}

} // namespace
