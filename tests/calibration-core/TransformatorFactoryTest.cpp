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
#include <limits>
#include <stdexcept>
#include <string>

namespace cal = mivo::calibration;
using mivo::test::RecordingFactory;
typedef RecordingFactory::Model Model;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(TransformatorFactoryTest, TOFModelFollowsTheExactValueOfC2) {
    const struct {
        double c2;
        Model model;
    } cases[] = {{0.0, Model::TOFLinear},
                 {-0.0, Model::TOFLinear},
                 {1e-300, Model::TOFQuadratic},
                 {kNaN, Model::TOFQuadratic},
                 {-2.0, Model::TOFQuadratic}};
    for (const auto& c : cases) {
        RecordingFactory factory;
        factory.createTransformator(cal::createConstantsFunctionalTOF1(1, 2e11, c.c2),
                                    cal::createConstantsPhysicalTOF(1, 2));
        EXPECT_EQ(c.model, factory.lastModel) << c.c2;
        RecordingFactory numbers;
        numbers.createTransformatorTof(1, 2, 3, 4, c.c2);
        EXPECT_EQ(c.model, numbers.lastModel) << c.c2;
    }
}

TEST(TransformatorFactoryTest, TOF2ModelFollowsShiftCubicAndQuadraticTerms) {
    const struct {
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
        EXPECT_EQ(c.model, factory.lastModel) << c.c2 << " " << c.c3 << " " << c.dm;
    }
}

TEST(TransformatorFactoryTest, TemperatureCompensatedConstantsTakeTheirFamilysRow) {
    RecordingFactory factory;
    factory.createTransformator(cal::createConstantsFunctionalTOF1TemperatureCompensation(
                                    0, 1e12, 0.5, {20}, cal::TemperatureCompensationMode(2)),
                                cal::createConstantsPhysicalTOF(0, 1));
    EXPECT_EQ(Model::TOFQuadratic, factory.lastModel);
    factory.createTransformator(cal::createConstantsFunctionalTOF2TemperatureCompensation(),
                                cal::createConstantsPhysicalTOF(0, 1));
    EXPECT_EQ(Model::TOF2Linear, factory.lastModel);
}

TEST(TransformatorFactoryTest, ModelChoiceOfTheOtherFamilies) {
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
        factory.createTransformator(c.functional, c.physical);
        EXPECT_EQ(c.model, factory.lastModel) << c.functional->ToString();
    }
}

TEST(TransformatorFactoryTest, RefusesMismatchedUnknownAndMissingConstants) {
    const std::string typesDiffer =
        "CalibrationTransformatorFactory::createTransformator: invalid calibration constants: types differ";
    const std::string typeUnknown =
        "CalibrationTransformatorFactory::createTransformator: invalid transformator: type unknown";
    RecordingFactory factory;
    EXPECT_EQ(typesDiffer, mivo::test::errorTextOf<std::invalid_argument>([&] {
                  factory.createTransformator(cal::createConstantsFunctionalTOF2(),
                                              cal::createConstantsPhysicalVindrel());
              }));
    EXPECT_EQ(typesDiffer, mivo::test::errorTextOf<std::invalid_argument>([&] {
                  factory.createTransformator(cal::createConstantsFunctionalTOF1(),
                                              cal::ICalibrationConstantsPhysicalPtr());
              }));
    EXPECT_EQ(typeUnknown, mivo::test::errorTextOf<std::invalid_argument>([&] {
                  factory.createTransformator(cal::ICalibrationConstantsFunctionalPtr(),
                                              cal::createConstantsPhysicalTOF());
              }));
    EXPECT_EQ("mivo::calibration::Transformation::CalibrationTransformatorFactory::createTransformatorTof: funcConsts "
              "is not of type ICalibrationConstantsFunctionalTOF1",
              mivo::test::errorTextOf<std::invalid_argument>([&] {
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
                  factory.createTransformatorTof2(cal::createConstantsFunctionalTOF2(),
                                                  cal::createConstantsPhysicalLinear());
              }));
    EXPECT_EQ(0, factory.choices);
}

TEST(TransformatorFactoryTest, FTMSModesOutsideTheModelsAreRefused) {
    RecordingFactory factory;
    const struct {
        int mode;
        std::string message;
    } cases[] = {
        {3, "CalibrationTransformatorFactory::createTransformatorIcr: mode 3 and 6 not supported"},
        {6, "CalibrationTransformatorFactory::createTransformatorIcr: mode 3 and 6 not supported"},
        {2, "CalibrationTransformatorFactory::createTransformatorIcr: mode 2 not supported"},
        {7, "CalibrationTransformatorFactory::createTransformatorIcr: unknown ftms mode. Expected 0..6, but CalibMode "
            "= 7"},
        {-1, "CalibrationTransformatorFactory::createTransformatorIcr: unknown ftms mode. Expected 0..6, but CalibMode "
             "= -1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, mivo::test::errorTextOf<std::exception>([&] {
                      factory.createTransformator(cal::createConstantsFunctionalFTMS04(1, 2, c.mode),
                                                  cal::createConstantsPhysicalFTMS());
                  }));
}

TEST(TransformatorFactoryTest, DecorationNeedsAnHPCOrPSDPolynomialAndBuildsTheModelFirst) {
    RecordingFactory factory;
    const std::string unknown =
        "CalibrationTransformatorFactory::createDecoratedTransformator: invalid transformator: type unknown";
    EXPECT_EQ(unknown, mivo::test::errorTextOf<std::invalid_argument>([&] {
                  factory.createTransformator(cal::createConstantsFunctionalTOF1(), cal::createConstantsPhysicalTOF(),
                                              cal::ICalibrationPolynomialPtr());
              }));
    EXPECT_EQ(1, factory.choices);
    EXPECT_EQ(unknown, mivo::test::errorTextOf<std::invalid_argument>([&] {
                  factory.createTransformator(cal::createConstantsFunctionalTOF1(), cal::createConstantsPhysicalTOF(),
                                              // a polynomial of neither correction kind
                                              boost::make_shared<cal::Transformation::CalibrationPolynomialSimple>());
              }));
    EXPECT_EQ(0, factory.decorations);
    factory.createTransformator(cal::createConstantsFunctionalTOF1(), cal::createConstantsPhysicalTOF(),
                                boost::make_shared<cal::Transformation::CalibrationPolynomialHPC>(
                                    std::vector<double>{1}, 0.0, 0.0, 100.0, 200.0));
    EXPECT_EQ(1, factory.decorations);
}

} // namespace
