// The versioned transformator text: header, index bounds, HPC block, the TOF1
// and TOF2 data sections, and damaged texts.
#include "StandInModels.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/serialization/TransformatorText.h"

#include "tests/support/ErrorText.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

namespace cal = mivo::calibration;
using cal::Transformation::CalibrationTransformatorFactorySerialization;
using mivo::test::BlockWritingTransformator;
using mivo::test::RecordingFactory;

namespace {

typedef cal::ICalibrationConstantsFunctionalTemperatureCompensation Compensated;

// The doubled blanks belong to the written form, which is compared byte for byte. The leading
// blank also separates the block from a header that ends in a number.
const std::string kEmptyHPC =
    " V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData ";
// After the prefix come two physical constants, the three functional ones c0, c1 and c2, and the
// calibration mode. The closing blank lets sections be joined directly.
const std::string kTOFData = "V3.0CTOFCalibrationConstants 0 1 0 1000000000000 0 -1 ";

struct TextFormatTest : ::testing::Test {
    // The factory is declared first because the serializer is initialised from it, and members are
    // built in order of declaration. Each test gets a fresh pair, so lastModel and choices start
    // anew.
    boost::shared_ptr<RecordingFactory> factory = boost::make_shared<RecordingFactory>();
    CalibrationTransformatorFactorySerialization serializer{factory};

    // A text that reads without an error yields "<no error>", which the tests on damaged texts
    // compare against.
    std::string readError(const std::string& text) const {
        return mivo::test::errorTextOf<std::exception>([&] { serializer.DeserializeFromString(text); });
    }
};

// Each call builds a new object, so a test may change one and still compare against an untouched
// default.
cal::ICalibrationTransformatorPtr defaultTOF() {
    return boost::make_shared<BlockWritingTransformator>(cal::createConstantsFunctionalTOF1(),
                                                         cal::createConstantsPhysicalTOF());
}

TEST_F(TextFormatTest, DefaultTOFTextIsWrittenByteForByteAndReadsBack) {
    // The old content shows that writing replaces the string instead of appending to it.
    std::string text = "old";
    serializer.SerializeToString(defaultTOF(), text);
    // The header holds the strategy, a second number, the index offset, another number and the two
    // index bounds, here the limits of a 32-bit integer. The data section is written twice, but
    // reading stops after the first.
    EXPECT_EQ("V3.0CCalibrator 1 1 0 0 -2147483648 2147483647 " + kEmptyHPC + kTOFData + kTOFData + " ", text);
    const auto back = serializer.DeserializeFromString(text);
    // A quadratic coefficient of 0 selects the linear model; a later test reads 0.25 and gets the
    // quadratic one.
    EXPECT_EQ(RecordingFactory::Model::TOFLinear, factory->lastModel);
    EXPECT_TRUE(back->GetFunctionalConstants()->IsEqual(defaultTOF()->GetFunctionalConstants()));
    EXPECT_TRUE(back->GetPhysicalConstants()->IsEqual(defaultTOF()->GetPhysicalConstants()));
    EXPECT_EQ(0.0, back->GetIndexOffset());
}

TEST_F(TextFormatTest, LegacyFaceHandsOutTheModelOfATextUntilReleased) {
    std::string text;
    serializer.SerializeToString(defaultTOF(), text);
    // The raw pointer stays valid until it is given back through Release on the same serializer,
    // and must not be used afterwards.
    mivo::wyrlegacy::ICalibSerialization* legacy = serializer.CreateFromString(text);
    ASSERT_NE(nullptr, legacy);
    EXPECT_EQ(1, factory->choices);
    std::string again;
    legacy->SerializeToString(again);
    EXPECT_EQ(text, again);
    serializer.Release(legacy);
    // A refused text raises an error and hands out no pointer, so there is nothing to release in
    // this case.
    EXPECT_EQ(std::string("mivo::calibration::Transformation::CalibrationTransformatorFactorySerialization::"
                          "GetStringVersionNumberOfStringPrefix: Version id not supported."),
              mivo::test::errorTextOf<std::exception>([&] { serializer.CreateFromString("V9.0CCalibrator 1 1"); }));
}

TEST_F(TextFormatTest, IndexOffsetIsRoundedByAddingOneHalfAndTruncating) {
    const struct {
        double offset;
        // Truncation goes toward zero, so negative offsets do not round to the nearest integer:
        // -1.6 + 0.5 = -1.1 becomes -1, and -0.7 + 0.5 = -0.2 becomes 0. An offset beyond the
        // 32-bit range is held at its limit instead of overflowing.
        std::string written;
    } cases[] = {{2.6, "3"}, {-0.7, "0"}, {-1.6, "-1"}, {2.4, "2"}, {1e300, "2147483647"}};
    for (const auto& c : cases) {
        const auto transformator = defaultTOF();
        transformator->SetIndexOffset(c.offset);
        std::string text;
        cal::Transformation::SerializeTransformatorTemplate(transformator, text);
        // The length is the 20 characters up to the offset, the offset itself and the 3 characters
        // of " 0 ".
        EXPECT_EQ("V3.0CCalibrator 1 1 " + c.written + " 0 ", text.substr(0, 23 + c.written.size())) << c.offset;
        // What comes back is the written integer, so the fraction of an offset is lost in a round
        // trip.
        EXPECT_EQ(std::stod(c.written), serializer.DeserializeFromString(text)->GetIndexOffset()) << c.offset;
    }
}

TEST_F(TextFormatTest, VersionsOneToThreeReadAndOthersAreRefused) {
    const std::string data = kTOFData + "trailing text is not read";
    // Version 1 has no offset field, so the offset reads as 0. Version 2 adds the offset, one more
    // number and the two bounds, and version 3 puts the HPC block after them.
    EXPECT_EQ(0.0, serializer.DeserializeFromString("V1.0CCalibrator 1 100 " + data)->GetIndexOffset());
    EXPECT_EQ(7.0, serializer.DeserializeFromString("V2.0CCalibrator 1 109 7 0 1 2 " + data)->GetIndexOffset());
    EXPECT_EQ(-3.0,
              serializer.DeserializeFromString("V3.0CCalibrator 1 1 -3 5 1 2" + kEmptyHPC + data)->GetIndexOffset());
    const std::string prefix = "mivo::calibration::Transformation::CalibrationTransformatorFactorySerialization::";
    // The token has to match exactly: another version, a lower-case letter, an extra character at
    // the end and a missing token are all refused alike.
    for (const std::string token : {"V4.0CCalibrator", "v3.0CCalibrator", "V3.0CCalibratorX", ""})
        EXPECT_EQ(prefix + "GetStringVersionNumberOfStringPrefix: Version id not supported.",
                  readError(token + " 1 1 " + data));
    // The second header number is checked too: 2 is refused, while 1, 100 and 109 are read above.
    EXPECT_EQ(prefix + "DeserializeFromString: Error in serialization string.",
              readError("V1.0CCalibrator 1 2 " + data));
    EXPECT_EQ(1, serializer.GetStringVersionNumberOfStringPrefix("V1.0CCalibrator"));
    EXPECT_EQ(3, serializer.GetStringVersionNumberOfStringPrefix("V3.0CCalibrator"));
}

TEST_F(TextFormatTest, TOFSectionsOfEveryVersionAndTheirErrors) {
    // Both older prefixes introduce the same six values as version 3. The last one is the
    // calibration mode, which comes back as 3.
    for (const std::string prefix : {"V1.0CTOFCalibrationConstants", "V2.0CTOFCalibrationConstants"}) {
        const auto back = serializer.DeserializeFromString("V1.0CCalibrator 1 1 " + prefix + " 0.5 2 1 2e11 0.25 3");
        EXPECT_EQ(RecordingFactory::Model::TOFQuadratic, factory->lastModel);
        EXPECT_EQ(3, back->GetCalibMode());
    }
    EXPECT_EQ("mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringTOF: Calibration "
              "deserialization failed: invalid calibration constants prefix string: Expected one of "
              "'V1.0CTOFCalibrationConstants', 'V2.0CTOFCalibrationConstants', 'V3.0CTOFCalibrationConstants', but "
              "read 'V1.0CTOF2CalibrationConstants'.",
              readError("V1.0CCalibrator 1 1 V1.0CTOF2CalibrationConstants 0 1 0 1 0 0"));
    // The data after the header is valid, so the strategy number alone causes the error.
    for (int strategy : {5, 8, 11, 14, 0, -1})
        EXPECT_EQ("Calibration deserialization failed: unknown calibration strategy: " + std::to_string(strategy),
                  readError("V1.0CCalibrator " + std::to_string(strategy) + " 1 " + kTOFData));
}

TEST_F(TextFormatTest, EveryTOF2ConstantsKindRoundTrips) {
    // The kinds differ in which higher terms are nonzero: none, the quadratic one, then all three
    // including the shift. The last adds temperatures, factors and a mode, and so takes the longer
    // section.
    const cal::ICalibrationConstantsFunctionalPtr cases[] = {
        cal::createConstantsFunctionalTOF2(1, 2e11, 0, 0, 0),
        cal::createConstantsFunctionalTOF2(1, 2e11, 0.5, 0, 0),
        cal::createConstantsFunctionalTOF2(1, 2e11, 0.5, 1e-3, 0.25),
        cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2e11, 0.5, 0, 0, {25, 26}, {1.5, 2.5},
                                                                  cal::TemperatureCompensationMode(3)),
    };
    for (const auto& functional : cases) {
        // Neither physical value is a default, so a reader that ignored them would fail the
        // comparison.
        const auto transformator =
            boost::make_shared<BlockWritingTransformator>(functional, cal::createConstantsPhysicalTOF(0.5, 0.25));
        std::string text;
        serializer.SerializeToString(transformator, text);
        const auto back = serializer.DeserializeFromString(text);
        EXPECT_TRUE(back->GetFunctionalConstants()->IsEqual(functional)) << text;
        EXPECT_TRUE(back->GetPhysicalConstants()->IsEqual(transformator->GetPhysicalConstants())) << text;
    }
}

TEST_F(TextFormatTest, TemperatureCompensatedTOF2SectionTakesBothPrefixForms) {
    // A vector is written as its own prefix, a count and then that many values, so the third one,
    // with count 0, ends there. The second vector comes back as the temperatures.
    const std::string constants = " 0 1 1 1000000000000 0 0 0 -1 2 V1.0VectorDouble 1 0 V1.0VectorDouble 1 25 "
                                  "V1.0VectorDouble 0 ";
    const std::string header = "V1.0CCalibrator 13 1 ";
    // The long prefix is followed by the plain TOF2 prefix, or the plain one stands alone; the
    // values after them are the same.
    for (const std::string prefix :
         {"V1.0CTOF2TemperatureCompensatedCalibrationConstants V1.0CTOF2CalibrationConstants",
          "V1.0CTOF2CalibrationConstants"}) {
        const auto back = serializer.DeserializeFromString(header + prefix + constants);
        const auto compensated = boost::dynamic_pointer_cast<Compensated>(back->GetFunctionalConstants());
        // Stops the test here on plain constants, since the next line dereferences the pointer.
        ASSERT_TRUE(compensated) << prefix;
        EXPECT_EQ(std::vector<double>{25}, compensated->GetTemperatures());
    }
    const std::string head = "CalibrationTransformatorFactorySerialization::DeserializeFromStringTOF2TempComp: "
                             "Calibration deserialization failed: invalid calibration constants prefix string "
                             "(expected '";
    // The prefix named as expected depends on how far reading got: once the long one has been
    // read, the plain one is awaited. If the first token is neither, as in the next check, the
    // long one is named.
    EXPECT_EQ(head + "V1.0CTOF2CalibrationConstants', but read V1.0CTOFCalibrationConstants)",
              readError(header + "V1.0CTOF2TemperatureCompensatedCalibrationConstants V1.0CTOFCalibrationConstants" +
                        constants));
    EXPECT_EQ(head + "V1.0CTOF2TemperatureCompensatedCalibrationConstants', but read V3.0CTOFCalibrationConstants)",
              readError(header + "V3.0CTOFCalibrationConstants" + constants));
    // Strategy 12 goes to the reader for plain TOF2 constants, which has its own message and takes
    // version 1 of the prefix but not version 2.
    EXPECT_EQ("CalibrationTransformatorFactorySerialization::DeserializeFromStringTOF2: Calibration deserialization "
              "failed: invalid calibration constants prefix string (expected 'V1.0CTOF2CalibrationConstants', but "
              "read V2.0CTOF2CalibrationConstants)",
              readError("V1.0CCalibrator 12 1 V2.0CTOF2CalibrationConstants 0 1 1 1 0 0 0 -1"));
}

TEST_F(TextFormatTest, HPCBlockErrors) {
    const std::string header = "V3.0CCalibrator 1 1 0 0 0 0 ";
    const std::string hpc =
        "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringHPC: "
        "Hpc Deserialization failed: ";
    // The first token is checked before the fields, so the unfinished block behind it does not
    // matter.
    EXPECT_EQ(hpc + "wrong version number. Should be 'V1.0CHPCData', but is V2.0CHPCData",
              readError(header + "V2.0CHPCData Order 0" + kTOFData));
    std::string wrongEnd = kEmptyHPC;
    // The 11 characters are the length of endCHPCData. The fields before it stay intact, so
    // reading reaches the suffix before it fails.
    wrongEnd.replace(wrongEnd.find("endCHPCData"), 11, "endHPC");
    EXPECT_EQ(hpc + "suffix ID. Expected 'endCHPCData', but read 'endHPC'.", readError(header + wrongEnd + kTOFData));
}

TEST_F(TextFormatTest, WritersRefuseTransformatorsWithoutTheirFaces) {
    EXPECT_EQ("mivo::calibration::Transformation::CalibrationTransformatorFactorySerialization::SerializeToString("
              "ICalibrationTransformatorPtr transformer, std::string& str): transformer is not of type "
              "ICalibrationSerializationTransformators",
              mivo::test::errorTextOf<std::invalid_argument>([&] {
                  std::string text;
                  // An empty pointer gets the same message as an object of the wrong type.
                  serializer.SerializeToString(cal::ICalibrationTransformatorPtr(), text);
              }));
    std::ostringstream os;
    // This function writes one data section without the header or the HPC block.
    cal::Transformation::SerializePraefixAndConstants(defaultTOF(), os);
    EXPECT_EQ("V3.0CTOFCalibrationConstants 0 1 0 1000000000000 0 -1 ", os.str());
    EXPECT_EQ("mivo::calibration::Transformation::SerializePraefixAndConstants( "
              "mivo::calibration::ICalibrationTransformatorPtr transformer, std::ostringstream &  os ):\n" +
                  std::string(12, '\t') + "transformator does not hold valid physical and functional constants",
              mivo::test::errorTextOf<std::invalid_argument>([&] {
                  std::ostringstream empty;
                  // A default-built transformator has no constants to write, and that is an error
                  // rather than an empty section.
                  cal::Transformation::SerializePraefixAndConstants(boost::make_shared<BlockWritingTransformator>(),
                                                                    empty);
              }));
}

// Every cut of a valid text, and texts with one field spoiled, raise errors
// instead of building a transformator of zeros.
TEST_F(TextFormatTest, TruncatedAndMalformedTextsAreRefused) {
    std::string text;
    serializer.SerializeToString(defaultTOF(), text);
    // This is the end of the first data section without its closing blank. A text of that length
    // is complete and would read without an error, so the loop stays below it.
    const std::size_t dataEnd = text.find(kTOFData) + kTOFData.size() - 1;
    // The longest cut tried ends just before the final -1 and lacks nothing but the calibration
    // mode, which shows that even the last field is required.
    for (std::size_t size = 0; size < dataEnd; ++size) {
        if (text[size] != ' ' && size > 0 && text[size - 1] != ' ')
            continue; // cut between tokens or right after one
        const std::string cut = text.substr(0, size);
        EXPECT_NE("<no error>", readError(cut)) << "'" << cut << "'";
    }
    // The spoiled fields are, in order, a word for the strategy, a fractional offset, nan as a
    // coefficient, a calibration mode with a fraction, one beyond 32 bits, an infinite shift, a
    // negative vector count, a count far above the values that follow, and a flag of 2 for bUse.
    const std::string spoiled[] = {
        "V1.0CCalibrator x 1 " + kTOFData,
        "V2.0CCalibrator 1 1 0.5 0 0 0 " + kTOFData,
        "V1.0CCalibrator 1 1 V3.0CTOFCalibrationConstants 0 1 0 1e12 nan -1",
        "V1.0CCalibrator 1 1 V3.0CTOFCalibrationConstants 0 1 0 1e12 0 -1.5",
        "V1.0CCalibrator 1 1 V3.0CTOFCalibrationConstants 0 1 0 1e12 0 99999999999",
        "V1.0CCalibrator 12 1 V1.0CTOF2CalibrationConstants 0 1 0 1e12 0 0 inf -1",
        "V1.0CCalibrator 13 1 V1.0CTOF2CalibrationConstants 0 1 0 1e12 0 0 0 -1 2 V1.0VectorDouble -5",
        "V1.0CCalibrator 13 1 V1.0CTOF2CalibrationConstants 0 1 0 1e12 0 0 0 -1 2 V1.0VectorDouble 2147483647 1",
        "V3.0CCalibrator 1 1 0 0 0 0 V1.0CHPCData Order 0 vCoeff V1.0VectorDouble 0 c2 0 c0 0 minMass 0 maxMass 0 "
        "bUse 2 endCHPCData " +
            kTOFData,
    };
    for (const auto& t : spoiled)
        EXPECT_NE("<no error>", readError(t)) << t;
}

} // namespace
