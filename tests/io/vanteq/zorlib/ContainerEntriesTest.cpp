// Tests of the index entries and quick-info records of the container files.
#include "io/vanteq/zorlib/ContainerEntries.h"

#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/zorlib/AcquisitionKey.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"
#include "io/vanteq/zorlib/ZORResource.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <gtest/gtest.h>

using namespace MIVO::io::ZOR;
using namespace mivo::test;
using mivo::io::ZORBlockedReader;

namespace {

// The MS level and the precursors are set independently, so a test can make them contradict each
// other. The float values are exactly representable in binary, which is why the tests can compare
// them with EXPECT_EQ.
ZorSpectrum spectrum(uint32_t number, uint8_t msLevel, std::vector<float> precursors) {
    ZorSpectrum s;
    s.number = number;
    ZorQuickInfo q;
    // Larger than 32 bits can hold, so a truncated read of the time would be noticed.
    q.retentionTime = 123456789012ULL;
    q.lowerIndex = 10.5f;
    q.upperIndex = 20000.25f;
    q.maximumIntensity = 99.0f;
    q.summedIntensity = 1000.0f;
    q.key = {1, 2, msLevel, 3};
    q.calibrationTypeId = 12;
    q.highPrecisionFlag = 1;
    q.precursors = std::move(precursors);
    q.calibration = "CAL";
    s.quickInfo = q;
    return s;
}

// Walks a container file: the records of its entries, skipping the blocks around them.
template <class Record>
std::vector<Record> readEntries(const boost::filesystem::path& p) {
    ZORBlockedReader r(p);
    std::vector<Record> out;
    // A result of 0 from nextResource ends the walk. advance sits in the loop header so that the
    // continue below also moves on; in the body it would be skipped and the loop would stay on the
    // same block.
    for (uint64_t n = r.nextResource(); n != 0; r.advance(), n = r.nextResource()) {
        if (r.tell() == r.position()) continue;  // a block, not an entry
        // The record is added first and parsed in place. If Read throws, the whole vector is
        // dropped with the exception, so a caller never sees a half-read record.
        out.emplace_back();
        out.back().Read(r);
    }
    return out;
}

} // namespace

TEST(QuickInfoRecordTest, FieldsPrecursorsAndCalibrationBlobAreRead) {
    TempDir dir;
    ZorAnalysis a;
    a.blocks = {spectrum(1, 0, {}), spectrum(2, 2, {500.5f, 250.25f})};
    const ZorWrittenAnalysis w = ZorAnalysisWriter::write(a, dir.path());
    const auto records = readEntries<QuickInfoRecord>(w.extra);
    ASSERT_EQ(records.size(), 2u);
    // The second record is the one with MS level 2 and two precursors; the first, with level 0, is
    // checked at the end for having none.
    const QuickInfoRecord& q = records[1];
    EXPECT_EQ(q.spectrumNumber, 2u);
    EXPECT_EQ(q.retentionTime, 123456789012ULL);
    EXPECT_EQ(q.lowerAcquisitionIndex, 10.5f);
    EXPECT_EQ(q.upperAcquisitionIndex, 20000.25f);
    EXPECT_EQ(q.maximumIntensity, 99.0f);
    EXPECT_EQ(q.summedIntensity, 1000.0f);
    EXPECT_EQ(q.precursorMasses, (std::vector<float>{500.5f, 250.25f}));
    // calibrationBlob() rebuilds the form used in the main file: a four-byte head made of type 12
    // and flag 1, then the stored bytes "CAL".
    EXPECT_EQ(q.calibrationBlob(), (std::vector<uint8_t>{12, 0, 1, 0, 'C', 'A', 'L'}));
    // The four key values 1, 2, 2, 3 were stored in the order polarity, acquisition mode, MS
    // level, scan mode.
    const auto key = mivo::io::vanteq::makeAcquisitionKey(q);
    EXPECT_EQ(key.polarity, 1u);
    EXPECT_EQ(key.acquisitionMode, 2u);
    EXPECT_EQ(key.msLevel, 2);
    EXPECT_EQ(key.scanMode, 3u);
    EXPECT_TRUE(records[0].precursorMasses.empty());
}

TEST(QuickInfoRecordTest, MsLevelZeroReadsNoPrecursorsWhateverTheOffset) {
    TempDir dir;
    ZorAnalysis a;
    a.blocks = {spectrum(1, 0, {1.0f})};  // a precursor offset is stored, the MS level says none
    const ZorWrittenAnalysis w = ZorAnalysisWriter::write(a, dir.path());
    const auto records = readEntries<QuickInfoRecord>(w.extra);
    ASSERT_EQ(records.size(), 1u);
    // Guards the premise of the test: with a stored offset of 0 the empty list below would prove
    // nothing about the MS level.
    EXPECT_NE(records[0].precursorOffset, 0);
    EXPECT_TRUE(records[0].precursorMasses.empty());
    // Ignoring the precursors must not disturb the calibration. This field holds the bare bytes,
    // without the four-byte head that calibrationBlob() adds.
    EXPECT_EQ(records[0].calibrationBytes, (std::vector<uint8_t>{'C', 'A', 'L'}));
}

TEST(IndexEntryTest, EntriesLocateTheMainFileBlocks) {
    TempDir dir;
    ZorAnalysis a;
    // The two spectra are separated by a raw block and preceded by a segment, so a block's
    // position in the file differs from its spectrum number.
    a.blocks = {ZorSegment{}, spectrum(1, 0, {}), ZorRawBlock{0x1001, "data"}, spectrum(2, 0, {})};
    const ZorWrittenAnalysis w = ZorAnalysisWriter::write(a, dir.path());
    const auto entries = readEntries<IndexEntry>(w.index);
    ASSERT_EQ(entries.size(), 4u);
    const uint16_t types[] = {RESTYPE_SEGMENT_CONDITION, RESTYPE_SPECTRUM_CONDITION, RESTYPE_SCAN_SPECTRUM,
                              RESTYPE_SPECTRUM_CONDITION};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].indexedType, types[i]);
        EXPECT_EQ(entries[i].blockOffset, w.blockOffsets[i]);
    }
    // The last entry is the fourth block but the second spectrum: its counter is 1, not 3, and the
    // id is the counter plus one, 2.
    EXPECT_EQ(entries[3].entryIndexNo, 1u);
    EXPECT_EQ(entries[3].spectrumId(), 2u);
}

TEST(IndexEntryTest, SpectrumIdOfTheLargestCounterDoesNotWrap) {
    IndexEntry e;
    e.entryIndexNo = 0xFFFFFFFFu;
    // The addition has to be done in 64 bits; in 32 bits 0xFFFFFFFF + 1 would give 0.
    EXPECT_EQ(e.spectrumId(), 0x100000000ULL);
}
