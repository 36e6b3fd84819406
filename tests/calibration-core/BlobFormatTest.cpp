// The transformator blob: head, TOF1 and TOF2 blocks, extension head and
// extension blocks, written byte for byte and read back; empty, unknown and
// hostile blobs.
#include "StandInModels.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"

#include "tests/support/ErrorText.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>

namespace cal = mivo::calibration;
namespace CAL = mivo::wyrlegacy::CALIBRATION;
using cal::Transformation::CalibrationTransformatorFactorySerialization;
using mivo::test::BlockWritingTransformator;
using mivo::test::RecordingFactory;

namespace {

typedef std::vector<unsigned char> Bytes;
typedef cal::ICalibrationConstantsFunctionalTemperatureCompensation Compensated;

const std::string kReadError =
    "ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false: CWYRBaseException::READ_NUMBER_OF_BYTES";

// Members are initialised in order of declaration, so the factory must stand before the serializer
// that takes it. Both share one factory object, which lets a test look at its choices and
// lastModel after a read.
struct BlobFormatTest : ::testing::Test {
    boost::shared_ptr<RecordingFactory> factory = boost::make_shared<RecordingFactory>();
    CalibrationTransformatorFactorySerialization serializer{factory};

    // Turns a failed read into its message so that cases compare as strings. The truncation test
    // counts on "<no error>" when nothing is thrown.
    std::string readError(const Bytes& blob) const {
        return mivo::test::errorTextOf<std::exception>([&] { serializer.DeserializeFromBlob(blob); });
    }
};

cal::ICalibrationTransformatorPtr defaultTOF() {
    return boost::make_shared<BlockWritingTransformator>(cal::createConstantsFunctionalTOF1(),
                                                         cal::createConstantsPhysicalTOF());
}

cal::ICalibrationTransformatorPtr compensatedTOF(std::vector<double> temperatures) {
    return boost::make_shared<BlockWritingTransformator>(
        cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2e11, 0.5, temperatures, {},
                                                                  cal::TemperatureCompensationMode(3)),
        cal::createConstantsPhysicalTOF(0.25, 0.5));
}

// Type id first, then the flag, each with its low byte first: head(258, 0) gives 2, 1, 0, 0.
Bytes head(unsigned short id, unsigned short flag) {
    return {static_cast<unsigned char>(id & 0xFF), static_cast<unsigned char>(id >> 8),
            static_cast<unsigned char>(flag & 0xFF), static_cast<unsigned char>(flag >> 8)};
}

// The 24 bytes that may follow a block, with the magic number at 0 and the calibration mode at 4.
// Bytes not set here keep the struct's initial values.
Bytes extensionHead(std::uint16_t magic, std::int32_t calibMode) {
    CAL::CALIB_EXTENSION_BLOCK_INFO info;
    info.setU16(0, magic);
    info.setI32(4, calibMode);
    return Bytes(info.bytes, info.bytes + info.SIZE);
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

// The size at offset 4 counts the 20-byte head itself, so an extension without values states 20; a
// size of 0 is refused.
Bytes emptyTemperatureExtension() {
    CAL::TofTempCorrCalibrationExtensionBlock::Head h;
    h.setU16(0, 0xCFA0);
    h.setU32(4, 20);
    return Bytes(h.bytes, h.bytes + 20);
}

// Four 0xFF bytes replace whatever the output held before. They read back as null without an
// error, as do an empty blob and an unknown id, so callers must test the result.
TEST_F(BlobFormatTest, NoTransformatorIsFourFFBytesAndEmptyOrUnlistedBlobsGiveNone) {
    Bytes blob = {1, 2, 3};
    serializer.SerializeToBlob(cal::ICalibrationTransformatorPtr(), blob);
    EXPECT_EQ(Bytes(4, 0xFF), blob);
    EXPECT_FALSE(serializer.DeserializeFromBlob(blob));
    EXPECT_FALSE(serializer.DeserializeFromBlob(Bytes()));
    // Flag 2 gives no error with these ids, while with the known id 1 it throws: an unknown id
    // ends the read before the flag matters.
    for (unsigned short id : {0, 5, 13, 258, 0xFFFF})
        for (unsigned short flag : {0, 1, 2})
            EXPECT_FALSE(serializer.DeserializeFromBlob(head(id, flag) + zeros(3))) << id << " " << flag;
    EXPECT_EQ(0, factory->choices);
}

TEST_F(BlobFormatTest, DefaultTOFBlobIsHeadBlockAndExtensionHead) {
    Bytes blob;
    serializer.SerializeToBlob(defaultTOF(), blob);
    CAL::TOFCalibrationBlock block;
    block.setF64(CAL::TOFFields::TIME_BASE, 1.0);
    block.setF64(CAL::TOFFields::C1, 1e12);
    CAL::CALIB_EXTENSION_BLOCK_INFO extension;
    extension.setU16(0, 0xBFAC);
    extension.setI32(4, -1);
    const Bytes expected =
        head(1, 0) + Bytes(block.bytes, block.bytes + 40) + Bytes(extension.bytes, extension.bytes + 24);
    ASSERT_EQ(68u, blob.size());
    EXPECT_EQ(expected, blob);

    const auto back = serializer.DeserializeFromBlob(blob);
    ASSERT_TRUE(back);
    EXPECT_EQ(RecordingFactory::Model::TOFLinear, factory->lastModel);
    EXPECT_TRUE(back->GetFunctionalConstants()->IsEqual(defaultTOF()->GetFunctionalConstants()));
    EXPECT_TRUE(back->GetPhysicalConstants()->IsEqual(defaultTOF()->GetPhysicalConstants()));
}

// A blob may end after the block, at 44 bytes, or after the extension head, at 68. Once one byte
// follows the block a whole extension head is expected, so lengths 45 to 67 are errors and not
// ignored leftovers.
TEST_F(BlobFormatTest, BlockAloneOrWithExtensionHeadReadsAndTheHeadSetsTheCalibMode) {
    const Bytes block = head(1, 0) + zeros(40);
    EXPECT_TRUE(serializer.DeserializeFromBlob(block));
    const auto withMode = serializer.DeserializeFromBlob(block + extensionHead(0xBFAC, 7));
    ASSERT_TRUE(withMode);
    EXPECT_EQ(7, withMode->GetCalibMode());
    for (std::size_t extra = 1; extra < 24; ++extra)
        EXPECT_EQ(kReadError, readError(block + zeros(extra))) << extra;
    for (std::size_t size = 1; size < 4; ++size)
        EXPECT_EQ(kReadError, readError(Bytes(size, 1))) << size;
}

TEST_F(BlobFormatTest, FramingErrorsGiveTheirTexts) {
    const Bytes block = head(1, 0) + zeros(40);
    const Bytes refBlock = head(4, 0) + zeros(44);
    const std::string prefix = "mivo::calibration::CalibrationTransformatorFactorySerialization::";
    EXPECT_EQ(prefix + "DeserializeFromBlob: Invalid serialization: transformator type unknown.",
              readError(head(1, 2) + zeros(40)));
    // The extension is complete at its stated 20 bytes, so the single byte behind it is what
    // fails; the next check reads the same blob without it.
    EXPECT_EQ(prefix + "DeserializeExtension: Invalid serialization: data invalid. Was data written with newer "
                       "software?",
              readError(block + extensionHead(0xBFAC, 0) + emptyTemperatureExtension() + zeros(1)));
    EXPECT_TRUE(serializer.DeserializeFromBlob(block + extensionHead(0xBFAC, 0) + emptyTemperatureExtension()));
    EXPECT_EQ(prefix + "DeserializeExtension: invalid serialization: id unknown",
              readError(block + extensionHead(0xBFAD, 0)));
    EXPECT_EQ(prefix + "DeserializeRefExtension: invalid serialization: id unknown: Should be "
                       "CALIB_EXTENSION_BLOCK_INFO_MAGIC (49068) but is 1.",
              readError(refBlock + extensionHead(1, 0)));
    // Twenty zero bytes fill the extension's head, so the reader gets as far as the magic number
    // and finds 0 instead of 53152, which is 0xCFA0. A reference extension has a 28-byte head and
    // its own number, 53153.
    EXPECT_EQ("VerifyExtensionInfoHeader(const CALIB_EXTENSION_BLOCK_INFO& header): Magic number is not "
              "TOF_COR_CALIB_EXTENSION_BLOCK_MAGIC. Expected 53152 but m_Data.stHeader.usMagicNumber = 0",
              readError(block + extensionHead(0xBFAC, 0) + zeros(20)));
    EXPECT_EQ("Read(FileAccessPolicy& FileAccess): Magic number is not TOF_COR_CALIB_REF_EXTENSION_BLOCK_MAGIC. "
              "Expected 53153 but m_Data.stHeader.usMagicNumber = 0",
              readError(refBlock + extensionHead(0xBFAC, 0) + zeros(28)));
    EXPECT_TRUE(serializer.DeserializeFromBlob(refBlock));
    // An HPC record without coefficients: the decorator is transparent.
    EXPECT_TRUE(boost::dynamic_pointer_cast<cal::ICalibrationTransformatorHPC>(
        serializer.DeserializeFromBlob(head(1, 1) + zeros(40) + zeros(40))));
}

// The sizes add up as 4 + 44 + 24 = 72. The key goes into the blob alone: the transformator passed
// in still has no mode info afterwards.
TEST_F(BlobFormatTest, ReferenceBlobCarriesTheKeyAndLeavesTheCallersTransformatorAlone) {
    const auto transformator = defaultTOF();
    Bytes blob;
    serializer.SerializeRefToBlob(transformator, blob, 0, 2, 0, 0);
    ASSERT_EQ(72u, blob.size());
    EXPECT_EQ(head(4, 0), Bytes(blob.begin(), blob.begin() + 4));
    // The key fills bytes 44 to 47, the end of the block. Its second byte is the acquisition mode;
    // the three zeros could not reveal an exchange among themselves.
    EXPECT_EQ((Bytes{0, 2, 0, 0}), Bytes(blob.begin() + 44, blob.begin() + 48));
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF}), Bytes(blob.begin() + 56, blob.begin() + 60));
    EXPECT_FALSE(transformator->GetMeasurementModeInfo());

    const auto back = serializer.DeserializeFromBlob(blob);
    ASSERT_TRUE(back->GetMeasurementModeInfo());
    EXPECT_EQ(2, back->GetMeasurementModeInfo()->GetAcquisitionMode());
    mivo::wyrlegacy::IRefCalibKey* key = serializer.CreateRefCalibKey(blob);
    ASSERT_NE(nullptr, key);
    EXPECT_TRUE(key->IsValid());
    EXPECT_EQ(0, key->GetPolarity());
    EXPECT_EQ(2, key->GetAcquisitionMode());
    EXPECT_EQ(0, key->GetScanMode());
    EXPECT_EQ(0, key->GetMSMSLevel());
    serializer.ReleaseRefCalibKey(key);

    // What came from a reference blob is refused by the plain writer. The old content of the
    // output survives, so the output may not be touched before the refusal.
    Bytes kept = {5};
    EXPECT_THROW(serializer.SerializeToBlob(back, kept), std::logic_error);
    EXPECT_EQ(Bytes{5}, kept);
}

// One temperature leaves 80 bytes and no extension block. Two add a 20-byte head and 2 * 8 bytes
// of values, which makes 116.
TEST_F(BlobFormatTest, TemperatureCompensatedTOFWritesAnExtensionOnlyForTwoOrMoreTemperatures) {
    Bytes one;
    serializer.SerializeToBlob(compensatedTOF({20.0}), one);
    EXPECT_EQ(4u + 52u + 24u, one.size());

    Bytes two;
    serializer.SerializeToBlob(compensatedTOF({20.0, 21.0}), two);
    ASSERT_EQ(116u, two.size());
    EXPECT_EQ(head(3, 0), Bytes(two.begin(), two.begin() + 4));
    CAL::TofTempCorrCalibrationExtensionBlock::Head extension;
    // The extension starts at byte 80, after 4 + 52 + 24. Its size field, 36, covers head and
    // values, and its data offset, 20, counts from the start of the extension.
    std::memcpy(extension.bytes, two.data() + 80, 20);
    EXPECT_EQ(0xCFA0, extension.u16(0));
    EXPECT_EQ(36u, extension.u32(4));
    EXPECT_EQ(3, extension.i32(8));
    EXPECT_EQ(20u, extension.u32(12));
    EXPECT_EQ(2, extension.u16(16));

    const auto back = serializer.DeserializeFromBlob(two);
    const auto constants = boost::dynamic_pointer_cast<Compensated>(back->GetFunctionalConstants());
    ASSERT_TRUE(constants);
    EXPECT_EQ((std::vector<double>{20.0, 21.0}), constants->GetTemperatures());
    // The blob holds mode 3, as checked above, yet the plain form reads back as 2, while the
    // reference form below returns 3. The two readers must not be merged without keeping this
    // difference.
    EXPECT_EQ(2, constants->GetCompensationMode());

    Bytes ref;
    serializer.SerializeRefToBlob(boost::make_shared<BlockWritingTransformator>(
                                      cal::createConstantsFunctionalTOF1TemperatureCompensation(
                                          1, 2e11, 0.5, {20.0, 21.0}, {1.5, 2.5}, cal::TemperatureCompensationMode(3)),
                                      cal::createConstantsPhysicalTOF(0.25, 0.5)),
                                  ref, 1, 0, 0, 0);
    // A reference extension holds temperatures and correction factors, two of each, so 4 * 8 = 32
    // bytes follow its 28-byte head.
    ASSERT_EQ(4u + 64u + 24u + 28u + 32u, ref.size());
    const auto refBack =
        boost::dynamic_pointer_cast<Compensated>(serializer.DeserializeFromBlob(ref)->GetFunctionalConstants());
    EXPECT_EQ((std::vector<double>{20.0, 21.0}), refBack->GetTemperatures());
    EXPECT_EQ((std::vector<double>{1.5, 2.5}), refBack->GetCorrectionFactors());
    EXPECT_EQ(3, refBack->GetCompensationMode());
}

TEST_F(BlobFormatTest, EveryTOF2BlockRoundTrips) {
    const auto info = boost::make_shared<cal::Transformation::MeasurementModeInfo>(1, 1, 0, 2);
    // The sizes are sums of head, block, values and extension head. TOF2 blobs carry their
    // temperatures ahead of the extension head, whereas TOF1 puts them in an extension behind it.
    // Id 12 stores one temperature and two correction factors, 8 and 16 bytes, so the two counts
    // need not match.
    const struct {
        cal::ICalibrationConstantsFunctionalPtr functional;
        bool reference;
        unsigned short id;
        std::size_t size;
    } cases[] = {
        {cal::createConstantsFunctionalTOF2(1, 2e11, 3, 4, 5), false, 9, 4 + 56 + 24},
        {cal::createConstantsFunctionalTOF2(1, 2e11, 3, 4, 5), true, 11, 4 + 60 + 24},
        {cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2e11, 3, 0, 0, {25, 26, 27},
                                                                   cal::TemperatureCompensationMode(2)),
         false, 10, 4 + 68 + 24 + 24},
        {cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2e11, 0, 0, 0, {25}, {1.5, 2.5},
                                                                   cal::TemperatureCompensationMode(1)),
         true, 12, 4 + 80 + 8 + 16 + 24},
    };
    for (const auto& c : cases) {
        const auto transformator =
            boost::make_shared<BlockWritingTransformator>(c.functional, cal::createConstantsPhysicalTOF(0.5, 0.25));
        Bytes blob;
        if (c.reference)
            serializer.SerializeRefToBlob(transformator, blob, 1, 1, 0, 2);
        else
            serializer.SerializeToBlob(transformator, blob);
        EXPECT_EQ(head(c.id, 0), Bytes(blob.begin(), blob.begin() + 4)) << c.id;
        EXPECT_EQ(c.size, blob.size()) << c.id;
        const auto back = serializer.DeserializeFromBlob(blob);
        ASSERT_TRUE(back) << c.id;
        EXPECT_TRUE(back->GetFunctionalConstants()->IsEqual(c.functional)) << c.id;
        EXPECT_EQ(c.reference, static_cast<bool>(back->GetMeasurementModeInfo())) << c.id;
    }
}

TEST_F(BlobFormatTest, ReferenceExtensionKeepsAStoredModeAsItIs) {
    Bytes ref;
    serializer.SerializeRefToBlob(
        boost::make_shared<BlockWritingTransformator>(
            cal::createConstantsFunctionalTOF1TemperatureCompensation(1, 2e11, 0.5, {20.0, 21.0}, {1.5},
                                                                      cal::TemperatureCompensationMode(1)),
            cal::createConstantsPhysicalTOF(0.25, 0.5)),
        ref, 1, 0, 0, 0);
    // The extension starts at byte 92, and its mode lies at offset 12, not 8 as in the plain form.
    // The mode was written as 1, so changing the low byte alone turns the field into 7.
    ref[4 + 64 + 24 + 12] = 7;  // the mode field of the extension block
    const auto back = serializer.DeserializeFromBlob(ref);
    EXPECT_EQ(7, boost::dynamic_pointer_cast<Compensated>(back->GetFunctionalConstants())->GetCompensationMode());
}

// Objects from the legacy calls are raw pointers that belong to the caller until handed back to
// the serializer. Where there is nothing to create, the result is a null pointer.
TEST_F(BlobFormatTest, LegacyFacesHandOutObjectsThatLiveUntilReleased) {
    Bytes blob;
    serializer.SerializeToBlob(defaultTOF(), blob);
    mivo::wyrlegacy::ICalibSerialization* legacy = serializer.CreateFromBlob(blob);
    ASSERT_NE(nullptr, legacy);
    Bytes again;
    legacy->SerializeToBlob(again);
    EXPECT_EQ(Bytes(blob.begin() + 4, blob.begin() + 44), again);
    serializer.Release(legacy);
    EXPECT_EQ(nullptr, serializer.CreateFromBlob(Bytes(4, 0xFF)));
    EXPECT_EQ(nullptr, serializer.CreateRefCalibKey(blob));
    serializer.ReleaseRefCalibKey(nullptr);
}

TEST_F(BlobFormatTest, ClonedSerializerReadsThroughTheSameFactory) {
    Bytes blob;
    serializer.SerializeToBlob(defaultTOF(), blob);
    const auto clone =
        boost::dynamic_pointer_cast<CalibrationTransformatorFactorySerialization>(serializer.Clone());
    ASSERT_TRUE(clone);
    EXPECT_NE(&serializer, clone.get());
    ASSERT_TRUE(clone->DeserializeFromBlob(blob));
    // Writing asks nothing of the factory and each read asks once. The count reaches 1 through the
    // clone and 2 through the original, so both hold the same factory object.
    EXPECT_EQ(1, factory->choices);
    ASSERT_TRUE(serializer.DeserializeFromBlob(blob));
    EXPECT_EQ(2, factory->choices);
}

// Offsets and counts of damaged array blocks: each gives the read error or a
// "data invalid" error, never a read outside the blob or a huge allocation.
TEST_F(BlobFormatTest, HostileOffsetsCountsAndSizesAreRefused) {
    // Offset and count may contradict the data that follow. They sit at 60 and 64 of the 68-byte
    // head, behind the mode at 56.
    auto tof2Temperatures = [](std::uint32_t offset, std::uint16_t count, std::size_t dataBytes) {
        CAL::Tof2TempCorrCalibrationBlock::Head h;
        h.setF64(CAL::TOF2Fields::C1, 1e12);
        h.setI32(56, 2);
        h.setU32(60, offset);
        h.setU16(64, count);
        return head(10, 0) + Bytes(h.bytes, h.bytes + 68) + Bytes(dataBytes, 0x40);
    };
    auto extension = [](std::uint32_t size, std::uint32_t offset, std::uint16_t count) {
        CAL::TofTempCorrCalibrationExtensionBlock::Head h;
        h.setU16(0, 0xCFA0);
        h.setU32(4, size);
        h.setU32(12, offset);
        h.setU16(16, count);
        return Bytes(h.bytes, h.bytes + 20);
    };
    const Bytes plain = head(1, 0) + zeros(40) + extensionHead(0xBFAC, 0);
    const std::string dataInvalid = "mivo::calibration::CalibrationTransformatorFactorySerialization::"
                                    "DeserializeExtension: Invalid serialization: data invalid. Was data written "
                                    "with newer software?";
    // 65535 values would need 524280 bytes where 16 exist. The largest offsets probe for wrapping:
    // the extension starts at byte 68, and 0xFFFFFFF0 + 68 in 32 bits would come to 52, back
    // inside the blob. A stated size below the 20-byte head or beyond the blob counts as invalid
    // data, not as a read error.
    const struct {
        Bytes blob;
        std::string message;
    } cases[] = {
        {tof2Temperatures(68, 65535, 16), kReadError},      {tof2Temperatures(0xFFFFFFFFu, 1, 8), kReadError},
        {tof2Temperatures(0x80000000u, 2, 16), kReadError}, {tof2Temperatures(60, 2, 0), kReadError},
        {plain + extension(0, 0, 0), dataInvalid},          {plain + extension(0xFFFFFFFFu, 0, 0), dataInvalid},
        {plain + extension(20, 20, 65535), kReadError},     {plain + extension(20, 0xFFFFFFF0u, 1), kReadError},
    };
    for (const auto& c : cases) {
        // The time limit notices a reader that first allocates or loops by a false count and then
        // fails with the right text. steady_clock does not jump when the system time is changed.
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.message, readError(c.blob));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// Each source is paired with the shorter lengths at which its blob is still complete: 44 is head
// and block, 56 and 80 are compensated TOF1 before and after the extension head, and 88 is 4 + 68
// + 16 for two TOF2 temperatures.
TEST_F(BlobFormatTest, EveryTruncationOfValidBlobsIsAnErrorOrAShorterValidBlob) {
    const std::vector<std::pair<cal::ICalibrationTransformatorPtr, std::vector<std::size_t>>> sources = {
        {defaultTOF(), {44}},
        {compensatedTOF({20.0, 21.0, 22.0}), {56, 80}},
        {boost::make_shared<BlockWritingTransformator>(
             cal::createConstantsFunctionalTOF2TemperatureCompensation(1, 2e11, 3, 0, 0, {25, 26},
                                                                       cal::TemperatureCompensationMode(2)),
             cal::createConstantsPhysicalTOF(0.5, 0.25)),
         {88}},
    };
    for (const auto& source : sources) {
        Bytes blob;
        serializer.SerializeToBlob(source.first, blob);
        // Starts at 1 because an empty blob gives null and no error.
        for (std::size_t size = 1; size < blob.size(); ++size) {
            const Bytes cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(size));
            const bool valid = std::find(source.second.begin(), source.second.end(), size) != source.second.end();
            if (valid)
                EXPECT_TRUE(serializer.DeserializeFromBlob(cut)) << size;
            else
                EXPECT_NE("<no error>", readError(cut)) << size << " of " << blob.size();
        }
    }
}

} // namespace
