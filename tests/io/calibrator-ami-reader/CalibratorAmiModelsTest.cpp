// The reader with the calibration core's own serialization, factory and compensator:
// time-of-flight models stored as blobs and texts in "Calibrator.ami" come back as the
// models written, and adaptation gives the models the core itself would build.
#include "io/calibrator-ami-reader/CalibratorAmiReader.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "calibration-core/transformation/temperature_compensation.h"
#include "io/calibrator-ami-reader/AmiExceptions.h"
#include "tests/io/calibrator-ami-reader/AmiTestServices.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mivo { namespace io { namespace {

namespace cal = mivo::calibration;
using cal::ICalibrationTransformatorPtr;
using ::testing::HasSubstr;
using test::AmiOrganizer;
// The alias keeps the compensation modes, which are enumerators of this interface, short enough to
// use in the calls below.
typedef cal::ICalibrationConstantsFunctionalTemperatureCompensation Compensated;

ICalibrationTransformatorPtr make(const cal::ICalibrationConstantsFunctionalPtr& functional, double timeDelay,
                                  double timeBase) {
    // The core's factory chooses the family from the functional constants; the physical ones are
    // of the time-of-flight kind for every model in these tests.
    return cal::Transformation::CalibrationTransformatorFactory().createTransformator(
        functional, cal::createConstantsPhysicalTOF(timeDelay, timeBase));
}

ICalibrationTransformatorPtr tof(double c0, double storedC1, double c2) {
    // The physical constants are fixed at 100.0 and 0.5, while tof2 uses 120.0 and 0.25, so a TOF
    // base adapted to a TOF2 reference shows whose physical constants it kept.
    return make(cal::createConstantsFunctionalTOF1(c0, storedC1, c2), 100.0, 0.5);
}

ICalibrationTransformatorPtr tof2(double c0, double storedC1, double c2) {
    return make(cal::createConstantsFunctionalTOF2(c0, storedC1, c2, 0.0, 0.0), 120.0, 0.25);
}

ICalibrationTransformatorPtr tof2Compensated(const std::vector<double>& temperatures,
                                             const std::vector<double>& factors, Compensated::ENUM_TEMPERATURE_COMPENSATION_MODE mode) {
    // Only temperatures, factors and mode vary. With the other constants equal, a difference
    // between an adapted model and its base comes from the compensation data.
    return make(cal::createConstantsFunctionalTOF2TemperatureCompensation(10.0, 2.5e6, 1e-3, 0.0, 0.0, temperatures,
                                                                         factors, mode),
                110.0, 0.5);
}

std::string blobOf(const ICalibrationTransformatorPtr& transformator) {
    std::vector<unsigned char> blob;
    cal::Transformation::CalibrationTransformatorFactorySerialization().SerializeToBlob(transformator, blob);
    // The string is built from both ends of the buffer, so zero bytes inside the blob survive on
    // the way into the test records.
    return std::string(blob.begin(), blob.end());
}

// Reference calibrators keep their correction factors only in the reference form.
std::string referenceBlobOf(const ICalibrationTransformatorPtr& transformator) {
    std::vector<unsigned char> blob;
    cal::Transformation::CalibrationTransformatorFactorySerialization().SerializeRefToBlob(transformator, blob, 0, 0, 0,
                                                                                           1);
    return std::string(blob.begin(), blob.end());
}

std::string textOf(const ICalibrationTransformatorPtr& transformator) {
    std::string text;
    cal::Transformation::CalibrationTransformatorFactorySerialization().SerializeToString(transformator, text);
    return text;
}

class CalibratorAmiModels : public ::testing::Test {
protected:
    // Each call overwrites the same file and opens it with the same reader, so a test that opens
    // twice also relies on the second open replacing what the first one loaded.
    void open(const AmiOrganizer& organizer) {
        test::writeFile(dir / "Calibrator.ami", test::amiFile(organizer.bytes()));
        ASSERT_TRUE(reader.open(dir / "Calibrator.ami"));
    }

    // The default polarity 0 is the one under which the Positive lookups in adapted() find the
    // entry.
    void openWithReference(const test::AmiBytes& embedded, std::uint32_t polarity = 0) {
        AmiOrganizer organizer;
        organizer.referenceCalibrators = test::amiReferenceList(3, {test::amiReferenceEntry(polarity, 0, embedded)});
        open(organizer);
    }

    // The base is taken by value because getCalibrator replaces its argument. The caller's pointer
    // keeps the original model and can still be compared with the result or adapted again.
    ICalibrationTransformatorPtr adapted(ICalibrationTransformatorPtr base) {
        EXPECT_TRUE(reader.getCalibrator(0, CalibratorAmiReader::Positive, base));
        return base;
    }

    test::TempDir dir;
    CalibratorAmiReader reader;
};

TEST_F(CalibratorAmiModels, LockMassCalibrationsComeBackAsTheModelsWrittenAndAreShared) {
    const ICalibrationTransformatorPtr written = tof2(5.0, 2.0e6, 1e-4);
    AmiOrganizer organizer;
    // The two calibrations are of different families, so the strategy alone tells which index was
    // used: 0 gives the TOF2 model and 1 the TOF model.
    organizer.lockMass = test::amiLockMassManager(
        1, {test::amiLockMassCalibration(2, blobOf(written)), test::amiLockMassCalibration(3, blobOf(tof(1, 3e6, 0)))});
    organizer.useLockMass = true;
    open(organizer);
    // The two bases are separate objects. Their being equal as pointers afterwards shows that both
    // were replaced by the one stored model, whichever polarity was asked for.
    ICalibrationTransformatorPtr first = tof(0, 1e6, 0), second = tof(0, 1e6, 0);
    EXPECT_TRUE(reader.getCalibrator(0, CalibratorAmiReader::Positive, first));
    EXPECT_TRUE(reader.getCalibrator(0, CalibratorAmiReader::Negative, second));
    ASSERT_TRUE(first);
    EXPECT_EQ(first, second);
    // The stored model went through serialization, so it is another object than the written one;
    // equality by content and the same mass at index 1000 show that nothing was lost.
    EXPECT_TRUE(first->IsEqual(written));
    EXPECT_DOUBLE_EQ(written->IndexToMass(1000), first->IndexToMass(1000));
    // The pointer starts out null: a lock mass calibration replaces the model outright and needs
    // no base to adapt.
    ICalibrationTransformatorPtr third;
    EXPECT_TRUE(reader.getCalibrator(1, CalibratorAmiReader::Positive, third));
    EXPECT_EQ(1, third->GetCalibrationStrategy());
}

TEST_F(CalibratorAmiModels, ABlobTheCoreRefusesEndsAVersionOneOneReadButOnlyEmptiesLaterOnes) {
    // A correct blob with one byte added is used instead of arbitrary bytes, so the refusal
    // depends on the core checking that the whole blob was used up.
    const std::string refused = blobOf(tof2(5.0, 2.0e6, 1e-4)) + "x"; // one byte after the model
    AmiOrganizer organizer;
    organizer.lockMass = test::amiLockMassManager(0, {test::amiLockMassCalibration(1, refused)});
    // The file is written and opened by hand because the open() helper asserts success, while here
    // the exception must come out of reader.open.
    test::writeFile(dir / "Calibrator.ami", test::amiFile(organizer.bytes()));
    EXPECT_THROW(reader.open(dir / "Calibrator.ami"), std::exception);

    // The same blob in a version 2 entry must not stop the file from opening. The entry stays
    // without a model, so the later lookup returns false and the caller keeps the base.
    organizer.lockMass = test::amiLockMassManager(0, {test::amiLockMassCalibration(2, refused)});
    organizer.useLockMass = true;
    open(organizer);
    ICalibrationTransformatorPtr trafo = tof(0, 1e6, 0);
    const ICalibrationTransformatorPtr base = trafo;
    EXPECT_FALSE(reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo));
    EXPECT_EQ(base, trafo);
}

TEST_F(CalibratorAmiModels, ATOFBaseAdaptedToATOF2ReferenceIsTheFactorysTOF2ModelOfBoth) {
    const ICalibrationTransformatorPtr reference = tof2(5.0, 2.0e6, 1e-4);
    openWithReference(test::amiEmbeddedReference(1, 0, blobOf(reference)));
    const ICalibrationTransformatorPtr base = tof(1.0, 3.0e6, 0.0);
    const ICalibrationTransformatorPtr result = adapted(base);
    ASSERT_TRUE(result);
    EXPECT_EQ(12, result->GetCalibrationStrategy());
    EXPECT_TRUE(result->GetFunctionalConstants()->IsEqual(reference->GetFunctionalConstants()));
    EXPECT_TRUE(result->GetPhysicalConstants()->IsEqual(base->GetPhysicalConstants()));
    // The expected model is built directly from the two halves: functional constants 5.0, 2.0e6
    // and 1e-4 of the reference, physical constants 100.0 and 0.5 of the base.
    const ICalibrationTransformatorPtr expected = cal::Transformation::CalibrationTransformatorFactory().createTransformator(
        reference->GetFunctionalConstants(), base->GetPhysicalConstants());
    // Equal constants do not prove an equal conversion, so masses are compared as well, at the
    // start of the index range and at two points further up.
    for (const int index : {0, 500, 20000})
        EXPECT_DOUBLE_EQ(expected->IndexToMass(index), result->IndexToMass(index)) << index;
}

TEST_F(CalibratorAmiModels, ReferencesStoredAsTextAreReadThroughTheTextForm) {
    const ICalibrationTransformatorPtr reference = tof2(7.0, 2.2e6, 0.0);
    openWithReference(test::amiEmbeddedReference(0, 2, textOf(reference)));
    // The base has the same family and physical constants as the reference, so the functional
    // constants compared below are what shows that the text was read and applied.
    const ICalibrationTransformatorPtr base = tof2(1.0, 3.0e6, 0.0);
    const ICalibrationTransformatorPtr result = adapted(base);
    EXPECT_TRUE(result->GetFunctionalConstants()->IsEqual(reference->GetFunctionalConstants()));

    // A text the core refuses leaves the entry without calibrator, and the clean-up removes it.
    std::string failure;
    // This opens a second file with the same reader. The refusal must be logged and not raised,
    // hence the check that failure stays empty.
    const std::string log = test::logOf([&] { openWithReference(test::amiEmbeddedReference(0, 2, "V9.9CCalibrator")); },
                                        &failure);
    EXPECT_EQ("", failure);
    EXPECT_THAT(log, HasSubstr("Failed to deserialize reference transformator. calibration-core exception: "));
    EXPECT_THAT(log, HasSubstr("after cleanup: 0 reference calibrators."));
    ICalibrationTransformatorPtr trafo = base;
    // The reference of the first file must be gone too. If it had survived the second open, this
    // lookup would still succeed.
    EXPECT_FALSE(reader.getCalibrator(0, CalibratorAmiReader::Positive, trafo));
}

TEST_F(CalibratorAmiModels, TemperatureCompensatedReferencesGiveWhatTheCompensatorGives) {
    const ICalibrationTransformatorPtr reference =
        tof2Compensated({30.0, 40.0}, {2.0, 1.0}, Compensated::COMPENSATED_SEVERAL_SENSORS);
    openWithReference(test::amiEmbeddedReference(1, 0, referenceBlobOf(reference)));
    // The base holds measured temperatures and no factors; the factors come from the reference,
    // which has one for each of its two temperatures.
    const ICalibrationTransformatorPtr base = tof2Compensated({25.0, 40.0}, {}, Compensated::TEMPERATURES_MEASURED);
    const ICalibrationTransformatorPtr result = adapted(base);

    cal::TemperatureCompensation::CalibrationTemperatureCompensator compensator;
    const std::string stored = referenceBlobOf(reference);
    // The compensator gets the reference read back from its blob, not the object in memory, so
    // both sides of the comparison start from the same stored form.
    compensator.SetReference(cal::Transformation::CalibrationTransformatorFactorySerialization().DeserializeFromBlob(
        std::vector<unsigned char>(stored.begin(), stored.end())));
    const ICalibrationTransformatorPtr expected = compensator.Compensate(base);
    ASSERT_TRUE(result && expected);
    EXPECT_NE(base, result);
    // Comparing with the core's own compensator checks that the reader passes reference and base
    // on correctly, without repeating the compensation formula here.
    EXPECT_TRUE(result->IsEqual(expected));
    EXPECT_TRUE(result->GetPhysicalConstants()->IsEqual(base->GetPhysicalConstants()));
    EXPECT_DOUBLE_EQ(expected->IndexToMass(1234), result->IndexToMass(1234));

    // Compensating onto a TOF temperature-compensated reference converts the TOF2 base first.
    const ICalibrationTransformatorPtr tofReference =
        make(cal::createConstantsFunctionalTOF1TemperatureCompensation(10.0, 2.5e6, 1e-3, {30.0, 40.0}, {2.0, 1.0},
                                                                      Compensated::COMPENSATED_SEVERAL_SENSORS),
             110.0, 0.5);
    openWithReference(test::amiEmbeddedReference(1, 0, referenceBlobOf(tofReference)));
    // The base is still the TOF2 model of strategy 13, since adapted() works on a copy of the
    // pointer. A result of 9 shows that it was converted to the family of the new reference.
    EXPECT_EQ(9, adapted(base)->GetCalibrationStrategy());
}

TEST_F(CalibratorAmiModels, ACompensationTheCoreRefusesCarriesItsMessageAsAHint) {
    const ICalibrationTransformatorPtr reference =
        tof2Compensated({30.0, 40.0}, {2.0, 1.0}, Compensated::COMPENSATED_SEVERAL_SENSORS);
    openWithReference(test::amiEmbeddedReference(1, 0, referenceBlobOf(reference)));
    // Without any measured temperature the core's compensator has nothing to compensate with and
    // raises; the reference itself is the valid one used above.
    ICalibrationTransformatorPtr base = tof2Compensated({}, {}, Compensated::TEMPERATURES_MEASURED);
    try {
        reader.getCalibrator(0, CalibratorAmiReader::Positive, base);
        FAIL();
    } catch (const CACException& e) {
        // Only the text around the hint is compared, in two parts, because the wording inside the
        // quotes belongs to the core and may change without the reader being wrong.
        EXPECT_THAT(e.what(), HasSubstr("CACException The analysis contains invalid internal data. The internal "
                                        "calibration information is invalid. Please reload the raw data. (Hint: '"));
        EXPECT_THAT(e.what(), HasSubstr("')  0"));
    }
}

}}} // namespace mivo::io
