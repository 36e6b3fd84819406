// The bounded blob cursor, and the conversion of the TOF1 and TOF2 legacy
// blocks to calibration objects and back.
#include "StandInModels.h"

#include "tests/support/ErrorText.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "calibration-core/transformation/conversion/CCOBlockCodec.h"
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace cal = mivo::calibration;
namespace CAL = mivo::wyrlegacy::CALIBRATION;
using cal::CCOConversionUtil;
using mivo::test::BlockWritingTransformator;
using mivo::test::RecordingFactory;

namespace {

// Checks the bounds of the blob cursor, then maps legacy blocks to calibration objects and back.
// Most mapping tests fill a block, let MapZOR2CCO turn it into an object through a
// RecordingFactory, whose lastModel tells which model was asked for, and some write that object
// into a new block with MapCCO2ZOR to compare. Where a test starts from constants instead, a
// BlockWritingTransformator carries them to the writers. The final table collects the texts of
// refused writes.
typedef cal::ICalibrationConstantsFunctionalTemperatureCompensation Compensated;

// Asks for a particular interface of constants handed over as ICloneable, so one helper serves
// physical and functional constants. A mismatch gives an empty pointer. The caller must name T,
// since the argument does not determine it.
template <class T>
boost::shared_ptr<T> as(const boost::shared_ptr<cal::ICloneable>& p) {
    return boost::dynamic_pointer_cast<T>(p);
}

TEST(CalibBlobReadAccessTest, ReadsUpToTheEndAndNotOneByteMore) {
    const std::vector<unsigned char> bytes = {1, 2, 3, 4};
    CAL::CalibBlobReadAccess access(bytes.data(), bytes.data(), bytes.data() + bytes.size());
    unsigned char out[8] = {};
    EXPECT_EQ(bytes.data(), access.GetPosition());
    ASSERT_TRUE(access.Read(out, 3));
    EXPECT_EQ(bytes.data() + 3, access.GetPosition());
    ASSERT_TRUE(access.Read(out, 1));
    // GetSize is the offset reached so far, not the length of the blob: here both are 4, but after
    // the Seek(1) below it gives 1.
    EXPECT_EQ(4, access.GetSize());
    EXPECT_EQ(bytes.data() + 4, access.GetPosition());
    EXPECT_TRUE(access.AtEnd());
    // A refused read moves nothing: offset and position stay as they were.
    EXPECT_FALSE(access.Read(out, 1));
    EXPECT_EQ(4, access.GetSize());
    EXPECT_EQ(bytes.data() + 4, access.GetPosition());

    access.Seek(1);
    // From offset 1 three bytes remain, so a read of four is refused as a whole and the offset
    // stays 1.
    EXPECT_FALSE(access.Read(out, 4));
    EXPECT_EQ(1, access.GetSize());
    // A negative count is refused too, rather than moving the cursor backwards.
    EXPECT_FALSE(access.Read(out, -1));
}

TEST(CalibBlobReadAccessTest, PositionsOutsideTheBlobRefuseEveryRead) {
    const std::vector<unsigned char> bytes(16, 7);
    CAL::CalibBlobReadAccess access(bytes.data(), bytes.data(), bytes.data() + bytes.size());
    unsigned char out[1] = {};
    // The low 32 bits of -4294967296 are zero, so a cut to 32 bits would turn it into the valid
    // offset 0. 17 is one past the end position, and adding a count to the maximum would overflow.
    for (std::int64_t position :
         {std::int64_t(-1), std::int64_t(-4294967296LL), std::int64_t(17), std::numeric_limits<std::int64_t>::max()}) {
        // Seek takes the bad offset without an error; the calls after it are what report it.
        access.Seek(position);
        EXPECT_FALSE(access.Read(out, 1)) << position;
        EXPECT_EQ(0u, access.GetRemaining()) << position;
        // Outside is not the same as at the end, so a caller that loops until AtEnd must check the
        // result of Read as well.
        EXPECT_FALSE(access.AtEnd()) << position;
        EXPECT_EQ(nullptr, access.GetPosition()) << position;
    }
    // Offset 16 equals the length and is still valid: nothing is left, but a read of zero bytes
    // succeeds.
    access.Seek(16);
    EXPECT_TRUE(access.AtEnd());
    EXPECT_TRUE(access.Read(out, 0));
    // ReadAndThrow turns the false of Read into an exception. The cursor still stands at 16, so
    // even one byte is too many.
    EXPECT_EQ(std::string("ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false: "
                          "CWYRBaseException::READ_NUMBER_OF_BYTES"),
              mivo::test::errorTextOf<std::exception>([&] { CAL::CalibratorUtil::ReadAndThrow(access, out, 1); }));
}

TEST(CalibBlobWriteAccessTest, AppendsBehindExistingBytes) {
    std::vector<unsigned char> blob = {9};
    // The writer works on the caller's vector, so the 9 already in it stays and the new bytes
    // follow.
    CAL::CalibBlobWriteAccess access(blob);
    const unsigned char more[] = {1, 2};
    CAL::CalibratorUtil::WriteAndThrow(access, more, 2);
    EXPECT_EQ((std::vector<unsigned char>{9, 1, 2}), blob);
}

TEST(TOFBlocksTest, PlainBlockGivesTheFactorysModelWithEveryDoubleCopiedBitForBit) {
    const auto factory = boost::make_shared<RecordingFactory>();
    CAL::TOFCalibrationBlock block;
    const double values[] = {1.5e-7, 4e-10, -0.25, 2.5e11, 0.0};
    // Five doubles at offsets 0, 8, 16, 24 and 32. The last is zero, and the mapping asks for the
    // linear model.
    for (int i = 0; i < 5; ++i)
        block.setF64(8 * i, values[i]);
    const auto result = CCOConversionUtil::MapZOR2CCO(block, factory);
    EXPECT_EQ(RecordingFactory::Model::TOFLinear, factory->lastModel);
    const auto physical = as<cal::ICalibrationConstantsPhysicalTOF>(result->GetPhysicalConstants());
    const auto functional = as<cal::ICalibrationConstantsFunctionalTOF1>(result->GetFunctionalConstants());
    EXPECT_EQ(values[0], physical->GetTimeDelay());
    EXPECT_EQ(values[1], physical->GetTimeBase());
    EXPECT_EQ(values[2], functional->GetC0());
    EXPECT_EQ(values[3], functional->GetC1());
    // A plain block has no key bytes, so the object carries no mode info at all, instead of one
    // filled with zeros.
    EXPECT_FALSE(result->GetMeasurementModeInfo());

    CAL::TOFCalibrationBlock written;
    CCOConversionUtil::MapCCO2ZOR(written, result);
    // Comparing memory is stricter than comparing doubles: it also tells -0.0 from 0.0.
    EXPECT_EQ(0, std::memcmp(block.bytes, written.bytes, block.SIZE));
}

TEST(TOFBlocksTest, ReferenceKeyPutsTheMsMsLevelBeforeTheScanMode) {
    const auto factory = boost::make_shared<RecordingFactory>();
    CAL::TOFCalibrationRefBlock block;
    block.setF64(CAL::TOFFields::C1, 1e12);
    // Tiny but not zero, and that is enough for the quadratic model.
    block.setF64(CAL::TOFFields::C2, 1e-300);
    // The key follows the 40 bytes of doubles. Offsets 40 to 43 get 0, 1, 2 and 3, so each value
    // read back tells its offset: polarity 40, acquisition mode 41, MS/MS level 42, scan mode 43.
    for (unsigned char i = 0; i < 4; ++i)
        block.setU8(40 + i, i);
    const auto result = CCOConversionUtil::MapZOR2CCO(block, factory);
    EXPECT_EQ(RecordingFactory::Model::TOFQuadratic, factory->lastModel);
    const auto mode = result->GetMeasurementModeInfo();
    ASSERT_TRUE(mode);
    EXPECT_EQ(0, mode->GetPolarity());
    EXPECT_EQ(1, mode->GetAcquisitionMode());
    EXPECT_EQ(3, mode->GetScanMode());
    EXPECT_EQ(2, mode->GetMSMSLevel());

    CAL::TOFCalibrationRefBlock written;
    CCOConversionUtil::MapCCO2ZOR(written, result);
    EXPECT_EQ(0, std::memcmp(block.bytes, written.bytes, block.SIZE));
}

TEST(TOFBlocksTest, LegacyCorrectionTypeMapsToModesAndBack) {
    // Legacy type 0 gives mode 2 and type 1 gives mode 1. The other numbers tried, the negative
    // one included, give mode 0 and no error.
    const struct {
        std::int32_t legacy;
        int mode;
    } reading[] = {{0, 2}, {1, 1}, {7, 0}, {-1, 0}, {255, 0}};
    for (const auto& c : reading) {
        CAL::TOFCORRCalibrationBlock block;
        block.setF64(CAL::TOFFields::C1, 1e12);
        block.setI32(CAL::TOFCORRCalibrationBlock::CORRECTION_TYPE, c.legacy);
        block.setF64(CAL::TOFCORRCalibrationBlock::TEMPERATURE, 31.5);
        const auto result = CCOConversionUtil::MapZOR2CCO(block, boost::make_shared<RecordingFactory>());
        const auto constants = as<Compensated>(result->GetFunctionalConstants());
        ASSERT_TRUE(constants);
        EXPECT_EQ(c.mode, constants->GetCompensationMode()) << c.legacy;
        // The single temperature field becomes a list of one, even when the mode is 0.
        EXPECT_EQ(std::vector<double>{31.5}, constants->GetTemperatures());
    }
    // Not the inverse of the reading table. Modes 1 and 3 both become 1, so a mode 3 comes back as
    // 1; mode 0 and the unknown 9 become 255, which reads as 0.
    const struct {
        int mode;
        std::int32_t legacy;
    } writing[] = {{2, 0}, {1, 1}, {3, 1}, {0, 255}, {9, 255}};
    for (const auto& c : writing)
        EXPECT_EQ(c.legacy, CCOConversionUtil::legacyTypeFromCompensationMode(c.mode)) << c.mode;
}

TEST(TOFBlocksTest, CorrectedBlockWithoutTemperaturesKeepsZeroInItsTemperatureField) {
    const auto transformator = boost::make_shared<BlockWritingTransformator>(
        cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2, 3, {}, cal::TemperatureCompensationMode(2)),
        cal::createConstantsPhysicalTOF(4, 5));
    CAL::TOFCORRCalibrationBlock block;
    CCOConversionUtil::MapCCO2ZOR(block, transformator);
    // An empty list is no error for this block. A zero in the field can therefore mean no
    // temperature as well as a temperature of zero.
    EXPECT_EQ(0.0, block.f64(CAL::TOFCORRCalibrationBlock::TEMPERATURE));
    EXPECT_EQ(0, block.i32(CAL::TOFCORRCalibrationBlock::CORRECTION_TYPE));
    // Shows that the mapping did write the block, since the two zeros above could also come from
    // an untouched one.
    EXPECT_EQ(4.0, block.f64(CAL::TOFFields::TIME_DELAY));
}

TEST(TOF2BlocksTest, TemperatureBlockChecksItsModeAndLeavesFactorsEmpty) {
    CAL::Tof2TempCorrCalibrationBlock block;
    block.head.setF64(CAL::TOF2Fields::C1, 1e12);
    // C2 is left unset, so the nonzero DM is enough to take the model to cubic.
    block.head.setF64(CAL::TOF2Fields::DM, 0.5);
    block.temperatures = {20.0, 21.0};
    // MODE holds the compensation mode itself and comes back as 3, unlike CORRECTION_TYPE in the
    // TOF1 block, which goes through the legacy table.
    block.head.setI32(CAL::Tof2TempCorrCalibrationBlock::Head::MODE, 3);
    const auto factory = boost::make_shared<RecordingFactory>();
    const auto result = CCOConversionUtil::MapZOR2CCO(block, factory);
    EXPECT_EQ(RecordingFactory::Model::TOF2Cubic, factory->lastModel);
    const auto constants = as<Compensated>(result->GetFunctionalConstants());
    EXPECT_EQ(3, constants->GetCompensationMode());
    // Reading this block passes on temperatures but no factors, and the list stays empty instead
    // of getting defaults.
    EXPECT_TRUE(constants->GetCorrectionFactors().empty());
    EXPECT_EQ(block.temperatures, constants->GetTemperatures());

    // The same block with another mode, so the number 4 alone causes the error. It is refused
    // here, while an unknown legacy type quietly becomes mode 0.
    block.head.setI32(CAL::Tof2TempCorrCalibrationBlock::Head::MODE, 4);
    EXPECT_EQ("ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt: No such compensation "
              "mode: 4",
              mivo::test::errorTextOf<std::exception>([&] { CCOConversionUtil::MapZOR2CCO(block, factory); }));
}

TEST(TOF2BlocksTest, ReferenceTemperatureBlockRoundTripsWithItsKey) {
    // With the two zeros behind the 3, the block reads back as the quadratic model. The codec test
    // has 4 and 5 in those places.
    const auto transformator = boost::make_shared<BlockWritingTransformator>(
        cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2e11, 3, 0, 0, {25, 26}, {1.5},
                                                                  cal::TemperatureCompensationMode(1)),
        cal::createConstantsPhysicalTOF(4, 5));
    // The arguments are acquisition mode, polarity, scan mode and MS/MS level in that order, as
    // the getters at the end show. Four different numbers make a swap visible.
    transformator->SetMeasurementModeInfo(boost::make_shared<cal::Transformation::MeasurementModeInfo>(2, 1, 4, 3));
    CAL::Tof2TempCorrCalibrationRefBlock block;
    CCOConversionUtil::MapCCO2ZOR(block, transformator);
    // The head of this reference block has CORRECTION_TYPE where the plain temperature block has
    // MODE.
    EXPECT_EQ(1, block.head.i32(CAL::Tof2TempCorrCalibrationRefBlock::Head::CORRECTION_TYPE));
    const auto factory = boost::make_shared<RecordingFactory>();
    const auto back = CCOConversionUtil::MapZOR2CCO(block, factory);
    // lastModel stems from the read alone, since the source object was made without this factory.
    EXPECT_EQ(RecordingFactory::Model::TOF2Quadratic, factory->lastModel);
    EXPECT_TRUE(back->GetFunctionalConstants()->IsEqual(transformator->GetFunctionalConstants()));
    const auto mode = back->GetMeasurementModeInfo();
    EXPECT_EQ(1, mode->GetPolarity());
    EXPECT_EQ(2, mode->GetAcquisitionMode());
    EXPECT_EQ(4, mode->GetScanMode());
    EXPECT_EQ(3, mode->GetMSMSLevel());
}

TEST(CCOBlockCodecTest, FillsTheWritersBuffersAsTheMappingFillsTheBlocks) {
    const auto transformator = boost::make_shared<BlockWritingTransformator>(
        cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2e11, 3, 4, 5, {25, 26}, {1.5},
                                                                  cal::TemperatureCompensationMode(3)),
        cal::createConstantsPhysicalTOF(4, 5));
    transformator->SetMeasurementModeInfo(boost::make_shared<cal::Transformation::MeasurementModeInfo>(2, 1, 4, 3));
    // Zeroed, so a byte the codec leaves alone has a known value when all 80 are compared.
    unsigned char head[80] = {};
    std::vector<double> temperatures, factors;
    // The head has a fixed size, so the two lists of varying length go to vectors of their own,
    // which start empty here.
    cal::CCOBlockCodec::fillTOF2TempCorrRef(head, temperatures, factors, transformator);
    CAL::Tof2TempCorrCalibrationRefBlock block;
    // The block mapping serves as the reference: a layout change made in one writer and not in the
    // other fails the comparison below.
    CCOConversionUtil::MapCCO2ZOR(block, transformator);
    EXPECT_EQ(0, std::memcmp(head, block.head.bytes, 80));
    EXPECT_EQ((std::vector<double>{25, 26}), temperatures);
    EXPECT_EQ(std::vector<double>{1.5}, factors);
}

TEST(LegacyBlocksWriterTest, WrongConstantsAndMissingReferenceDataGiveTheirTexts) {
    // Complete for a plain TOF1 block, but without mode info or compensation. It fails below as a
    // reference block, as a TOF2 block and as a corrected block, each time for another reason.
    const auto tof1 = boost::make_shared<BlockWritingTransformator>(cal::createConstantsFunctionalTOF1(0, 1e12, 0),
                                                                    cal::createConstantsPhysicalTOF(0, 1));
    const auto tof2 = boost::make_shared<BlockWritingTransformator>(cal::createConstantsFunctionalTOF2(),
                                                                    cal::createConstantsPhysicalTOF(0, 1));
    // Its functional constants are right for TOF1, so the mapping gets past that check and fails
    // at the physical ones.
    const auto vindrelPhysical = boost::make_shared<BlockWritingTransformator>(
        cal::createConstantsFunctionalTOF1(0, 1e12, 0), cal::createConstantsPhysicalVindrel());
    const auto compensatedNoTemperatures = boost::make_shared<BlockWritingTransformator>(
        cal::createConstantsFunctionalTOF2TemperatureCompensation(0, 1e12, 0, 0, 0, {}, {1.0},
                                                                  cal::TemperatureCompensationMode(2)),
        cal::createConstantsPhysicalTOF(0, 1));
    // Without this the missing mode info could be reported instead of the missing temperatures.
    // The factor 1.0 does not make up for those.
    compensatedNoTemperatures->SetMeasurementModeInfo(boost::make_shared<cal::Transformation::MeasurementModeInfo>());
    // The expected text contains runs of 62 spaces, which must match exactly and must not be
    // shortened.
    const std::string b62(62, ' ');
    // The lambdas capture the calibrations by reference and run in the loop at the end, while
    // those are still alive. Each creates its own block, so nothing half-written reaches the next
    // case.
    const struct {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] {
             CAL::TOFCalibrationBlock b;
             CCOConversionUtil::MapCCO2ZOR(b, tof2);
         },
         "mivo::calibration::CCOConversionUtil::MapCCO2ZOR: transformer->GetFunctionalConstants() is not of type "
         "ICalibrationConstantsFunctionalTOF1Ptr."},
        {[&] {
             CAL::TOFCalibrationBlock b;
             CCOConversionUtil::MapCCO2ZOR(b, vindrelPhysical);
         },
         "mivo::calibration::CCOConversionUtil::MapCCO2ZOR: transformer-GetPhysicalConstants() is not of type "
         "ICalibrationConstantsPhysicalTOF."},
        {[&] {
             // The TOF1 constants fit this block; what is missing is the reference key.
             CAL::TOFCalibrationRefBlock b;
             CCOConversionUtil::MapCCO2ZOR(b, tof1);
         },
         "mivo::calibration::CCOConversionUtil::MapCCO2ZOR(" + b62 +
             "TOFCalibrationRefBlock& constantsZOR, ICalibrationTransformatorConstPtr transformer ):" + b62 +
             "additional parameter interface missing"},
        {[&] {
             CAL::TOF2CalibrationBlock b;
             CCOConversionUtil::MapCCO2ZOR(b, tof1);
         },
         "mivo::calibration::CCOConversionUtil::MapCCO2ZOR(TOF2CalibrationBlock& constantsZOR, "
         "ICalibrationTransformatorConstPtr transformer): transformer->GetFunctionalConstants() is not of type "
         "ICalibrationConstantsFunctionalTOF2"},
        {[&] {
             // A missing key is refused for TOF2 as well, with a text of its own that starts
             // without the namespace.
             CAL::TOF2CalibrationRefBlock b;
             CCOConversionUtil::MapCCO2ZOR(b, tof2);
         },
         "CCOConversionUtil::MapCCO2ZOR(TOF2CalibrationRefBlock& constantsZOR, ICalibrationTransformatorConstPtr "
         "transformer): reference measurement mode info missing"},
        {[&] {
             CAL::Tof2TempCorrCalibrationRefBlock b;
             CCOConversionUtil::MapCCO2ZOR(b, compensatedNoTemperatures);
         },
         "Invalid reference calibrator: no temperatures"},
        {[&] {
             // Plain TOF1 constants do not pass as uncompensated ones: the block asks for the
             // compensation interface.
             CAL::TOFCORRCalibrationBlock b;
             CCOConversionUtil::MapCCO2ZOR(b, tof1);
         },
         "mivo::calibration::CCOConversionUtil::MapCCO2ZOR(" + std::string(61, ' ') +
             "TOFCORRCalibrationBlock& constantsZOR, ICalibrationTransformatorConstPtr transformer )" +
             std::string(61, ' ') +
             "transformer->GetFunctionalConstants() is not of type "
             "ICalibrationConstantsFunctionalTemperatureCompensation" +
             std::string(36, ' ')},
        {[&] {
             // The block comes second here, while MapCCO2ZOR takes it first. This step needs no
             // transformator, just the constants.
             CAL::TOFCalibrationBlock b;
             CCOConversionUtil::MapTOFPhysicalConstants2ZOR(cal::createConstantsPhysicalLinear(), b);
         },
         "Physical constants not of type ICalibrationConstantsPhysicalTOF."},
    };
    // Asking for std::exception leaves the exact class open, so these cases pin the text alone.
    for (const auto& c : cases)
        EXPECT_EQ(c.message, mivo::test::errorTextOf<std::exception>(c.call));
}

} // namespace
