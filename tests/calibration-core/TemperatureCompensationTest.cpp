// The temperature compensator, and adding and reading the temperature
// information of TOF1 and TOF2 transformators.
#include "StandInModels.h"

#include "tests/support/ErrorText.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "calibration-core/transformation/temperature_compensation.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace cal = mivo::calibration;
using cal::TemperatureCompensation::CalibrationTemperatureCompensator;
using mivo::test::BlockWritingTransformator;

namespace {

typedef cal::ICalibrationConstantsFunctionalTemperatureCompensation Compensated;

// The time delay lets a test give the measurement and the reference different physical constants,
// so that it can tell whose ended up in the result.
boost::shared_ptr<BlockWritingTransformator> transformator(const cal::ICalibrationConstantsFunctionalPtr& f,
                                                           double timeDelay = 0.0) {
    return boost::make_shared<BlockWritingTransformator>(f, cal::createConstantsPhysicalTOF(timeDelay, 1.0));
}

// Constants without temperature compensation give an empty pointer. One test uses that as its
// check; the others dereference the result directly and need compensated constants.
boost::shared_ptr<Compensated> compensated(const cal::ICalibrationTransformatorPtr& t) {
    return boost::dynamic_pointer_cast<Compensated>(t->GetFunctionalConstants());
}

TEST(TemperatureCompensatorTest, EmptyInputsGiveNothingAndUncompensatedMeasurementsACopyOfTheReference) {
    CalibrationTemperatureCompensator compensator;
    const auto plain = transformator(cal::createConstantsFunctionalTOF1(1, 2e11, 0));
    // Without a reference there is nothing to adapt to, and the answer is an empty pointer rather
    // than an error.
    EXPECT_FALSE(compensator.Compensate(plain));
    const auto reference = transformator(cal::createConstantsFunctionalTOF1TemperatureCompensation(
        100, 2.5e11, 0.5, {30}, {2.0}, cal::TemperatureCompensationMode(1)));
    // The reference gets its mode info before SetReference, since the compensator keeps a copy and
    // not this object.
    reference->SetMeasurementModeInfo(boost::make_shared<cal::Transformation::MeasurementModeInfo>(1, 0, 0, 0));
    compensator.SetReference(reference);
    EXPECT_FALSE(compensator.Compensate(cal::ICalibrationTransformatorConstPtr()));
    // The measurement has no temperatures to compare, so its own coefficients are dropped and the
    // reference's are handed out unscaled. The caller gets a separate object and can change it
    // without touching the reference.
    const auto copy = compensator.Compensate(plain);
    ASSERT_TRUE(copy);
    EXPECT_NE(reference.get(), copy.get());
    EXPECT_TRUE(copy->GetFunctionalConstants()->IsEqual(reference->GetFunctionalConstants()));
    EXPECT_TRUE(copy->GetMeasurementModeInfo());
}

// One measured temperature 25, reference 30 with factor 2: f = 1.00001.
TEST(TemperatureCompensatorTest, CompensatedMeasurementGetsTheAdaptedReferenceCoefficients) {
    const auto reference = transformator(cal::createConstantsFunctionalTOF1TemperatureCompensation(
        100, 2.5e11, 0.5, {30}, {2.0}, cal::TemperatureCompensationMode(1)));
    reference->SetMeasurementModeInfo(boost::make_shared<cal::Transformation::MeasurementModeInfo>());
    CalibrationTemperatureCompensator compensator;
    compensator.SetReference(reference);
    // SetReference reads both lists out of the compensated constants, so neither needs a setter
    // call here.
    EXPECT_EQ(std::vector<double>{30}, compensator.GetReferenceTemperatures());
    EXPECT_EQ(std::vector<double>{2.0}, compensator.GetCorrectionFactors());

    // The coefficients 7, 1e12 and 0 differ from the reference's and must not survive, while the
    // temperature 25 and the delay 0.125 must.
    const auto measured = transformator(cal::createConstantsFunctionalTOF1TemperatureCompensation(
                                            7, 1e12, 0, {25}, cal::TemperatureCompensationMode(2)),
                                        0.125);
    const auto result = compensator.Compensate(measured);
    ASSERT_TRUE(result);
    const auto view = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalComputationQuadratic>(
        result->GetFunctionalConstants());
    EXPECT_DOUBLE_EQ(100.0, view->GetC0());
    // The tolerance still tells scaled from unscaled values: 4 / 1.00001 is about 4e-5 below 4,
    // and 0.5 / 1.00001 about 5e-6 below 0.5, both far more than is allowed here.
    EXPECT_NEAR(4.0 / 1.00001, view->GetC1(), 1e-12);
    EXPECT_NEAR(0.5 / 1.00001, view->GetC2(), 1e-13);
    EXPECT_EQ(1, compensated(result)->GetCompensationMode());
    // The result describes the measurement, so it keeps 25 and does not take over the reference's
    // 30. Its mode changes from 2 to 1 to mark the single temperature as compensated.
    EXPECT_EQ(std::vector<double>{25}, compensated(result)->GetTemperatures());
    // Unlike the plain copy in the test above, an adapted result does not carry the reference's
    // mode info.
    EXPECT_FALSE(result->GetMeasurementModeInfo());
    EXPECT_TRUE(result->GetPhysicalConstants()->IsEqual(measured->GetPhysicalConstants()));
    EXPECT_EQ(1, compensated(reference)->GetCompensationMode());

    const auto clone = boost::dynamic_pointer_cast<cal::ICalibrationTemperatureCompensator>(compensator.Clone());
    // A clone shares the reference transformator with its source; the pointers are equal, so a
    // change made through one is seen through the other.
    EXPECT_EQ(compensator.GetReferenceTransformator().get(), clone->GetReferenceTransformator().get());
}

TEST(TemperatureCompensatorTest, UncompensatedReferenceKeepsTheEarlierTemperatures) {
    CalibrationTemperatureCompensator compensator;
    // These lists are set before SetReference because a compensated reference would replace them.
    // The plain one has none to offer, and the 20 stays instead of being cleared.
    compensator.SetReferenceTemperatures({20});
    compensator.SetCorrectionFactors({1});
    const auto plain = transformator(cal::createConstantsFunctionalTOF1(1, 2e11, 0));
    // The single nonzero argument is the one GetPolarity returns, so a default info could not pass
    // the check below.
    plain->SetMeasurementModeInfo(boost::make_shared<cal::Transformation::MeasurementModeInfo>(0, 1, 0, 0));
    compensator.SetReference(plain);
    EXPECT_EQ(std::vector<double>{20}, compensator.GetReferenceTemperatures());
    EXPECT_EQ(1, compensator.GetReferenceMeasurementModeInfo()->GetPolarity());
    // The compensator stores its own copy, so later changes to the transformator passed in do not
    // reach it.
    EXPECT_NE(plain.get(), compensator.GetReferenceTransformator().get());
}

TEST(AddTemperatureCompensationInfoTest, BuildsCompensatedConstantsAndKeepsTheIndexOffset) {
    cal::TemperatureCompensationInfo info;
    info.temperatures = {25, 26};
    info.correctionFactors = {1, 2};
    info.mode = Compensated::COMPENSATED_SEVERAL_SENSORS;
    const auto tof2 = transformator(cal::createConstantsFunctionalTOF2(1, 2e11, 0.5, 0, 0));
    // A fractional offset that differs from the default shows that the value is carried over to
    // the new transformator and not rounded on the way.
    tof2->SetIndexOffset(3.5);
    try {
        const auto result = cal::addTemperatureCompensationInfo(tof2, info);
        EXPECT_EQ(3.5, result->GetIndexOffset());
        // Strategy 13 is the number the text format uses for temperature-compensated TOF2
        // constants, against 12 for plain ones.
        EXPECT_EQ(13, result->GetCalibrationStrategy());
        EXPECT_EQ(info.temperatures, compensated(result)->GetTemperatures());
        // The input keeps its plain constants: the information goes into a new transformator.
        EXPECT_FALSE(compensated(tof2));
    } catch (const std::logic_error& e) {
        // The process-wide factory builds the real models, which join with their own classes.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("is not available in this build")) << e.what();
    }
}

// Both refusals depend on the constants passed in and come before a model is built, so this test
// has no branch for a missing model.
TEST(AddTemperatureCompensationInfoTest, RefusesCompensatedAndUnsupportedTransformators) {
    cal::TemperatureCompensationInfo info;
    info.temperatures = {25};
    const auto compensatedTOF = transformator(cal::createConstantsFunctionalTOF1TemperatureCompensation(
        0, 1e12, 0, {1}, cal::TemperatureCompensationMode(2)));
    EXPECT_EQ("Already contains temp-comp info.", mivo::test::errorTextOf<std::runtime_error>([&] {
                  cal::addTemperatureCompensationInfo(compensatedTOF, info);
              }));
    const auto vindrel = boost::make_shared<BlockWritingTransformator>(cal::createConstantsFunctionalVindrel(),
                                                                       cal::createConstantsPhysicalVindrel());
    EXPECT_EQ("Non-supported strategy.",
              mivo::test::errorTextOf<std::runtime_error>([&] { cal::addTemperatureCompensationInfo(vindrel, info); }));
}

TEST(GetTemperatureCompensationInfoTest, ModeZeroHidesTheVectorsAndOtherModesShowThem) {
    const struct {
        int mode;
        bool shown;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}};
    for (const auto& c : cases) {
        // Both vectors are stored in all four cases, mode 0 included. What changes with the mode
        // is whether reading hands them out.
        const auto t = transformator(cal::createConstantsFunctionalTOF2TemperatureCompensation(
            1, 2e11, 0, 0, 0, {25, 26}, {1.5, 2.5}, cal::TemperatureCompensationMode(c.mode)));
        const cal::TemperatureCompensationInfo info = cal::getTemperatureCompensationInfo(*t);
        EXPECT_EQ(c.mode, info.mode);
        EXPECT_EQ(c.shown ? 2u : 0u, info.temperatures.size()) << c.mode;
        EXPECT_EQ(c.shown ? 2u : 0u, info.correctionFactors.size()) << c.mode;
        // The shorter reader follows the same rule and gives an empty list for mode 0, although 25
        // and 26 are stored.
        EXPECT_EQ(info.temperatures, cal::getCompensationTemperatures(*t)) << c.mode;
    }
    // Plain constants read the same as compensated ones in mode 0, so a caller cannot tell the two
    // apart from this information.
    const auto plain = transformator(cal::createConstantsFunctionalTOF1());
    EXPECT_EQ(0, cal::getTemperatureCompensationInfo(*plain).mode);
    EXPECT_TRUE(cal::getCompensationTemperatures(*plain).empty());
    // Building constants with mode 7 succeeds; the error is raised when the information is read
    // and the stored number goes through compensationModeFromInt.
    const auto odd = transformator(cal::createConstantsFunctionalTOF2TemperatureCompensation(
        1, 2e11, 0, 0, 0, {25}, {}, cal::TemperatureCompensationMode(7)));
    EXPECT_EQ("ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt: No such compensation "
              "mode: 7",
              mivo::test::errorTextOf<std::runtime_error>([&] { cal::getTemperatureCompensationInfo(*odd); }));
}

} // namespace
