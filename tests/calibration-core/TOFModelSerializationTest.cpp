// The TOF and TOF2 models through the factory and both stored forms: the model
// the factory builds, the default blob and text byte for byte, and round trips
// of every model, plain, temperature-compensated and as reference calibrator.
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "calibration-core/transformation/temperature_compensation.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFLinear.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Linear.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Quadratic.h"

#include "tests/support/ErrorText.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

namespace cal = mivo::calibration;
namespace T = mivo::calibration::Transformation;

namespace {

// Builds a list of models through the factory and sends them through the serializer and back.
// everyModel pairs each model with the class that its coefficients should select, and the tests
// walk that list, checking the class with typeid and the content with IsEqual. Some tests change
// index offsets or constants, so each test asks for a new list. The factory and the serializer are
// shared constants, while the default TOF model is also compared with literal bytes and text.
typedef std::vector<unsigned char> Bytes;

const T::CalibrationTransformatorFactory factory;
const T::CalibrationTransformatorFactorySerialization serializer;

struct ModelCase {
    const char* name;
    cal::ICalibrationTransformatorPtr model;
    // A reference is enough, because type_info objects live until the program ends.
    const std::type_info& type;
};

std::vector<ModelCase> everyModel() {
    const auto physical = cal::createConstantsPhysicalTOF(1e4, 10.0);
    // c0 and c1 stay fixed, since only c2, c3 and dm decide between the linear, quadratic and
    // cubic TOF2 models. The lambda captures by reference and must not outlive this function.
    const auto compensated = [&](double c2, double c3, double dm) {
        return factory.createTransformator(cal::createConstantsFunctionalTOF2TemperatureCompensation(
                                               1, 1e6, c2, c3, dm, {25, 26}, cal::TemperatureCompensationMode(2)),
                                           physical);
    };
    // The edge cases matter most. A c2 of -0.0 equals zero and must still give the linear model,
    // which a comparison of bits would miss. The compensated cubic has c3 = 0 and dm = 0.5, so a
    // nonzero dm alone is enough to call for the cubic model. Compensation itself does not change
    // which class is chosen.
    return {
        {"TOF linear", factory.createTransformatorTof(1e4, 10, 5, 1e6, 0.0),
         typeid(T::CalibrationTransformatorTOFLinear)},
        {"TOF linear, c2 -0", factory.createTransformatorTof(1e4, 10, 5, 1e6, -0.0),
         typeid(T::CalibrationTransformatorTOFLinear)},
        {"TOF quadratic", factory.createTransformatorTof(1e4, 10, 5, 1e6, 1e-3),
         typeid(T::CalibrationTransformatorTOFQuadratic)},
        {"TOF compensated",
         factory.createTransformator(cal::createConstantsFunctionalTOF1TemperatureCompensation(
                                         5, 1e6, 1e-3, {25, 26}, {}, cal::TemperatureCompensationMode(2)),
                                     physical),
         typeid(T::CalibrationTransformatorTOFQuadratic)},
        {"TOF2 linear", factory.createTransformator(cal::createConstantsFunctionalTOF2(1, 1e6, 0, 0, 0), physical),
         typeid(T::CalibrationTransformatorTOF2Linear)},
        {"TOF2 quadratic",
         factory.createTransformator(cal::createConstantsFunctionalTOF2(1, 1e6, 1e-3, 0, 0), physical),
         typeid(T::CalibrationTransformatorTOF2Quadratic)},
        {"TOF2 cubic",
         factory.createTransformator(cal::createConstantsFunctionalTOF2(1, 1e6, 1e-3, 1e-6, 0.5), physical),
         typeid(T::CalibrationTransformatorTOF2Cubic)},
        {"TOF2 compensated linear", compensated(0, 0, 0), typeid(T::CalibrationTransformatorTOF2Linear)},
        {"TOF2 compensated cubic", compensated(1e-3, 0, 0.5), typeid(T::CalibrationTransformatorTOF2Cubic)},
    };
}

// The model is dereferenced so that typeid reports the class of the object and not the pointer
// type. Comparing names as strings makes a failure print both classes.
TEST(TOFModelSerialization, FactoryBuildsTheModelTheCoefficientsCallFor) {
    for (const ModelCase& c : everyModel())
        EXPECT_EQ(std::string(c.type.name()), typeid(*c.model).name()) << c.name;
}

TEST(TOFModelSerialization, DefaultTOFBlobAndTextAreWrittenByteForByte) {
    const auto tof = factory.createTransformatorTof(0, 1, 0, 1e12, 0);
    Bytes blob;
    serializer.SerializeToBlob(tof, blob);
    // Starts from zeros, so every byte not set below is expected to be zero, among them the time
    // delay, c0 and c2, which are all 0 for this model.
    Bytes expected(68, 0);
    // Low byte of the type id; 1 is the plain TOF block.
    expected[0] = 1;
    // Doubles are stored with the low byte first: 1.0 is 0x3FF0000000000000, so its two nonzero
    // bytes come last.
    const unsigned char one[] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};         // time base 1.0
    const unsigned char c1[] = {0, 0, 0, 0xA2, 0x94, 0x1A, 0x6D, 0x42}; // stored c1 1e12
    std::copy(one, one + 8, expected.begin() + 12);
    std::copy(c1, c1 + 8, expected.begin() + 28);
    const unsigned char extension[] = {0xAC, 0xBF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}; // magic, calib mode -1
    std::copy(extension, extension + 8, expected.begin() + 44);
    EXPECT_EQ(expected, blob);

    Bytes reference;
    // The reference form is 4 bytes longer than the plain 68, which is the size of the reference
    // key, and its type id is 4 instead of 1.
    serializer.SerializeRefToBlob(tof, reference, 0, 2, 0, 0);
    EXPECT_EQ(72u, reference.size());
    EXPECT_EQ(4, reference[0]);

    std::string text;
    serializer.SerializeToString(tof, text);
    // The stored c1 is written as plain digits without an exponent, and -1 is the default calib
    // mode. The block is expected twice in a row, and the spaces at its end belong to the format.
    const std::string data = "V3.0CTOFCalibrationConstants 0 1 0 1000000000000 0 -1 ";
    EXPECT_EQ("V3.0CCalibrator 1 1 0 0 -2147483648 2147483647  V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  "
              "c2 0 c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData " +
                  data + data + " ",
              text);
    // Both literals were matched above, so reading them back also shows that the reader accepts
    // exactly these forms.
    EXPECT_TRUE(serializer.DeserializeFromString(text)->IsEqual(tof));
    EXPECT_TRUE(serializer.DeserializeFromBlob(blob)->IsEqual(tof));
}

TEST(TOFModelSerialization, EveryModelRoundTripsThroughTextAndBlob) {
    for (const ModelCase& c : everyModel()) {
        // A nonzero offset is set before writing, because a lost offset would go unnoticed at a
        // default of zero.
        c.model->SetIndexOffset(2.0);
        Bytes blob;
        serializer.SerializeToBlob(c.model, blob);
        const auto fromBlob = serializer.DeserializeFromBlob(blob);
        // Fatal, since the next line dereferences the result.
        ASSERT_TRUE(fromBlob) << c.name;
        EXPECT_EQ(typeid(*c.model), typeid(*fromBlob)) << c.name;
        EXPECT_TRUE(fromBlob->IsEqual(c.model)) << c.name;

        std::string text;
        serializer.SerializeToString(c.model, text);
        const auto fromText = serializer.DeserializeFromString(text);
        EXPECT_EQ(typeid(*c.model), typeid(*fromText)) << c.name;
        EXPECT_EQ(2.0, fromText->GetIndexOffset()) << c.name;
        EXPECT_TRUE(fromText->IsEqual(c.model)) << c.name << ": " << text;
        // Exact equality on a fractional index: the text has to carry enough digits to restore
        // each coefficient to the same double, or the masses would differ slightly.
        EXPECT_EQ(c.model->DIndexToMass(3.25), fromText->DIndexToMass(3.25)) << c.name;
    }
}

// A compensated reference calibrator needs correction factors.
TEST(TOFModelSerialization, ReferenceCalibratorsKeepTheirModeThroughTheBlob) {
    for (const ModelCase& c : everyModel()) {
        // The cast gives null for plain models, which therefore go on unchanged.
        if (const auto compensated =
                boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTemperatureCompensation>(
                    c.model->GetFunctionalConstants())) {
            compensated->SetCorrectionFactors({1.5, 2.5});
            // Handing the constants back makes the model use the new factors whether or not the
            // getter returned its own object.
            c.model->SetFunctionalConstants(compensated);
        }
        Bytes blob;
        // The arguments are all different, so two exchanged fields would show: polarity comes back
        // as 1, scan mode as 3 and MS/MS level as 4.
        serializer.SerializeRefToBlob(c.model, blob, 1, 2, 3, 4);
        const auto back = serializer.DeserializeFromBlob(blob);
        ASSERT_TRUE(back->GetMeasurementModeInfo()) << c.name;
        EXPECT_EQ(1, back->GetMeasurementModeInfo()->GetPolarity()) << c.name;
        EXPECT_EQ(3, back->GetMeasurementModeInfo()->GetScanMode()) << c.name;
        EXPECT_EQ(4, back->GetMeasurementModeInfo()->GetMSMSLevel()) << c.name;
        // The mode belongs to the written blob only. Writing a reference must leave the source
        // model without mode info, or later writes would treat it as a reference calibrator.
        EXPECT_FALSE(c.model->GetMeasurementModeInfo()) << c.name;
        EXPECT_TRUE(back->GetFunctionalConstants()->IsEqual(c.model->GetFunctionalConstants())) << c.name;
    }
}

// Adding temperatures must keep the model class and carry over the index offset, which is not part
// of the temperature information and would be lost if only the constants were passed on.
TEST(TOFModelSerialization, AddedTemperatureInformationGivesTheCompensatedModelWithTheIndexOffset) {
    cal::TemperatureCompensationInfo info;
    info.temperatures = {25, 26};
    info.mode = cal::ICalibrationConstantsFunctionalTemperatureCompensation::TEMPERATURES_MEASURED;
    for (const ModelCase& c : everyModel()) {
        // Models that are already compensated are skipped, as this test covers only the step from
        // plain to compensated.
        if (boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTemperatureCompensation>(
                c.model->GetFunctionalConstants()))
            continue;
        // Any nonzero value would do; 1.5 also shows that the offset is not rounded to a whole
        // index.
        c.model->SetIndexOffset(1.5);
        const auto result = cal::addTemperatureCompensationInfo(c.model, info);
        EXPECT_EQ(typeid(*c.model), typeid(*result)) << c.name;
        EXPECT_EQ(1.5, result->GetIndexOffset()) << c.name;
        EXPECT_EQ(info.temperatures, cal::getTemperatureCompensationInfo(*result).temperatures) << c.name;
    }
}

} // namespace
