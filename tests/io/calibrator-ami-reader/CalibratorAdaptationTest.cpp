// Adapting a spectrum's transformator to the reference calibrator of its polarity, as
// the reader does it: conversions between time-of-flight families, combined constants,
// temperature compensation and the hint its errors carry.
#include "io/calibrator-ami-reader/CalibratorAdaptation.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"
#include "calibration-core/constants/tof/ICalibrationConstantsFunctionalTOF1.h"
#include "io/calibrator-ami-reader/AmiExceptions.h"
#include "io/calibrator-ami-reader/CalibratorAmiReader.h"
#include "tests/io/calibrator-ami-reader/AmiTestServices.h"
#include "tests/support/TempDir.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mivo { namespace io { namespace {

namespace cal = mivo::calibration;
using cal::ICalibrationTransformatorPtr;
using test::model;

// One model of each family the table needs, with constants of that family.
ICalibrationTransformatorPtr modelOf(int strategy, const std::string& name) {
    // The physical constants scale with the strategy so that their origin can be told: 12 gives
    // 1.5 and 6, while 1 gives 0.125 and 0.5. Where reference and base share a strategy the values
    // are equal and prove nothing about origin.
    const auto tofPhysical = cal::createConstantsPhysicalTOF(0.125 * strategy, 0.5 * strategy);
    switch (strategy) {
    case 1: return model(1, name, cal::createConstantsFunctionalTOF1(1, 2, 3), tofPhysical);
    case 9:
        return model(9, name, cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2, 3, {20}, {1.5}, {}),
                     tofPhysical);
    case 12: return model(12, name, cal::createConstantsFunctionalTOF2(4, 5, 6, 7, 8), tofPhysical);
    case 13:
        return model(13, name,
                     cal::createConstantsFunctionalTOF2TemperatureCompensation(
                         4, 5, 6, 7, 8, {21, 22}, {0.5, 0.25},
                         cal::ICalibrationConstantsFunctionalTemperatureCompensation::COMPENSATED_SEVERAL_SENSORS),
                     tofPhysical);
    case 4: return model(4, name, cal::createConstantsFunctionalLinear(), cal::createConstantsPhysicalLinear());
    case 2:
        return model(2, name, cal::createConstantsFunctionalVindrel(1, 2, 3), cal::createConstantsPhysicalVindrel(4, 5));
    // Any other strategy gets null constants, which the fake factory refuses with an exception.
    default: return model(strategy, name);
    }
}

class CalibratorAdaptationTest : public ::testing::Test {
protected:
    // The fixture and the reader share one FakeServices object, so a test can register blobs, set
    // failures and read the call counters after the reader was built.
    CalibratorAdaptationTest() : services(boost::make_shared<test::FakeServices>()), reader(services) {}

    // Opens a file whose only reference calibrator (polarity 0) is the given one.
    void useReference(const ICalibrationTransformatorPtr& reference) {
        // The key is the blob text embedded in the entry below, so fromBlob hands back this exact
        // pointer. Calling the helper again replaces both the registered model and the file.
        services->blobs["R"] = reference;
        test::AmiOrganizer organizer;
        organizer.referenceCalibrators = test::amiReferenceList(
            3, {test::amiReferenceEntry(0, 0, test::amiEmbeddedReference(1, 0, "R"))});
        test::writeFile(dir / "Calibrator.ami", test::amiFile(organizer.bytes()));
        // A fatal assertion in a helper leaves only the helper. The test goes on with whatever the
        // reader then holds, though it is marked as failed.
        ASSERT_TRUE(reader.open(dir / "Calibrator.ami"));
    }

    test::TempDir dir;
    // Members are built in the order of declaration, and the reader takes the services in its
    // constructor, so services has to stay declared before it.
    boost::shared_ptr<test::FakeServices> services;
    CalibratorAmiReader reader;
};

TEST_F(CalibratorAdaptationTest, TheOutcomeByReferenceAndBaseStrategy) {
    struct Case {
        int r, b;
        const char* outcome; // "combined", "compensated" or "unchanged"
        int rebuilt;         // factory calls before the adaptation
    };
    // Rebuilding counts the factory calls that turn the base into the family the reference needs.
    // For {13, 1} the base is rebuilt once and then compensated; for {12, 13} no conversion exists
    // and the base stays. The direction matters: {9, 13} is compensated, but {13, 12} and {9, 12}
    // are not adapted.
    const Case cases[] = {
        {12, 12, "combined", 0},   {12, 1, "combined", 1},    {12, 9, "combined", 1},   {13, 13, "compensated", 0},
        {13, 1, "compensated", 1}, {13, 9, "compensated", 1}, {9, 9, "compensated", 0}, {9, 13, "compensated", 1},
        {12, 2, "unchanged", 0},   {12, 13, "unchanged", 0},  {13, 12, "unchanged", 0}, {13, 4, "unchanged", 0},
        {9, 1, "unchanged", 0},    {9, 12, "unchanged", 0},   {4, 4, "combined", 0},    {4, 2, "unchanged", 0},
        {2, 2, "combined", 0},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.r) + " onto " + std::to_string(c.b);
        const ICalibrationTransformatorPtr reference = modelOf(c.r, "reference");
        useReference(reference);
        const ICalibrationTransformatorPtr base = modelOf(c.b, "base");
        ICalibrationTransformatorPtr trafo = base;
        // The services outlive each case, so the counter and the list of measured models are reset
        // here. The list of references keeps growing, which is why only its last entry is compared
        // below.
        services->factoryCalls = 0;
        services->compensatedMeasured.clear();
        // The call returns true for unchanged bases too, so success alone does not tell whether a
        // model was adapted; the pointer does.
        EXPECT_TRUE(reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo)) << name;
        const std::string outcome = c.outcome;
        if (outcome == "unchanged") {
            EXPECT_EQ(base, trafo) << name;
            // An incompatible pair must be recognised before anything is built, so not even a
            // trial conversion may reach the factory.
            EXPECT_EQ(0, services->factoryCalls) << name;
            continue;
        }
        ASSERT_NE(base, trafo) << name;
        EXPECT_EQ(c.r, trafo->GetCalibrationStrategy()) << name;
        // An adapted model takes its strategy and functional constants from the reference and its
        // physical constants from the base. Mixing the two up would still give a model, so both
        // halves are compared.
        EXPECT_TRUE(trafo->GetFunctionalConstants()->IsEqual(reference->GetFunctionalConstants())) << name;
        EXPECT_TRUE(trafo->GetPhysicalConstants()->IsEqual(base->GetPhysicalConstants())) << name;
        if (outcome == "compensated") {
            EXPECT_EQ("compensated", trafo->ToString()) << name;
            EXPECT_EQ(reference, services->compensatedReferences.back()) << name;
            ASSERT_EQ(1u, services->compensatedMeasured.size()) << name;
            // Both sides are truth values. With no rebuild the compensation must receive the base
            // object itself; after a rebuild it must receive a different one.
            EXPECT_EQ(c.rebuilt == 0, services->compensatedMeasured[0] == base) << name;
            EXPECT_EQ(c.rebuilt, services->factoryCalls) << name;
        } else {
            EXPECT_EQ("from constants", trafo->ToString()) << name;
            // Combining ends in one more factory call than the conversion needs: {12, 12} makes 1
            // and {12, 1} makes 2. The fake compensation builds its result without the factory, so
            // the compensated cases add none.
            EXPECT_EQ(c.rebuilt + 1, services->factoryCalls) << name;
        }
    }
}

TEST_F(CalibratorAdaptationTest, ATOF2CompensatedBaseBecomesATOFCompensatedOneWithoutItsTOF2Terms) {
    ICalibrationTransformatorPtr base = modelOf(13, "base");
    // The pointer is passed by reference and replaced on success, so base is the converted model
    // from here on.
    ASSERT_TRUE(ConvertTof2TcToTof1Tc(*services, base));
    EXPECT_EQ(9, base->GetCalibrationStrategy());
    const auto tof1 = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF1>(base->GetFunctionalConstants());
    const auto compensated = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTemperatureCompensation>(
        base->GetFunctionalConstants());
    // Both casts start from the same functional constants, so the converted object must offer the
    // TOF1 terms and the temperature compensation together.
    ASSERT_TRUE(tof1 && compensated);
    // The base was built with 4, 5, 6, 7 and 8. The first three carry over unchanged, and the last
    // two have no counterpart in the TOF1 constants.
    EXPECT_EQ(4.0, tof1->GetC0());
    EXPECT_EQ(5.0, tof1->GetC1());
    EXPECT_EQ(6.0, tof1->GetC2());
    EXPECT_EQ((std::vector<double>{21, 22}), compensated->GetTemperatures());
    EXPECT_EQ((std::vector<double>{0.5, 0.25}), compensated->GetCorrectionFactors());
    EXPECT_EQ(cal::ICalibrationConstantsFunctionalTemperatureCompensation::COMPENSATED_SEVERAL_SENSORS,
              compensated->GetCompensationMode());

    // Without TOF2 constants or without physical constants there is nothing to convert.
    for (ICalibrationTransformatorPtr other :
         {modelOf(9, "tof"), model(13, "no physical", modelOf(13, "")->GetFunctionalConstants())}) {
        // The pointer is remembered because a refused conversion must leave the caller's model in
        // place, not just return false.
        const ICalibrationTransformatorPtr before = other;
        EXPECT_FALSE(ConvertTof2TcToTof1Tc(*services, other));
        EXPECT_EQ(before, other);
    }
}

TEST_F(CalibratorAdaptationTest, ConstantsOfAnotherFamilyReachTheFactoryEmptyAndAreRefused) {
    useReference(modelOf(12, "reference"));
    // The model claims strategy 1 but carries the constants of strategy 12. The reader goes by the
    // strategy, and the fake factory raises when it is given empty constants.
    ICalibrationTransformatorPtr trafo = model(1, "mislabelled", modelOf(12, "")->GetFunctionalConstants(),
                                               modelOf(12, "")->GetPhysicalConstants());
    const ICalibrationTransformatorPtr base = trafo;
    EXPECT_THROW(reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo), std::runtime_error);
    // The exception must leave the caller's pointer alone, so the result may be assigned only once
    // adaptation has succeeded.
    EXPECT_EQ(base, trafo);
}

TEST_F(CalibratorAdaptationTest, CompensationErrorsCarryTheirMessageAsAHint) {
    useReference(modelOf(13, "reference"));
    // compensationTo copies the message when it is called. Setting it after the file was opened
    // works only because the reader asks for the compensation during getCalibrator.
    services->compensationFailure = "no measured temperature";
    ICalibrationTransformatorPtr trafo = modelOf(13, "base");
    try {
        reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo);
        FAIL();
    } catch (const CACException& e) {
        // The fake raises std::invalid_argument, and the reader must turn it into a CACException
        // with the original message in the hint. The whole text is compared, so any change of
        // wording shows.
        EXPECT_STREQ("CACException The analysis contains invalid internal data. The internal calibration information "
                     "is invalid. Please reload the raw data. (Hint: 'no measured temperature')  0",
                     e.what());
    }
}

}}} // namespace mivo::io
