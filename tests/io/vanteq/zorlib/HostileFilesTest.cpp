// Damaged analyses: every size, count and offset taken from the files is
// checked first, so each damage ends in the format error, quickly and without
// an allocation out of proportion to the files.
#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/zorlib/AnalysisHeaderBlocks.h"
#include "io/vanteq/zorlib/ConditionBlocks.h"
#include "io/vanteq/zorlib/ContainerEntries.h"
#include "io/vanteq/zorlib/CZORUtil.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"
#include "tests/support/LargestAllocation.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <boost/filesystem/operations.hpp>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace fs = boost::filesystem;
using namespace MIVO::io::ZOR;
using namespace mivo::test;
using mivo::io::VanteqFileFormatError;
using mivo::io::ZORBlockedReader;

namespace {

// One integer and one double in the same table, so both entry forms of type 0x01 are parsed. Index
// 40 is also the variable described in the header of smallAnalysis.
ZorTable values() { return {0x01, {}, {ZorTableEntry::ofInt(40, 3), ZorTableEntry::ofDouble(41, 2.0)}}; }

// Undamaged starting point for the damage and truncation tests. It holds at least one of each
// structure that the damage list patches. The list finds its targets by type and occurrence, so
// adding, removing or reordering blocks and tables here can shift a damage to another target.
ZorAnalysis smallAnalysis() {
    ZorAnalysis a;
    a.header.text = "t";
    a.header.description->texts[1] = "instrument";
    a.header.description->texts[9] = "description";
    ZorVariableDescription v;
    v.variableIndex = 40;
    v.typeCode = 5;
    v.texts[0] = "Var";
    a.header.variables->push_back(v);
    a.header.referenceCalibrations = {ZorAnalysisWriter::calibrationBlob(1, 0, "ref")};
    a.instrumentInfo = ZorInstrumentInfo{{"1", "2", "3"}, 1};
    ZorSegment seg;
    seg.tables = {values(),
                  {0x02, {}, {ZorTableEntry::ofText(42, "text")}},
                  {0x13, {}, {ZorTableEntry::ofTexts(43, {"a", "b"})}},
                  {0x0D, {1, 0, 0, 0}, {ZorTableEntry::ofDouble(41, 5.0)}},
                  {0x21, {0, 0, 1, 0}, {ZorTableEntry::ofInts(44, {1, 2})}}};
    a.blocks.push_back(seg);
    for (uint32_t n = 1; n <= 2; ++n) {
        ZorSpectrum s;
        s.number = n;
        s.tables = {values(), {0x12, {}, {ZorTableEntry::ofDoubles(45, {1.0})}}};
        s.calibration = ZorAnalysisWriter::calibrationBlob(1, 0, "spectrum");
        s.msmsWords = std::vector<uint32_t>{1, 2};
        ZorQuickInfo q;
        // The first spectrum gets level 0 and no precursors, the second level 1 and one precursor.
        // The precursor damage therefore has to aim at the second record.
        q.key.msLevel = static_cast<uint8_t>(n - 1);
        q.precursors.assign(n - 1, 400.0f);
        q.calibration = "cal";
        s.quickInfo = q;
        a.blocks.push_back(s);
    }
    // parseAll has no case for this type, so its 16 bytes are stepped over and just the block's
    // size matters to the walk.
    a.blocks.push_back(ZorRawBlock{0x1001, std::string(16, '\x7f')});
    return a;
}

// Parses everything the reader of this folder can parse in the three files.
void parseAll(const ZorWrittenAnalysis& w) {
    {
        ZORBlockedReader r(w.main);
        for (uint64_t n = r.nextResource(); n != 0; r.advance(), n = r.nextResource()) {
            // readResourceHeader consumes the header to learn the type, but each Read expects to
            // start at the header itself, so the position is kept and restored before the
            // dispatch.
            const uint64_t start = r.tell();
            const uint16_t type = readResourceHeader(r).type;
            r.seek(start);
            switch (type) {
            case ANALYSIS_HEADER: AnalysisHeaderBlock().Read(r); break;
            case INSTRUMENT_INFO: InstrumentInfoBlock().Read(r); break;
            case COMPRESSION_INFO: CompressionInfoBlock().Read(r); break;
            case RESTYPE_SEGMENT_CONDITION: SegmentConditionBlock().Read(r); break;
            case RESTYPE_SPECTRUM_CONDITION: SpectrumConditionBlock().Read(r); break;
            // Other types are not parsed; advance still has to get over them, which is how a bad
            // size in such a block is noticed.
            default: break;
            }
        }
    }
    for (const fs::path& p : {w.index, w.extra}) {
        ZORBlockedReader r(p);
        for (uint64_t n = r.nextResource(); n != 0; r.advance(), n = r.nextResource()) {
            if (r.tell() == r.position()) continue;  // a block around the container
            // The two container files share the same walk and differ in the record their entries
            // hold, so the path decides which parser runs.
            if (p == w.index) IndexEntry().Read(r);
            else QuickInfoRecord().Read(r);
        }
    }
}

// Finds the nth span of a type, counted from 0. The decrement runs only when the type matches,
// thanks to the order of the && operands: with nth = 1 the first match compares 1 and leaves 0,
// and the second match is returned. The reference points into the vector passed in, which must
// outlive it.
const ZorSpan& span(const std::vector<ZorSpan>& spans, uint16_t type, int nth = 0) {
    for (const auto& s : spans)
        if (s.type == type && nth-- == 0) return s;
    // A different exception type than the format error, and thrown while the damage is being
    // applied, outside EXPECT_THROW. A wrong target in the damage list thus fails the test instead
    // of looking like a detected damage.
    throw std::logic_error("no such span");
}

// The offset of the n-th quick-info record in the extra file.
uint64_t recordOffset(const ZorWrittenAnalysis& w, int nth) { return span(w.extraSpans, 0x5001, nth).offset + 24; }

void expectFormatErrorWithSmallAllocations(const std::function<void()>& parse, const std::string& name,
                                           uint64_t filesSize) {
    // The counter is shared and keeps its maximum, so it is cleared right before the parse;
    // otherwise the setup or the previous case would count.
    largestAllocation = 0;
    // The exact type matters: an allocation failure or a standard library exception caused by a
    // bad count is a test failure too.
    EXPECT_THROW(parse(), VanteqFileFormatError) << name;
#if defined(__SANITIZE_ADDRESS__)
    // The limit is a fixed 64 KiB plus 16 bytes per byte of file. For 1000 bytes of files that is
    // 65536 + 16000 = 81536, whereas a table sized from a count of 0xFFFFFFFF would need
    // gigabytes. It is checked only in address sanitizer builds.
    EXPECT_LT(largestAllocation.load(), 64 * 1024 + 16 * filesSize) << name;
#else
    (void)filesSize;
#endif
}

// parseAll reads the three files in one run, so the allocation limit is based on their sum.
uint64_t filesSize(const ZorWrittenAnalysis& w) {
    return fs::file_size(w.main) + fs::file_size(w.index) + fs::file_size(w.extra);
}

} // namespace

TEST(HostileFilesTest, SmallAnalysisParsesWhole) {
    TempDir dir;
    // The baseline for the tests below: if the intact analysis already threw, each damage would
    // seem to be detected whatever it did.
    EXPECT_NO_THROW(parseAll(ZorAnalysisWriter::write(smallAnalysis(), dir.path())));
}

TEST(HostileFilesTest, DamagedFieldsEndInTheFormatError) {
    struct Damage {
        const char* name;
        std::function<void(const ZorWrittenAnalysis&)> apply;
    };
    // Builds a damage for the main file. The returned lambda copies the arguments, since they are
    // gone once patchMain returns, and looks up the span only when applied, because each case
    // writes its own files. Example: (0x2002, 1, 0, 7, 4) writes the four-byte value 7 at the
    // start of the second block of type 0x2002.
    auto patchMain = [](uint16_t type, int nth, uint64_t at, uint64_t value, int width) {
        return [=](const ZorWrittenAnalysis& w) {
            ZorAnalysisWriter::patch(w.main, span(w.mainSpans, type, nth).offset + at, value, width);
        };
    };
    // Positions count from the start of the block or table, where its four-byte size is stored; a
    // sum such as 12 + 2 is the start of the first entry plus the field's place within it. Values
    // lie either just below a minimum, like size 7 for a block with an 8-byte header, or well
    // beyond what the block holds.
    const Damage damages[] = {
        {"top-level block size 0", patchMain(0x2001, 0, 0, 0, 4)},
        {"top-level block size 7", patchMain(0x2002, 1, 0, 7, 4)},
        {"top-level block beyond the file", patchMain(0x1001, 0, 0, 0x7FFFFFFF, 4)},
        {"sub-block size 0", patchMain(0x02, 0, 0, 0, 4)},
        {"sub-block size beyond its block", patchMain(0x13, 0, 0, 0x10000, 4)},
        {"sub-block offset outside its block", patchMain(0x2001, 0, 8, 0xFFFFFF, 4)},
        {"analysis header sub-block offset outside", patchMain(0x3001, 0, 16, 0xFFFFFF, 4)},
        {"analysis header text beyond its block", patchMain(0x3001, 0, 24, 0xFFFF, 2)},
        {"value table count beyond its block", patchMain(0x01, 0, 12, 0xFFFFFFFF, 4)},
        {"value table data offset beyond its block", patchMain(0x01, 1, 8, 0x10000, 4)},
        {"string table count beyond its block", patchMain(0x02, 0, 12, 0x40000000, 4)},
        {"string entry size below its head", patchMain(0x02, 0, 16, 3, 2)},
        {"string entry text beyond its entry", patchMain(0x02, 0, 20, 200, 2)},
        {"typed string entry beyond its table", patchMain(0x13, 0, 16, 0xFFFF, 2)},
        {"typed double value count beyond its entry", patchMain(0x12, 0, 20, 0xFFFF, 2)},
        {"extended typed int count beyond its block", patchMain(0x21, 0, 12, 0xFFFFFFFF, 4)},
        {"calibration block shorter than its head", patchMain(0x06, 1, 0, 8, 4)},
        {"MS/MS word count beyond its block", patchMain(0x05, 0, 12, 0xFFFFFFFF, 4)},
        {"catalogue count beyond its block", patchMain(0x3002, 0, 10, 0xFFFF, 2)},
        {"catalogue entry shorter than its head", patchMain(0x3002, 0, 12, 19, 2)},
        {"catalogue text beyond its entry", patchMain(0x3002, 0, 12 + 10, 0xFFF0, 2)},
        {"instrument entry count beyond its block", patchMain(0x24, 0, 38, 0xFFFF, 2)},
        {"instrument entry offset beyond its block", patchMain(0x24, 0, 28, 0xFFF0, 4)},
        {"instrument text beyond its block", patchMain(0x24, 0, 32, 0xFFFF, 2)},
        {"compression entry count beyond its block", patchMain(0x4003, 0, 10, 0xFF, 1)},
        {"compression name beyond its entry", patchMain(0x4003, 0, 12 + 2, 0x100, 2)},
        {"index entry size beyond the file",
         [](const ZorWrittenAnalysis& w) { ZorAnalysisWriter::patch(w.index, span(w.indexSpans, 0x5001, 1).offset + 8, 0xFFFFFFFF, 4); }},
        {"index entry size below its head",
         [](const ZorWrittenAnalysis& w) { ZorAnalysisWriter::patch(w.index, span(w.indexSpans, 0x5001, 0).offset + 8, 0, 4); }},
        {"extra entry shorter than its record",
         [](const ZorWrittenAnalysis& w) { ZorAnalysisWriter::patch(w.extra, span(w.extraSpans, 0x5001, 0).offset + 8, 30, 4); }},
        {"quick-info record offset beyond its entry",
         [](const ZorWrittenAnalysis& w) { ZorAnalysisWriter::patch(w.extra, span(w.extraSpans, 0x5001, 0).offset + 16, 0xFFFF, 2); }},
        {"quick-info record size beyond its entry",
         [](const ZorWrittenAnalysis& w) { ZorAnalysisWriter::patch(w.extra, recordOffset(w, 0), 0xFFFF, 2); }},
        {"quick-info record size below its fixed part",
         [](const ZorWrittenAnalysis& w) { ZorAnalysisWriter::patch(w.extra, recordOffset(w, 0), 10, 2); }},
        {"quick-info calibration offset beyond the record",
         [](const ZorWrittenAnalysis& w) { ZorAnalysisWriter::patch(w.extra, recordOffset(w, 0) + 4, 64, 2); }},
        {"quick-info precursors beyond the record",
         [](const ZorWrittenAnalysis& w) { ZorAnalysisWriter::patch(w.extra, recordOffset(w, 1) + 50, 200, 1); }},
    };
    for (const auto& d : damages) {
        // Each case gets newly written files, so damages do not add up and a failure belongs to
        // the one named.
        TempDir dir;
        const ZorWrittenAnalysis w = ZorAnalysisWriter::write(smallAnalysis(), dir.path());
        d.apply(w);
        expectFormatErrorWithSmallAllocations([&] { parseAll(w); }, d.name, filesSize(w));
    }
}

TEST(HostileFilesTest, EveryTruncationEndsInTheFormatErrorUnlessAtATopLevelBoundary) {
    TempDir dir;
    const ZorWrittenAnalysis w = ZorAnalysisWriter::write(smallAnalysis(), dir.path());
    // The span lists are held by reference to the members of w, which lives until the end of the
    // test; the paths are copied.
    const struct {
        fs::path file;
        const std::vector<ZorSpan>& spans;
    } files[] = {{w.main, w.mainSpans}, {w.index, w.indexSpans}, {w.extra, w.extraSpans}};
    for (const auto& f : files) {
        const std::string whole = readFile(f.file);
        // A cut at the start of a top-level block leaves a shorter file made of whole blocks,
        // which cannot be told from a complete one and must parse. Nested spans are left out,
        // because a cut there splits the block around them.
        std::set<uint64_t> boundaries;
        for (const auto& s : f.spans)
            if (s.topLevel) boundaries.insert(s.offset);
        // Stops one byte short of the full length, since the uncut file is covered by the test of
        // the whole analysis.
        for (uint64_t cut = 0; cut < whole.size(); ++cut) {
            writeFile(f.file, whole.substr(0, cut));
            const std::string name = f.file.filename().string() + " cut at " + std::to_string(cut);
            // The limit uses the uncut size of this one file, not the sum of the three, so it is
            // stricter than in the damage test.
            if (boundaries.count(cut)) EXPECT_NO_THROW(parseAll(w)) << name;
            else expectFormatErrorWithSmallAllocations([&] { parseAll(w); }, name, whole.size());
        }
        // The file is made whole again before the next one is cut. Otherwise its last truncation
        // would make later parses throw, even at the boundaries where they must succeed.
        writeFile(f.file, whole);
    }
}

// A value count the entry's bytes cannot back is no error (the entry keeps no values), but it must not size
// anything either.
TEST(HostileFilesTest, TypedStringValueCountBeyondItsBytesKeepsNoValuesAndAllocatesLittle) {
    ZorTableEntry e = ZorTableEntry::ofTexts(4, {"a", "b"});
    // The entry claims 65535 values while its bytes hold the two texts "a" and "b".
    e.valueCount = 0xFFFF;
    TempDir dir;
    // The table is written on its own, without a block around it, so the table parser is tested
    // directly.
    writeFile(dir / "t", ZorAnalysisWriter::encodeTable({0x13, {}, {e}}));
    ZORBlockedReader r(dir / "t");
    TypedVarTabStringBlock block;
    // Cleared after the file is written and opened, so that only the allocations of Read count.
    largestAllocation = 0;
    block.Read(r);
    // The entry itself survives; just its values are dropped, so the tables around such an entry
    // stay usable.
    ASSERT_EQ(block.entries.size(), 1u);
    EXPECT_TRUE(block.entries[0].values.empty());
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(largestAllocation.load(), 64u * 1024);
#endif
}
