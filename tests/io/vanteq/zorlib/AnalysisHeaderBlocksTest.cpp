// Tests of the analysis header with its description, variable catalogue and
// reference calibrations, and of the instrument and compression information.
#include "io/vanteq/zorlib/AnalysisHeaderBlocks.h"

#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <gtest/gtest.h>

using namespace MIVO::io::ZOR;
using namespace mivo::test;
using mivo::io::ZORBlockedReader;

namespace {

// The lowest width bytes of v in little-endian order: le(0xBFA0, 2) gives A0 BF. Higher bits are
// dropped.
std::string le(uint64_t v, int width) {
    std::string s;
    for (int i = 0; i < width; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// Where the last block of the type starts; 0 when the file holds none.
uint64_t lastSpanOffset(const std::vector<ZorSpan>& spans, int type) {
    uint64_t offset = 0;
    for (const auto& s : spans)
        if (s.type == type) offset = s.offset;
    return offset;
}

// An analysis with nearly every header field set, mostly to values that differ from each other, so
// that a field read from the wrong place fails its check. The negative UTC offset needs a signed
// read.
ZorAnalysis richAnalysis() {
    ZorAnalysis a;
    a.header.timebase = 250;
    a.header.year = 2023;
    a.header.month = 11;
    a.header.day = 30;
    a.header.hour = 23;
    a.header.minute = 59;
    a.header.second = 58;
    a.header.milliseconds = 999;
    a.header.utcOffsetMinutes = -90;
    a.header.text = "run";
    ZorDescription d;
    d.texts[1] = "instrument";
    // The explicit length keeps the two NULs, at which a plain literal would end. The reader must
    // drop this padding and return "operator".
    d.texts[2] = std::string("operator\0\0", 10);
    d.texts[3] = "software";
    d.texts[4] = "5.1";
    d.texts[5] = "method";
    d.texts[8] = "sample";
    d.texts[9] = "description";
    d.sourceType = 3;
    d.family = 9;
    // 1234.75 has an exact binary form, so the test can compare it with == after the round trip.
    d.serialNumber = 1234.75f;
    d.revision = 2;
    a.header.description = d;
    ZorVariableDescription v;
    v.variableIndex = 40;
    v.typeCode = 10;
    // The empty second and fourth texts must come back empty without shifting the ones after them.
    v.texts = {"Collision_Energy_Act", "", "Collision Energy", "", "%.1f", "eV"};
    // An entry with no texts at all, whose names must be read as empty strings.
    ZorVariableDescription w;
    w.variableIndex = 41;
    w.typeCode = 11;
    w.vectorFlag = 1;
    a.header.variables = std::vector<ZorVariableDescription>{v, w};
    a.header.referenceCalibrations = {ZorAnalysisWriter::calibrationBlob(1, 0, "first"),
                                      ZorAnalysisWriter::calibrationBlob(12, 1, "second")};
    a.instrumentInfo = ZorInstrumentInfo{{"1825", "unused", "10234"}, 2};
    return a;
}

} // namespace

TEST(AnalysisHeaderBlockTest, HeadDescriptionCatalogueAndReferencePoolAreRead) {
    TempDir dir;
    const ZorWrittenAnalysis w = ZorAnalysisWriter::write(richAnalysis(), dir.path());
    // The header block lies at the start of the file, so no seek is needed. One Read also brings
    // in the description, the catalogue and the calibrations.
    ZORBlockedReader r(w.main);
    AnalysisHeaderBlock h;
    h.Read(r);
    // The stored timebase counts microseconds, so 250 becomes 250e-6 seconds.
    EXPECT_DOUBLE_EQ(h.timebaseSeconds(), 250e-6);
    EXPECT_EQ(h.year, 2023);
    EXPECT_EQ(h.month, 11);
    EXPECT_EQ(h.day, 30);
    EXPECT_EQ(h.hour, 23);
    EXPECT_EQ(h.minute, 59);
    EXPECT_EQ(h.second, 58);
    EXPECT_EQ(h.milliseconds, 999);
    EXPECT_EQ(h.utcOffsetMinutes, -90);
    EXPECT_EQ(h.text, "run");

    // ASSERT stops the test here, since the checks below dereference the optional part.
    ASSERT_TRUE(h.description);
    EXPECT_EQ(h.description->instrumentName(), "instrument");
    EXPECT_EQ(h.description->operatorName(), "operator");
    EXPECT_EQ(h.description->acquisitionSoftware(), "software");
    EXPECT_EQ(h.description->acquisitionSoftwareVersion(), "5.1");
    EXPECT_EQ(h.description->acquisitionMethod(), "method");
    EXPECT_EQ(h.description->sampleName(), "sample");
    EXPECT_EQ(h.description->description(), "description");
    EXPECT_EQ(h.description->instrumentSourceType, 3);
    EXPECT_EQ(h.description->instrumentFamily, 9);
    EXPECT_EQ(h.description->instrumentSerialNumber, 1234.75f);
    EXPECT_EQ(h.description->instrumentRevision, 2);

    ASSERT_TRUE(h.variableDescriptions);
    ASSERT_EQ(h.variableDescriptions->entries.size(), 2u);
    const auto& v = h.variableDescriptions->entries[0];
    EXPECT_EQ(v.variableIndex, 40);
    EXPECT_EQ(v.typeCode, 10);
    EXPECT_EQ(v.permanentName, "Collision_Energy_Act");
    EXPECT_EQ(v.displayGroupName, "");
    EXPECT_EQ(v.displayName, "Collision Energy");
    EXPECT_EQ(v.displayFormat, "%.1f");
    EXPECT_EQ(v.displayDimension, "eV");
    EXPECT_EQ(h.variableDescriptions->entries[1].vectorFlag, 1);
    EXPECT_EQ(h.variableDescriptions->entries[1].permanentName, "");

    ASSERT_EQ(h.referenceCalibrations.size(), 2u);
    // The header keeps each calibration as raw data; its head is only decoded by this separate
    // call.
    const auto first = readCalibrationBlobHead(h.referenceCalibrations[0]->data);
    const auto second = readCalibrationBlobHead(h.referenceCalibrations[1]->data);
    EXPECT_EQ(first->typeId, 1);
    EXPECT_EQ(second->typeId, 12);
    EXPECT_EQ(second->highPrecision, 1);
}

TEST(AnalysisHeaderBlockTest, HeaderWithoutSubBlocksHasNoParts) {
    TempDir dir;
    ZorAnalysis a;
    // Both parts are removed explicitly, and with no calibrations either, the stored offset of the
    // sub-blocks stays 0. Reading must take that as "none" and not follow it.
    a.header.description = boost::none;
    a.header.variables = boost::none;
    const ZorWrittenAnalysis w = ZorAnalysisWriter::write(a, dir.path());
    ZORBlockedReader r(w.main);
    AnalysisHeaderBlock h;
    h.Read(r);
    EXPECT_EQ(h.subBlockOffset, 0u);
    EXPECT_FALSE(h.description);
    EXPECT_FALSE(h.variableDescriptions);
    EXPECT_TRUE(h.referenceCalibrations.empty());
}

TEST(AnalysisDescriptionBlockTest, OffsetListTextsRunToTheNextOffsetOrTheBlockEnd) {
    TempDir dir;
    // A block built by hand: size 100, type, version, then the offsets 64, 0 and 80, with zeros up
    // to byte 64. The texts have no terminating NUL, so their lengths follow from the offsets
    // alone: the first runs from 64 to 80, 16 bytes, and the third from 80 to the block end at
    // 100, 20 bytes. Offset 0 stands for an absent text.
    std::string bytes = le(100, 4) + le(0x3003, 2) + le(0xBFA0, 2) + le(64, 4) + le(0, 4) + le(80, 4);
    bytes += std::string(64 - bytes.size(), '\0');
    bytes += "0123456789abcdef" + std::string("twenty-bytes-of-text");
    bytes.resize(100);
    mivo::test::writeFile(dir / "d", bytes);
    ZORBlockedReader r(dir / "d");
    AnalysisDescriptionBlock d;
    d.Read(r);
    EXPECT_EQ(d.texts[0], "0123456789abcdef");
    EXPECT_EQ(d.texts[1], "");
    EXPECT_EQ(d.texts[2], "twenty-bytes-of-text");
}

TEST(InstrumentInfoBlockTest, TextsAndEntriesAreRead) {
    TempDir dir;
    const ZorWrittenAnalysis w = ZorAnalysisWriter::write(richAnalysis(), dir.path());
    ZORBlockedReader r(w.main);
    // The block lies somewhere after the header, so the reader is placed on it using the offsets
    // the writer recorded.
    r.seek(lastSpanOffset(w.mainSpans, INSTRUMENT_INFO));
    InstrumentInfoBlock b;
    b.Read(r);
    EXPECT_EQ(b.texts[0], "1825");
    EXPECT_EQ(b.texts[1], "unused");
    EXPECT_EQ(b.texts[2], "10234");
    EXPECT_EQ(b.entries.size(), 2u);
}

TEST(InstrumentInfoBlockTest, EachEntryIsFollowedAtTheDistanceItGivesWhateverItIs) {
    // Entries are kept, not interpreted: a distance of 0 reads the same 24 bytes again, and the
    // last entry's distance may point anywhere, since nothing is read after it.
    const struct {
        const char* name;
        std::vector<uint16_t> distances;  // the first u16 of each stored entry
        uint16_t count;
        std::vector<uint16_t> expected;   // the first u16 of each entry read
    } cases[] = {
        {"distance 0 repeats the entry", {0}, 3, {0, 0, 0}},
        {"distance 12 overlaps the next", {12, 0x0b0a}, 2, {12, 0x0a0a}},
        {"last distance beyond the block", {24, 0xFFFF}, 2, {24, 0xFFFF}},
    };
    // In the second case the next entry is read from byte 12 of the first, in the middle of its
    // 0x0a filling, so its first number is 0x0a0a and not the stored 0x0b0a.
    for (const auto& c : cases) {
        TempDir dir;
        std::string entries;
        // Each stored entry is 24 bytes: its distance and 22 filling bytes.
        for (const uint16_t d : c.distances) entries += le(d, 2) + std::string(22, '\x0a');
        const uint64_t size = 40 + entries.size();
        // The head takes 40 bytes, with the offset of the entries at byte 28 and their count at
        // byte 38. The entries follow directly, so that offset is 40 too.
        std::string bytes = le(size, 4) + le(0x24, 2) + le(0xBFA0, 2) + std::string(8, '\0') + std::string(12, '\0') +
                            le(40, 4) + std::string(6, '\0') + le(c.count, 2);
        bytes += entries;
        mivo::test::writeFile(dir / "i", bytes);
        ZORBlockedReader r(dir / "i");
        InstrumentInfoBlock b;
        b.Read(r);
        ASSERT_EQ(b.entries.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            ASSERT_EQ(b.entries[i].size(), 24u) << c.name;
            EXPECT_EQ(b.entries[i][0] | (b.entries[i][1] << 8), c.expected[i]) << c.name << " entry " << i;
        }
    }
}

TEST(CompressionInfoBlockTest, GuidIsReadAsTheUuidWithItsFirstThreeFieldsSwapped) {
    TempDir dir;
    const ZorWrittenAnalysis w = ZorAnalysisWriter::write(ZorAnalysis(), dir.path());
    ZORBlockedReader r(w.main);
    r.seek(lastSpanOffset(w.mainSpans, COMPRESSION_INFO));
    CompressionInfoBlock b;
    b.Read(r);
    ASSERT_EQ(b.entries.size(), 1u);
    // A GUID stores its first three fields in little-endian order, so 6bb2e64a lies in the file as
    // 4a e6 b2 6b. The last eight bytes keep their order.
    EXPECT_EQ(b.entries[0].compressorUuidText(), "6bb2e64a-27a0-4575-a66a-4e312c8b9ad7");
    EXPECT_EQ(b.entries[0].name, "ZLib");
}

TEST(AnalysisHeaderBlockTest, WrongVersionFailsVerificationWithBothVersionsInDecimal) {
    TempDir dir;
    const ZorWrittenAnalysis w = ZorAnalysisWriter::write(ZorAnalysis(), dir.path());
    // The version is the two bytes at offset 6, after the 4-byte size and the 2-byte type. 0xBFA1
    // is 49057, one above the expected 49056.
    ZorAnalysisWriter::patch(w.main, 6, 0xBFA1, 2);
    ZORBlockedReader r(w.main);
    AnalysisHeaderBlock h;
    try {
        h.Read(r);
        FAIL() << "no error";
    } catch (const mivo::io::VanteqFileFormatError& e) {
        // The type is named although it matches: the text always carries both pairs, and 12289 is
        // 0x3001.
        EXPECT_STREQ(e.what(),
                     "ZOR: expected resource type: 12289, got: 12289 current offset: 0; expected version: 49056, got: 49057");
    }
}

TEST(CalibrationBlockTest, WrongTypeIsReportedWithTheOffsetAfterItsHead) {
    TempDir dir;
    std::string block = ZorAnalysisWriter::encodeCalibrationBlock("blob");
    // Byte 4 is the low byte of the type, right after the size, so type 6 becomes 7.
    block[4] = 0x07;
    // Four bytes in front move the block away from offset 0, which shows that the reported offset
    // counts from the start of the file: 4 plus the 12-byte head is 16.
    mivo::test::writeFile(dir / "c", std::string(4, '\0') + block);
    ZORBlockedReader r(dir / "c");
    r.seek(4);
    try {
        CalibrationBlock().Read(r);
        FAIL() << "no error";
    } catch (const mivo::io::VanteqFileFormatError& e) {
        EXPECT_STREQ(e.what(),
                     "ZOR: expected resource type: 6, got: 7 current offset: 16; expected version: 49056, got: 49056");
    }
}
