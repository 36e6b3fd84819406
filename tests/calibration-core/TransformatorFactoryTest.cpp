// The factory's dispatch by constants interfaces, its choice of model from the
// coefficients, and its error texts.
#include "StandInModels.h"

#include "tests/support/ErrorText.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/transformation/CalibrationPolynomialSimple.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace cal = mivo::calibration;
using mivo::test::RecordingFactory;
// Names the kind of model the recording factory last chose. The tests compare this value, in
// lastModel, instead of inspecting the built object.
typedef RecordingFactory::Model Model;

namespace {

// NaN compares unequal to everything, zero included, so a coefficient of NaN counts as a term that
// is present.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TransformatorFactoryTest, TOFModelFollowsTheExactValueOfC2) {
    const struct {
        // The comparison with zero has no tolerance: 1e-300 already asks for the quadratic model,
        // while -0.0 equals 0.0 and stays linear.
        double c2;
        Model model;
    } cases[] = {{0.0, Model::TOFLinear},
                 {-0.0, Model::TOFLinear},
                 {1e-300, Model::TOFQuadratic},
                 {kNaN, Model::TOFQuadratic},
                 {-2.0, Model::TOFQuadratic}};
    for (const auto& c : cases) {
        // A new factory per case, so that lastModel cannot still hold the answer of an earlier
        // case.
        RecordingFactory factory;
        factory.createTransformator(cal::createConstantsFunctionalTOF1(1, 2e11, c.c2),
                                    cal::createConstantsPhysicalTOF(1, 2));
        EXPECT_EQ(c.model, factory.lastModel) << c.c2;
        RecordingFactory numbers;
        // The route from plain numbers takes c2 as its last argument and must reach the same
        // choice as the route from constants.
        numbers.createTransformatorTof(1, 2, 3, 4, c.c2);
        EXPECT_EQ(c.model, numbers.lastModel) << c.c2;
    }
}

TEST(TransformatorFactoryTest, TOF2ModelFollowsShiftCubicAndQuadraticTerms) {
    const struct {
        // A nonzero or NaN c3 or dm gives the cubic model on its own, even with c2 at 0. Only when
        // both are zero does c2 decide between linear and quadratic, so 0, 0, 1 is cubic and 1, 0,
        // 0 is quadratic.
        double c2, c3, dm;
        Model model;
    } cases[] = {
        {0, 0, 0, Model::TOF2Linear},   {-0.0, -0.0, -0.0, Model::TOF2Linear}, {1, 0, 0, Model::TOF2Quadratic},
        {0, 0, 1, Model::TOF2Cubic},    {0, 1, 0, Model::TOF2Cubic},           {0, kNaN, 0, Model::TOF2Cubic},
        {0, 0, kNaN, Model::TOF2Cubic}, {kNaN, 0, 0, Model::TOF2Quadratic},
    };
    for (const auto& c : cases) {
        RecordingFactory factory;
        factory.createTransformator(cal::createConstantsFunctionalTOF2(1, 2e11, c.c2, c.c3, c.dm),
                                    cal::createConstantsPhysicalTOF(1, 2));
        // The three coefficients are printed on failure, since the table rows have no names.
        EXPECT_EQ(c.model, factory.lastModel) << c.c2 << " " << c.c3 << " " << c.dm;
    }
}

TEST(TransformatorFactoryTest, TemperatureCompensatedConstantsTakeTheirFamilysRow) {
    RecordingFactory factory;
    // The compensated constants go through the same choice as the plain ones: c2 is 0.5 here,
    // hence the quadratic model.
    factory.createTransformator(cal::createConstantsFunctionalTOF1TemperatureCompensation(
                                    0, 1e12, 0.5, {20}, cal::TemperatureCompensationMode(2)),
                                cal::createConstantsPhysicalTOF(0, 1));
    EXPECT_EQ(Model::TOFQuadratic, factory.lastModel);
    // The default constants lead to the linear model. Each call overwrites lastModel, so its check
    // has to come before the next call.
    factory.createTransformator(cal::createConstantsFunctionalTOF2TemperatureCompensation(),
                                cal::createConstantsPhysicalTOF(0, 1));
    EXPECT_EQ(Model::TOF2Linear, factory.lastModel);
}

TEST(TransformatorFactoryTest, ModelChoiceOfTheOtherFamilies) {
    // In the Vindrel rows with 1e9, a third coefficient of 1.0 or -1.0 still gives the linear
    // model and 1.5 the quadratic one. The row with -1 and 0 is quadratic as well, so the third
    // coefficient does not decide alone.
    const struct {
        cal::ICalibrationConstantsFunctionalPtr functional;
        cal::ICalibrationConstantsPhysicalPtr physical;
        Model model;
    } cases[] = {
        {cal::createConstantsFunctionalVindrel(0, 1e9, 1.0), cal::createConstantsPhysicalVindrel(),
         Model::VindrelLinear},
        {cal::createConstantsFunctionalVindrel(0, 1e9, -1.0), cal::createConstantsPhysicalVindrel(),
         Model::VindrelLinear},
        {cal::createConstantsFunctionalVindrel(0, 1e9, 1.5), cal::createConstantsPhysicalVindrel(),
         Model::VindrelQuadratic},
        {cal::createConstantsFunctionalVindrel(0, -1, 0), cal::createConstantsPhysicalVindrel(),
         Model::VindrelQuadratic},
        {cal::createConstantsFunctionalLinear(), cal::createConstantsPhysicalLinear(), Model::Linear},
        {cal::createConstantsFunctionalFTMS04(1, 2, 4), cal::createConstantsPhysicalFTMS(), Model::FTMS04},
        {cal::createConstantsFunctionalFTMS1356(1, 2, 3, 5), cal::createConstantsPhysicalFTMS(), Model::FTMS15},
    };
    for (const auto& c : cases) {
        RecordingFactory factory;
        // Takes the general interface pointers, so the factory has to find the family from the
        // objects themselves.
        factory.createTransformator(c.functional, c.physical);
        EXPECT_EQ(c.model, factory.lastModel) << c.functional->ToString();
    }
}

// Made for the model alone, the constants are kept by the time-of-flight models and
// copied by the others; the model is the one createTransformator builds.
TEST(TransformatorFactoryTest, KeepingBuildsTheSameModelsAndOnlyTheTimeOfFlightOnesKeepTheConstants) {
    const struct {
        cal::ICalibrationConstantsFunctionalPtr functional;
        cal::ICalibrationConstantsPhysicalPtr physical;
        // Whether the model must hold the caller's own functional constants object instead of a
        // copy.
        bool kept;
    } cases[] = {
        {cal::createConstantsFunctionalTOF1(1, 2e11, 0), cal::createConstantsPhysicalTOF(1, 2), true},
        {cal::createConstantsFunctionalTOF1(1, 2e11, 3), cal::createConstantsPhysicalTOF(1, 2), true},
        {cal::createConstantsFunctionalTOF2(1, 2e11, 0, 0, 0), cal::createConstantsPhysicalTOF(1, 2), true},
        {cal::createConstantsFunctionalTOF2(1, 2e11, 3, 0, 0), cal::createConstantsPhysicalTOF(1, 2), true},
        {cal::createConstantsFunctionalTOF2(1, 2e11, 3, 1e-3, 0.5), cal::createConstantsPhysicalTOF(1, 2), true},
        {cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2e11, 3, 0, 0, {25.0, 26.0},
                                                                   cal::TemperatureCompensationMode(2)),
         cal::createConstantsPhysicalTOF(1, 2), true},
        {cal::createConstantsFunctionalVindrel(0, 1e9, 1.5), cal::createConstantsPhysicalVindrel(), false},
        {cal::createConstantsFunctionalLinear(), cal::createConstantsPhysicalLinear(), false},
        {cal::createConstantsFunctionalFTMS04(1, 2, 4), cal::createConstantsPhysicalFTMS(), false},
    };
    // The real factory, not the recording one, because the test compares the dynamic types and
    // results of the models it builds.
    const cal::Transformation::CalibrationTransformatorFactory factory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.functional->ToString());
        // Both models come from the same pair of constants, so a difference between them can only
        // stem from the way they were created.
        const cal::ICalibrationTransformatorPtr copied = factory.createTransformator(c.functional, c.physical);
        const cal::ICalibrationTransformatorPtr keeping = factory.createTransformatorKeeping(c.functional, c.physical);
        // Given a reference to a polymorphic object, typeid reports the class of the object
        // itself. The named references also keep the smart pointer's dereference out of the typeid
        // expression.
        const cal::ICalibrationTransformator& copiedModel = *copied;
        const cal::ICalibrationTransformator& keepingModel = *keeping;
        EXPECT_EQ(typeid(copiedModel), typeid(keepingModel));
        EXPECT_EQ(copied->ToString(), keeping->ToString());
        const double copiedMass = copied->IndexToMass(100), keepingMass = keeping->IndexToMass(100);
        // NaN is not equal to itself, so a case where both models yield NaN has to be accepted
        // separately. Other masses must match exactly.
        EXPECT_TRUE(copiedMass == keepingMass || (std::isnan(copiedMass) && std::isnan(keepingMass)));
        // This compares addresses, not contents: a model from createTransformator must hold an
        // object other than the caller's, in the time-of-flight families too.
        EXPECT_NE(copied->ViewFunctionalConstants().get(), c.functional.get());
        // Checks both directions: the same object where kept is true, and a different one where it
        // is false.
        EXPECT_EQ(keeping->ViewFunctionalConstants().get() == c.functional.get(), c.kept);
    }
}

TEST(TransformatorFactoryTest, RefusesMismatchedUnknownAndMissingConstants) {
    // The two texts separate a known family with the wrong partner from functional constants that
    // fit no family.
    const std::string typesDiffer =
        "CalibrationTransformatorFactory::createTransformator: invalid calibration constants: types differ";
    const std::string typeUnknown =
        "CalibrationTransformatorFactory::createTransformator: invalid transformator: type unknown";
    RecordingFactory factory;
    EXPECT_EQ(typesDiffer, mivo::test::errorTextOf<std::invalid_argument>([&] {
                  factory.createTransformator(cal::createConstantsFunctionalTOF2(),
                                              cal::createConstantsPhysicalVindrel());
              }));
    // A null physical pointer is reported like a partner of the wrong family, since the functional
    // constants were recognised.
    EXPECT_EQ(typesDiffer, mivo::test::errorTextOf<std::invalid_argument>([&] {
                  factory.createTransformator(cal::createConstantsFunctionalTOF1(),
                                              cal::ICalibrationConstantsPhysicalPtr());
              }));
    // A null functional pointer matches no family, so the error is the unknown type although the
    // physical constants are valid.
    EXPECT_EQ(typeUnknown, mivo::test::errorTextOf<std::invalid_argument>([&] {
                  factory.createTransformator(cal::ICalibrationConstantsFunctionalPtr(),
                                              cal::createConstantsPhysicalTOF());
              }));
    EXPECT_EQ("mivo::calibration::Transformation::CalibrationTransformatorFactory::createTransformatorTof: funcConsts "
              "is not of type ICalibrationConstantsFunctionalTOF1",
              mivo::test::errorTextOf<std::invalid_argument>([&] {
                  // Called directly, the family's own method names itself and the interface it
                  // expected, in place of the general text of the dispatch.
                  factory.createTransformatorTof(cal::createConstantsFunctionalTOF2(),
                                                 cal::createConstantsPhysicalTOF());
              }));
    EXPECT_EQ("mivo::calibration::Transformation::CalibrationTransformatorFactory::createTransformatorTof2: "
              "funcConsts is not of type ICalibrationConstantsFunctionalTOF2",
              mivo::test::errorTextOf<std::invalid_argument>([&] {
                  factory.createTransformatorTof2(cal::createConstantsFunctionalTOF1(),
                                                  cal::createConstantsPhysicalTOF());
              }));
    // A direct caller's physical constants of another family are refused like the dispatch refuses them.
    EXPECT_EQ(typesDiffer, mivo::test::errorTextOf<std::invalid_argument>([&] {
                  // The functional constants are right here, so the call passes that check and is
                  // refused for the physical ones.
                  factory.createTransformatorTof2(cal::createConstantsFunctionalTOF2(),
                                                  cal::createConstantsPhysicalLinear());
              }));
    // One factory serves all the calls above, so this single count shows that no refused call got
    // as far as choosing a model.
    EXPECT_EQ(0, factory.choices);
}

TEST(TransformatorFactoryTest, FTMSModesOutsideTheModelsAreRefused) {
    RecordingFactory factory;
    const std::string mode36 = "CalibrationTransformatorFactory::createTransformatorIcr: mode 3 and 6 not supported";
    const std::string unknownIcr = "unknown icr mode in serialization";
    // From constants, then from plain numbers, whose constants are checked first.
    const struct {
        // Modes 3 and 6 share one text on both routes. Mode 2 names the method that refused it,
        // which differs by route, and 7 and -1 lie outside 0 to 6 at either end.
        int mode;
        std::string message;
        std::string fromNumbers;
    } cases[] = {
        {3, mode36, mode36},
        {6, mode36, mode36},
        {2, "CalibrationTransformatorFactory::createTransformatorIcr: mode 2 not supported",
         "CalibrationTransformatorFactory::createConstantsFunctionalIcr: mode 2 not supported"},
        {7,
         "CalibrationTransformatorFactory::createTransformatorIcr: unknown ftms mode. Expected 0..6, but CalibMode = 7",
         unknownIcr},
        {-1,
         "CalibrationTransformatorFactory::createTransformatorIcr: unknown ftms mode. Expected 0..6, but CalibMode "
         "= -1",
         unknownIcr},
    };
    for (const auto& c : cases) {
        // Caught as std::exception because this table fixes only the texts, not the exception
        // types, of the two routes.
        EXPECT_EQ(c.message, mivo::test::errorTextOf<std::exception>([&] {
                      factory.createTransformator(cal::createConstantsFunctionalFTMS04(1, 2, c.mode),
                                                  cal::createConstantsPhysicalFTMS());
                  }));
        EXPECT_EQ(c.fromNumbers, mivo::test::errorTextOf<std::exception>([&] {
                      // From plain numbers the functional constants are made before any model is
                      // chosen. Mode 2 is therefore reported by createConstantsFunctionalIcr
                      // instead of createTransformatorIcr.
                      factory.createTransformatorIcr(11, c.mode, 0, false, 1, 2, 3, 4, 5);
                  }));
    }
    // None of the refused modes led to a model, on either route.
    EXPECT_EQ(0, factory.choices);
}

TEST(TransformatorFactoryTest, DecorationNeedsAnHPCOrPSDPolynomialAndBuildsTheModelFirst) {
    RecordingFactory factory;
    const std::string unknown =
        "CalibrationTransformatorFactory::createDecoratedTransformator: invalid transformator: type unknown";
    EXPECT_EQ(unknown, mivo::test::errorTextOf<std::invalid_argument>([&] {
                  // A null polynomial does not mean an undecorated model: the three-argument form
                  // refuses it.
                  factory.createTransformator(cal::createConstantsFunctionalTOF1(), cal::createConstantsPhysicalTOF(),
                                              cal::ICalibrationPolynomialPtr());
              }));
    // The count is 1 although the call threw, which shows that the inner model is chosen before
    // the polynomial is examined.
    EXPECT_EQ(1, factory.choices);
    EXPECT_EQ(unknown, mivo::test::errorTextOf<std::invalid_argument>([&] {
                  factory.createTransformator(cal::createConstantsFunctionalTOF1(), cal::createConstantsPhysicalTOF(),
                                              // a polynomial of neither correction kind
                                              boost::make_shared<cal::Transformation::CalibrationPolynomialSimple>());
              }));
    // Neither of the two refused polynomials reached the decoration step.
    EXPECT_EQ(0, factory.decorations);
    // The same constants with an HPC polynomial are accepted, so the earlier refusals were due to
    // the polynomial alone.
    factory.createTransformator(cal::createConstantsFunctionalTOF1(), cal::createConstantsPhysicalTOF(),
                                boost::make_shared<cal::Transformation::CalibrationPolynomialHPC>(
                                    std::vector<double>{1}, 0.0, 0.0, 100.0, 200.0));
    EXPECT_EQ(1, factory.decorations);
}

TEST(TransformatorFactoryTest, TransformatorsFromPlainNumbersCarryTheNumbers) {
    // The expected constants are made separately from the factory under test and then compared by
    // value.
    const auto linearFunctional = cal::createConstantsFunctionalLinear();
    linearFunctional->SetC0(10);
    linearFunctional->SetC1(2);
    // Mode 1 alone would give a quadratic flag of false; the argument decides.
    const auto ftms15Functional = cal::createConstantsFunctionalFTMS1356(3, 2, 1e6, 1);
    ftms15Functional->SetQuadraticFlag(true);
    // The raw mode, the third argument of the call, is expected in the functional and the physical
    // constants alike.
    ftms15Functional->SetFtmsRawMode(1);
    // The argument order differs from the call: 1001 comes first there but last here, behind 1e5
    // and 4e5.
    const auto ftms15Physical = cal::createConstantsPhysicalFTMS(1e5, 4e5, 1001);
    ftms15Physical->SetCalibMode(1);
    ftms15Physical->SetFtmsRawMode(1);
    const auto ftms04Physical = cal::createConstantsPhysicalFTMS(1, 2, 11);
    // The mode is set by hand, as the maker takes just the two limits and the count.
    ftms04Physical->SetCalibMode(4);
    const struct {
        // Receives the factory by const reference; the model it recorded is read from the same
        // object after the call.
        std::function<cal::ICalibrationTransformatorPtr(const RecordingFactory&)> create;
        Model model;
        cal::ICalibrationConstantsFunctionalPtr functional;
        cal::ICalibrationConstantsPhysicalPtr physical;
    } cases[] = {
        {[](const RecordingFactory& f) { return f.createTransformatorTrap(100, 4); }, Model::VindrelLinear,
         cal::createConstantsFunctionalVindrel(0, 1, 0), cal::createConstantsPhysicalVindrel(100, 4)},
        {[](const RecordingFactory& f) { return f.createTransformatorLinear(10, 2); }, Model::Linear, linearFunctional,
         cal::createConstantsPhysicalLinear()},
        {[](const RecordingFactory& f) { return f.createTransformatorIcr(1001, 1, 1, true, 1e5, 4e5, 3, 2, 1e6); },
         Model::FTMS15, ftms15Functional, ftms15Physical},
        {[](const RecordingFactory& f) { return f.createTransformatorIcr(11, 4, 0, true, 1, 2, 3, 5, 7); },
         Model::FTMS04, cal::createConstantsFunctionalFTMS04(5, 7, 4), ftms04Physical},
    };
    // In the mode 4 row the call ends in 3, 5, 7 but the expected constants hold just 5 and 7,
    // while the mode 1 row uses all three of its last numbers. The position of a coefficient thus
    // matters even when the mode leaves one out.
    for (const auto& c : cases) {
        RecordingFactory factory;
        const cal::ICalibrationTransformatorPtr transformator = c.create(factory);
        EXPECT_EQ(c.model, factory.lastModel);
        // IsEqual compares the contents, as the model and the table hold separate objects. The
        // functional and physical constants are checked apart, so a number that lands in the wrong
        // one is noticed.
        EXPECT_TRUE(transformator->GetFunctionalConstants()->IsEqual(c.functional)) << c.functional->ToString();
        EXPECT_TRUE(transformator->GetPhysicalConstants()->IsEqual(c.physical)) << c.physical->ToString();
    }
}

} // namespace
