// The ion-trap, linear and FTMS models through the factory, the legacy blocks,
// the blob and the text form: the model each path builds, the FTMS block modes
// and their errors, blob and text round trips and the default blobs byte for byte.
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "calibration-core/transformation/ftms/CalibrationTransformatorFTMS.h"
#include "calibration-core/transformation/linear/CalibrationTransformatorLinear.h"
#include "calibration-core/transformation/vindrel/CalibrationTransformatorVindrel.h"
#include "tests/support/ErrorText.h"
#include "tests/support/LegacyBlockBytes.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace cal = mivo::calibration;
namespace CAL = mivo::wyrlegacy::CALIBRATION;
using cal::CCOConversionUtil;
using namespace cal::Transformation;
using mivo::test::errorTextOf;
using mivo::test::LegacyBlockBytes;

// Builds calibrations in several ways, sends them through their stored forms and compares what
// comes back. A table of five calibrations, each paired with a check of its class, drives the
// factory test and the round trips. The FTMS block tests share a builder in which the mode and the
// quadratic flag vary while the rest stays fixed; MapZOR2CCO reads the block and the resulting
// object writes its bytes again. The refusal tests compare whole error texts, so rewording a
// message in the library breaks them.
typedef std::vector<unsigned char> Bytes;

// Const and at namespace scope, so the maker lambdas in models() can use it without capturing it.
const CalibrationTransformatorFactory kFactory;

// The same numbers that ftmsBlock() puts into FREQ_LOW, FREQ_WIDTH and SIZE_FIELD.
cal::ICalibrationConstantsPhysicalFTMSPtr window() { return cal::createConstantsPhysicalFTMS(1e5, 4e5, 1001); }

cal::ICalibrationConstantsFunctionalLinearPtr linearFunctional(double c0, double c1) {
    const auto f = cal::createConstantsFunctionalLinear();
    f->SetC0(c0);
    f->SetC1(c1);
    return f;
}

// One row of the table in models(). Both parts are functions, so a test makes a fresh calibration
// when it needs one and can put the class check to copies read back from a blob or text.
struct NamedModel {
    const char* name;
    std::function<cal::ICalibrationTransformatorPtr()> make;
    std::function<bool(const cal::ICalibrationTransformatorPtr&)> isExpected;
};

// Builds the class check for NamedModel. It casts the raw pointer, so an empty result gives false
// rather than a crash, and a class derived from Model would pass as well.
template <class Model>
std::function<bool(const cal::ICalibrationTransformatorPtr&)> is() {
    return [](const cal::ICalibrationTransformatorPtr& t) { return dynamic_cast<const Model*>(t.get()) != nullptr; };
}

// One calibration of each model, made by the factory from its constants.
std::vector<NamedModel> models() {
    return {
        {"Vindrel linear",
         [] {
             // The third constant, 1e-12, is small enough for the factory to choose the linear
             // model. The next row differs in that constant alone, and its 1e-3 gives the
             // quadratic model.
             return kFactory.createTransformator(cal::createConstantsFunctionalVindrel(0.5, 1.25, 1e-12),
                                                 cal::createConstantsPhysicalVindrel(100, 4));
         },
         is<CalibrationTransformatorVindrelLinear>()},
        {"Vindrel quadratic",
         [] {
             return kFactory.createTransformator(cal::createConstantsFunctionalVindrel(0.5, 1.25, 1e-3),
                                                 cal::createConstantsPhysicalVindrel(100, 4));
         },
         is<CalibrationTransformatorVindrelQuadratic>()},
        {"linear",
         [] { return kFactory.createTransformator(linearFunctional(100, 0.5), cal::createConstantsPhysicalLinear()); },
         is<CalibrationTransformatorLinear>()},
        {"FTMS04",
         [] {
             const auto f = cal::createConstantsFunctionalFTMS04(2, 1e6, 4);
             f->SetFtmsRawMode(1);
             return kFactory.createTransformator(f, window());
         },
         is<CalibrationTransformatorFTMS04>()},
        {"FTMS15",
         [] {
             const auto f = cal::createConstantsFunctionalFTMS1356(500, 10, 1000, 5);
             // Marks the constants as quadratic before the factory sees them; the row expects the
             // FTMS15 class for this combination.
             f->SetQuadraticFlag(true);
             return kFactory.createTransformator(f, window());
         },
         is<CalibrationTransformatorFTMS15>()},
    };
}

TEST(IonTrapLinearFTMSFormsTest, FactoryBuildsEachModel) {
    // EXPECT rather than ASSERT lets the remaining rows run after a wrong class, and the name
    // tells which row failed.
    for (const NamedModel& m : models())
        EXPECT_TRUE(m.isExpected(m.make())) << m.name;
}

TEST(IonTrapLinearFTMSFormsTest, BlobAndTextRoundTripsGiveEqualTransformators) {
    const CalibrationTransformatorFactorySerialization serializer;
    for (const NamedModel& m : models()) {
        const cal::ICalibrationTransformatorPtr original = m.make();
        Bytes blob;
        serializer.SerializeToBlob(original, blob);
        const cal::ICalibrationTransformatorPtr fromBlob = serializer.DeserializeFromBlob(blob);
        // An empty pointer must stop the test here, because the checks after it dereference
        // fromBlob.
        ASSERT_TRUE(fromBlob) << m.name;
        EXPECT_TRUE(m.isExpected(fromBlob)) << m.name;
        EXPECT_TRUE(fromBlob->IsEqual(original)) << m.name;
        EXPECT_EQ(fromBlob->GetCalibMode(), original->GetCalibMode()) << m.name;
        // Runs the restored calibration, so a copy that compares equal but computes another mass
        // is still caught. The comparison allows four units in the last place.
        EXPECT_DOUBLE_EQ(fromBlob->IndexToMass(17), original->IndexToMass(17)) << m.name;

        std::string text;
        // Written from the original again, not from fromBlob, so a loss in the blob form cannot
        // cause a failure in the text half.
        serializer.SerializeToString(original, text);
        const cal::ICalibrationTransformatorPtr fromText = serializer.DeserializeFromString(text);
        ASSERT_TRUE(fromText) << m.name;
        EXPECT_TRUE(m.isExpected(fromText)) << m.name;
        EXPECT_TRUE(fromText->IsEqual(original)) << m.name << "\n" << text;
        EXPECT_DOUBLE_EQ(fromText->IndexToMass(17), original->IndexToMass(17)) << m.name;
    }
}

TEST(IonTrapLinearFTMSFormsTest, DefaultLinearBlobByteForByte) {
    Bytes blob;
    CalibrationTransformatorFactorySerialization().SerializeToBlob(boost::make_shared<CalibrationTransformatorLinear>(),
                                                                   blob);
    // Four head bytes, two doubles and six 32-bit integers make 4 + 16 + 24 = 44 bytes, the size
    // asserted below.
    const Bytes head = {0x02, 0x10, 0x00, 0x00};
    LegacyBlockBytes block;
    block.f64(0).f64(1);
    // The serializer puts this tail behind the model's block. SerializeToBlob called on the
    // transformator itself, as in the ion-trap test, writes neither head nor tail.
    LegacyBlockBytes extension;
    extension.i32(0xBFAC).i32(-1).i32(0).i32(0).i32(0).i32(0);
    Bytes expected = head;
    expected.insert(expected.end(), block.bytes().begin(), block.bytes().end());
    expected.insert(expected.end(), extension.bytes().begin(), extension.bytes().end());
    // Guards the hand-built expectation, so a slip in it is reported as a wrong size before the
    // serializer's bytes are compared.
    ASSERT_EQ(expected.size(), 44u);
    EXPECT_EQ(blob, expected);
}

// The original carries Vindrel physical constants, which neither form keeps: both come back with
// linear physical constants 0 and 1.
TEST(IonTrapLinearFTMSFormsTest, LinearFormsKeepOnlyC0AndC1) {
    const cal::ICalibrationTransformatorPtr original =
        boost::make_shared<CalibrationTransformatorLinear>(linearFunctional(3, 2), cal::createConstantsPhysicalVindrel(5, 0.5));
    const CalibrationTransformatorFactorySerialization serializer;
    Bytes blob;
    serializer.SerializeToBlob(original, blob);
    std::string text;
    serializer.SerializeToString(original, text);
    // Both results sit in one temporary list that lives until the loop ends, so the reference
    // stays valid.
    for (const cal::ICalibrationTransformatorPtr& read :
         {serializer.DeserializeFromBlob(blob), serializer.DeserializeFromString(text)}) {
        const auto physical = boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalLinear>(read->GetPhysicalConstants());
        ASSERT_TRUE(physical);
        EXPECT_EQ(physical->GetA0(), 0);
        EXPECT_EQ(physical->GetA1(), 1);
        // c0 + c1 * raw = 3 + 2 * 4 = 11, so the Vindrel pair 5 and 0.5 has no part in the result.
        EXPECT_DOUBLE_EQ(read->RawToMass(4), 11);
    }
    // The block needs no factory.
    CCOConversionUtil::LINEARCalibrationBlock block;
    // C1 alone is set; 0 + 2 * 4 = 8 needs a new block to start with C0 at zero.
    block.setF64(CCOConversionUtil::LINEARCalibrationBlock::C1, 2);
    EXPECT_DOUBLE_EQ(CCOConversionUtil::MapZOR2CCO(block, cal::ICalibrationTransformatorFactoryPtr())->RawToMass(4), 8);
}

TEST(IonTrapLinearFTMSFormsTest, IonTrapBlockCopiesEveryDoubleBothWays) {
    // Values such as 0.1 and 1.0 / 3 have no exact binary form, so a detour through text or
    // arithmetic could change their last bits and fail the byte comparison.
    const double values[] = {0.1, 1.0 / 3, -1e-7, 123.456, 7.25};
    LegacyBlockBytes bytes;
    for (double v : values)
        bytes.f64(v);
    CCOConversionUtil::IonTrapCalibrationBlock block;
    // Five doubles are 40 bytes. std::copy does not check the target, so block.bytes must hold at
    // least that many.
    std::copy(bytes.bytes().begin(), bytes.bytes().end(), block.bytes);
    const cal::ICalibrationTransformatorPtr t = CCOConversionUtil::MapZOR2CCO(block, cal::ICalibrationTransformatorFactoryPtr());
    EXPECT_TRUE(dynamic_cast<const CalibrationTransformatorVindrelQuadratic*>(t.get()));
    Bytes written;
    // Writing belongs to another interface of the same object, hence the cast. The result is the
    // bare block, which can be compared with the input bytes directly.
    boost::dynamic_pointer_cast<cal::ICalibrationSerializationTransformators>(t)->SerializeToBlob(written);
    EXPECT_EQ(written, bytes.bytes());
}

// Fills four 32-bit integers and five doubles, 16 + 40 = 56 bytes. Alpha is 500 rather than zero,
// which lets the mode test see that FTMS04 writes it back as zero.
CCOConversionUtil::FTMSCalibrationBlock ftmsBlock(int calibMode, int quadraticFlag = 0) {
    typedef CCOConversionUtil::FTMSCalibrationBlock B;
    B block;
    block.setI32(B::CALIB_MODE, calibMode);
    block.setF64(B::ALPHA, 500);
    block.setF64(B::BETA, 10);
    block.setF64(B::FREQ_HIGH, 1e6);
    block.setI32(B::QUADRATIC_FLAG, quadraticFlag);
    block.setI32(B::SIZE_FIELD, 1001);
    block.setI32(B::FTMS_RAW_MODE, 1);
    block.setF64(B::FREQ_LOW, 1e5);
    block.setF64(B::FREQ_WIDTH, 4e5);
    return block;
}

TEST(IonTrapLinearFTMSFormsTest, FTMSBlockModesPickTheModel) {
    struct Case {
        int calibMode;
        bool quadratic;
    };
    // The block's flag is 1 in all four cases, yet modes 0 and 4 do not give FTMS15: the mode
    // picks the class, not the flag.
    for (const Case& c : {Case{0, false}, Case{4, false}, Case{1, true}, Case{5, true}}) {
        const cal::ICalibrationTransformatorPtr t = CCOConversionUtil::MapZOR2CCO(ftmsBlock(c.calibMode, 1), nullptr);
        EXPECT_EQ(dynamic_cast<const CalibrationTransformatorFTMS15*>(t.get()) != nullptr, c.quadratic) << c.calibMode;
        EXPECT_EQ(t->GetCalibMode(), c.calibMode);
        const auto physical = boost::dynamic_pointer_cast<cal::ICalibrationConstantsPhysicalFTMS>(t->GetPhysicalConstants());
        EXPECT_EQ(physical->GetSize(), 1001);
        EXPECT_EQ(physical->GetFreqLow(), 1e5);
        EXPECT_EQ(boost::dynamic_pointer_cast<cal::ICalibrationTransformatorFTMS>(t)->GetFtmsRawMode(), 1);
        if (c.quadratic) {
            // The block's flag, which the constructor alone would not set for modes 1 and 5.
            const auto f = boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalFTMS1356>(t->GetFunctionalConstants());
            EXPECT_TRUE(f->IsPlainQuadratic());
            // The block's alpha arrives as C2.
            EXPECT_EQ(f->GetC2(), 500);
        }
        // Written back: the same 56 bytes (FTMS04 writes alpha 0).
        Bytes written;
        boost::dynamic_pointer_cast<cal::ICalibrationSerializationTransformators>(t)->SerializeToBlob(written);
        // Built afresh instead of reusing the input, because the flag 1 read for modes 0 and 4 is
        // written back as 0.
        CCOConversionUtil::FTMSCalibrationBlock expected = ftmsBlock(c.calibMode, c.quadratic ? 1 : 0);
        if (!c.quadratic)
            expected.setF64(CCOConversionUtil::FTMSCalibrationBlock::ALPHA, 0);
        EXPECT_EQ(written, Bytes(expected.bytes, expected.bytes + 56)) << c.calibMode;
    }
}

TEST(IonTrapLinearFTMSFormsTest, FTMSBlockModesWithoutAModelAreRefused) {
    // The factory is null in the accepted cases too, so it is the mode that causes these refusals.
    EXPECT_EQ(errorTextOf<std::runtime_error>([] { CCOConversionUtil::MapZOR2CCO(ftmsBlock(2), nullptr); }),
              "MapZOR2CCO: CalibMode 2 not implemented.");
    for (int mode : {3, 6})
        EXPECT_EQ(errorTextOf<std::runtime_error>([&] { CCOConversionUtil::MapZOR2CCO(ftmsBlock(mode), nullptr); }),
                  "MapZOR2CCO: CalibMode 3 and 6 not implemented.");
    // -1 and 7 lie just outside the two ends of the range 0 to 6, so an off-by-one in the range
    // check shows here. They give std::invalid_argument, while known modes without a model give
    // std::runtime_error.
    for (int mode : {-1, 7})
        EXPECT_EQ(errorTextOf<std::invalid_argument>([&] { CCOConversionUtil::MapZOR2CCO(ftmsBlock(mode), nullptr); }),
                  "Invalid FTMS Mode: 0, 1, 2, 3, 4, 5 and 6 are possible, got " + std::to_string(mode));
}

TEST(IonTrapLinearFTMSFormsTest, TextReadersCheckPrefixAndFTMSMode) {
    const CalibrationTransformatorFactorySerialization serializer;
    // The part of the text before the model's own section. The number in place of %d picks the
    // reader: 2 leads to Vindrel, 3 to FTMS and 4 to linear, as the error texts below show.
    const std::string head = "V3.0CCalibrator %d 1 0 0 -2147483648 2147483647  V1.0CHPCData  Order 0 vCoeff "
                             "V1.0VectorDouble 0  c2 0 c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData ";
    const auto text = [&](int strategy, const std::string& section) {
        // Works on a copy, so head keeps its %d for later calls. The 2 in the replace is the
        // length of that placeholder.
        std::string h = head;
        h.replace(h.find("%d"), 2, std::to_string(strategy));
        return h + section;
    };
    // A version above the three accepted ones is refused by name, not read as the newest of them.
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { serializer.DeserializeFromString(text(2, "V4.0CVindrelCalibrationConstants 0 1 0 0 1")); }),
              "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringVindrel: "
              "Calibration deserialization failed: invalid calibration constants prefix string. Expected one of "
              "'V1.0CVindrelCalibrationConstants','V2.0CVindrelCalibrationConstants','V3.0CVindrelCalibrationConstants', "
              "but read 'V4.0CVindrelCalibrationConstants'.");
    // The error quotes the single word read as the prefix, without the numbers behind it.
    EXPECT_EQ(errorTextOf<std::runtime_error>([&] { serializer.DeserializeFromString(text(4, "Linear 0 1")); }),
              "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringLinear: "
              "Calibration deserialization failed: invalid calibration constants prefix string: Expected one of "
              "'V1.0CLinearCalibrationConstants', 'V2.0CLinearCalibrationConstants', 'V3.0CLinearCalibrationConstants', "
              "but read 'Linear'.");
    // A bad FTMS prefix throws std::invalid_argument, while the Vindrel and linear readers throw
    // std::runtime_error for theirs.
    EXPECT_EQ(errorTextOf<std::invalid_argument>([&] { serializer.DeserializeFromString(text(3, "ICR 0 2 1e6 0 1001 0 0 1e5 4e5")); }),
              "CalibrationTransformatorFactorySerialization::DeserializeFromStringFTMS: Calibration deserialization "
              "failed: invalid calibration constants prefix string. Expected 'V1.0CICRCalibrationConstants', "
              "'V2.0CICRCalibrationConstants', or  'V3.0CICRCalibrationConstants', but found 'ICR'.");
    struct Case {
        int mode;
        const char* message;
    };
    // Mode 9 throws std::runtime_error here, whereas an unknown mode in a block throws
    // std::invalid_argument.
    const Case refused[] = {
        {2, "CalibrationTransformatorFactorySerialization::DeserializeFromStringFTMS: mode 2 not supported."},
        {6, "CalibrationTransformatorFactorySerialization::DeserializeFromStringFTMS: mode 3 or 6 not supported."},
        {9, "CalibrationTransformatorFactorySerialization::DeserializeFromStringFTMS: unknown FTMS operation mode: 9"},
    };
    for (const Case& c : refused)
        EXPECT_EQ(errorTextOf<std::runtime_error>([&] {
                      // The mode is the sixth number behind the prefix. The other eight are those
                      // of the accepted text further down.
                      serializer.DeserializeFromString(
                          text(3, "V1.0CICRCalibrationConstants 0 2 1e6 0 1001 " + std::to_string(c.mode) + " 0 1e5 4e5"));
                  }),
                  c.message);
    // Mode 4 is accepted with those same numbers, and the calibration reports it back.
    const cal::ICalibrationTransformatorPtr mode4 =
        serializer.DeserializeFromString(text(3, "V2.0CICRCalibrationConstants 0 2 1e6 0 1001 4 0 1e5 4e5"));
    EXPECT_TRUE(dynamic_cast<const CalibrationTransformatorFTMS04*>(mode4.get()));
    EXPECT_EQ(mode4->GetCalibMode(), 4);
}

} // namespace
