// Generation of a cache from synthetic analyses: the Info row and properties,
// the spectra with their array ids, parents, steps, calibrations and keys, and
// the failures of damaged main files.
#include "io/vanteq/CacheGenerator.h"

#include "io/vanteq/VanteqExceptions.h"
#include "sqlite/CppSQLite3.h"
#include "tests/io/vanteq/GeneratedCache.h"
#include "tests/io/vanteq/OffsetTransformator.h"
#include "tests/support/CapturedOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <functional>
#include <variant>
#include <string>
#include <vector>

namespace mivo { namespace io { namespace vanteq { namespace {

using ::testing::HasSubstr;
namespace fs = boost::filesystem;

// Base input of these tests: a filled-in header with no segments or spectra. The slot in texts
// decides which property a value becomes, for example slot 1 InstrumentName, slot 2 OperatorName
// and slot 9 Description, so changing a value here also changes the expected list of the
// properties test.
test::ZorAnalysis describedAnalysis() {
    test::ZorAnalysis a;
    test::ZorDescription& d = *a.header.description;
    d.texts[1] = "Instrument X";
    d.texts[2] = "Operator O";
    d.texts[3] = "AcqSoft";
    d.texts[4] = "5.1.2";
    d.texts[5] = "Method \xE4.m";  // kept as the file's bytes
    d.texts[8] = "Sample 1";
    d.texts[9] = "A run";
    d.family = 1;
    d.sourceType = 3;
    d.revision = 2;
    // The cache keeps the whole-number part of this float, so 1234.9 shows up as 1234 in the
    // serial number.
    d.serialNumber = 1234.9f;
    a.header.year = 2021;
    a.header.month = 3;
    a.header.day = 4;
    a.header.hour = 10;
    a.header.minute = 20;
    a.header.second = 30;
    a.header.milliseconds = 456;
    // The header time is UTC and this offset is added for the stored text: 10:20:30.456 plus 60
    // minutes becomes 11:20:30.456+01:00.
    a.header.utcOffsetMinutes = 60;
    return a;
}

TEST(CacheGenerator, MinimalAnalysisGivesInfoRowAndPropertiesInOrder) {
    const test::ZorAnalysis a = describedAnalysis();
    GeneratedCache c(a);

    CppSQLite3Query info = c.db.executeQuery(
        "SELECT SchemaVersion, Compressor, ZORSize, IDXSize, XTRSize, AllVariables FROM Info");
    ASSERT_FALSE(info.isAtEnd());
    EXPECT_STREQ(info.columnText(0), "1.6.2c");
    EXPECT_STREQ(info.columnText(1), "6bb2e64a-27a0-4575-a66a-4e312c8b9ad7");
    // The sizes are compared with the files on disk, so the row must describe the very files the
    // generator read. The fallback of -1 makes a NULL column fail, since a file size cannot be
    // negative.
    EXPECT_EQ(info.columnInt64Or(2, -1), static_cast<int64_t>(fs::file_size(c.files.main)));
    EXPECT_EQ(info.columnInt64Or(3, -1), static_cast<int64_t>(fs::file_size(c.files.index)));
    EXPECT_EQ(info.columnInt64Or(4, -1), static_cast<int64_t>(fs::file_size(c.files.extra)));
    EXPECT_EQ(info.columnInt64Or(5, -1), 0);
    // A second row would leave the query short of its end here, so this pins Info to a single row.
    info.nextRow();
    EXPECT_TRUE(info.isAtEnd());

    // The whole vector is compared in rowid order, so a missing, additional or reordered property
    // fails the test just as a wrong value does.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"SchemaType", "Vanteq"},
        {"AcquisitionSoftware", "AcqSoft"},
        {"AcquisitionSoftwareVendor", "Velmar"},
        {"AcquisitionSoftwareVersion", "5.1.2"},
        {"InstrumentVendor", "Velmar"},
        {"InstrumentFamily", "1"},
        {"InstrumentName", "Instrument X"},
        {"InstrumentRevision", "2"},
        {"InstrumentSourceType", "3"},
        {"OperatorName", "Operator O"},
        {"Description", "A run"},
        {"SampleName", "Sample 1"},
        {"AcquisitionMethod", "Method \xE4.m"},
        {"AcquisitionDateTime", "2021-03-04T11:20:30.456+01:00"},
        {"InstrumentSerialNumber", "-1.1234"},
    };
    std::vector<std::pair<std::string, std::string>> stored;
    for (CppSQLite3Query q = c.db.executeQuery("SELECT Key, Value FROM Properties ORDER BY rowid"); !q.isAtEnd();
         q.nextRow())
        stored.emplace_back(q.columnText(0), q.columnText(1));
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM RequestedVariables"), 0);
}

// The cases fix the order of sources. Without an instrument block the result is "-1." and the
// truncated number of the description. With one, text 1 and text 3 are joined by a dot, a text 3
// that already holds a dot stands alone, and a text 3 of "-1" falls back to the description, so
// 77.0 gives "-1.77".
TEST(CacheGenerator, SerialNumberFromInstrumentInfoOrDescription) {
    struct Case { bool instrumentInfo; std::string text1, text3; float serial; std::string expected; };
    const Case cases[] = {
        {false, "", "", 1234.9f, "-1.1234"},
        {false, "", "", -5.5f, "-1.-5"},
        {true, "SN", "42", 0.0f, "SN.42"},
        {true, "SN", "1.42", 0.0f, "1.42"},
        {true, "SN", "-1", 77.0f, "-1.77"},
    };
    for (const Case& k : cases) {
        test::ZorAnalysis a = describedAnalysis();
        a.header.description->serialNumber = k.serial;
        if (k.instrumentInfo) {
            a.instrumentInfo = test::ZorInstrumentInfo();
            // The middle text appears in none of the expected values, which shows that it does not
            // enter the serial number.
            a.instrumentInfo->texts = {k.text1, "unused", k.text3};
        }
        GeneratedCache c(a);
        EXPECT_EQ(c.text("SELECT Value FROM Properties WHERE Key = 'InstrumentSerialNumber'"), k.expected)
            << k.text1 << "/" << k.text3;
    }
    // The main scan ends with the compression information; an instrument block after it is not read.
    test::ZorAnalysis late = describedAnalysis();
    // The result stays that of the description, so a generator that read on past the compression
    // information would be noticed here.
    late.blocks.push_back(test::ZorRawBlock{0x24, std::string(32, '\0')});
    GeneratedCache c(late);
    EXPECT_EQ(c.text("SELECT Value FROM Properties WHERE Key = 'InstrumentSerialNumber'"), "-1.1234");
}

// The offset is added to the UTC time and then printed as a suffix. With -90 minutes 12:00 becomes
// 10:30 and the suffix -01:30, and 5 milliseconds are padded to 005. Adding 60 minutes to 23:30 on
// 31 December carries into the next year. Hours and minutes beyond their range carry too: 25:61 on
// 28 February 2020 is 26:01, thus 02:01 on the leap day.
TEST(CacheGenerator, LocalTimeTextsWithOffsetsAndCarries) {
    struct Case { uint16_t y, mo, d; uint32_t h, mi, s, ms; int32_t offset; const char* expected; };
    const Case cases[] = {
        {2020, 1, 1, 12, 0, 0, 5, -90, "2020-01-01T10:30:00.005-01:30"},
        {2020, 1, 1, 12, 0, 0, 0, 0, "2020-01-01T12:00:00.000+00:00"},
        {2020, 12, 31, 23, 30, 0, 0, 60, "2021-01-01T00:30:00.000+01:00"},
        {2020, 2, 28, 25, 61, 0, 0, 0, "2020-02-29T02:01:00.000+00:00"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(utcToLocalTimeIso8601(k.y, k.mo, k.d, k.h, k.mi, k.s, k.ms, k.offset), k.expected);
    // 1440 minutes are 24:00, one minute past the largest accepted offset. Both signs are tried
    // because the limit holds for the magnitude.
    for (const int32_t offset : {1440, -1440}) {
        try {
            utcToLocalTimeIso8601(2020, 1, 1, 0, 0, 0, 0, offset);
            FAIL() << offset;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "Time-zone offset > 23:59.");
        }
    }
    // Excess hours are carried, but the date itself must exist: 2021 has no 29 February, so this
    // throws instead of moving on to 1 March.
    EXPECT_THROW(utcToLocalTimeIso8601(2021, 2, 29, 0, 0, 0, 0, 0), std::out_of_range);
}

// The second argument asks for the full variable scope. With nothing described in the file, what
// remains is the fixed minimal set of 16 names, stored with the placeholder type 255.
TEST(CacheGenerator, AnalysisHeaderWithoutVariableCatalogueCataloguesTheMinimalSetAsPlaceholders) {
    test::ZorAnalysis a = describedAnalysis();
    a.header.variables = boost::none;
    GeneratedCache c(a, true);
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM SupportedVariables WHERE Type = 255"), 16);
}

TEST(CacheGenerator, CompressionInformationWithoutEntryGivesEmptyCompressor) {
    test::ZorAnalysis a = describedAnalysis();
    // An entry list that is present but empty is accepted and gives an empty text. Leaving out the
    // whole block is an error, as the damaged-files test shows with boost::none.
    a.compression = std::vector<test::ZorCompressionEntry>();
    GeneratedCache c(a);
    EXPECT_EQ(c.text("SELECT Compressor FROM Info"), "");
}

// The analyses are written first and generated in a separate step, because the cut case has to
// shorten the main file in between. GeneratedCache does both at once and leaves no room for that.
TEST(CacheGenerator, DamagedMainFilesEndTheGenerationWithFormatErrors) {
    struct Case { const char* name; std::function<void(test::ZorAnalysis&)> change; bool cut; const char* text; };
    const Case cases[] = {
        {"two compressors",
         [](test::ZorAnalysis& a) { a.compression->push_back(a.compression->front()); }, false,
         "Don't know how to handle more than one COMPRESSION INFO ENTRY."},
        {"no compression information", [](test::ZorAnalysis& a) { a.compression = boost::none; }, false,
         "Important blocks missing from main ZOR file."},
        {"file cut inside a block", [](test::ZorAnalysis&) {}, true, "Error reading ZOR files."},
        {"analysis header without description", [](test::ZorAnalysis& a) { a.header.description = boost::none; },
         false, "ANALYSIS_HEADER without analysis description."},
    };
    for (const Case& k : cases) {
        test::ZorAnalysis a = describedAnalysis();
        k.change(a);
        test::TempDir dir;
        const test::ZorWrittenAnalysis files = test::ZorAnalysisWriter::write(a, dir.path());
        if (k.cut) {
            const std::string bytes = test::readFile(files.main);
            // Thirty bytes keep the start of the file but end inside a block, so the reader meets
            // the end of the file where it still expects content.
            test::writeFile(files.main, bytes.substr(0, 30));
        }
        CppSQLite3DB db;
        db.openFile((dir / "analysis.sqlite").string());
        try {
            CacheGenerator generator(files.main, db, false, {});
            // ADD_FAILURE records the failure and lets the loop go on, so one case that generates
            // without an error does not hide the cases after it.
            ADD_FAILURE() << k.name;
        } catch (const VanteqFileFormatError& e) {
            // A substring is enough here, so the exception may carry further context around the
            // text.
            EXPECT_THAT(e.what(), HasSubstr(k.text)) << k.name;
        }
    }
}

TEST(CacheGenerator, MissingCompanionFileFailsAtTheSizeQuery) {
    test::TempDir dir;
    const test::ZorWrittenAnalysis files = test::ZorAnalysisWriter::write(describedAnalysis(), dir.path());
    // The generator is given just the main path and finds the companions itself, so removing one
    // after writing is enough to provoke the failure.
    fs::remove(files.extra);
    CppSQLite3DB db;
    db.openFile((dir / "analysis.sqlite").string());
    EXPECT_THROW(CacheGenerator(files.main, db, false, {}), fs::filesystem_error);
}

// Two segments, MS and MS/MS spectra with profile and line blocks, and one spectrum without arrays.
struct MultiSegment {
    // This initializer runs before the constructor body, which then appends to an analysis whose
    // header is already complete.
    test::ZorAnalysis analysis = describedAnalysis();
    MultiSegment() {
        // Tests address these blocks by position, so inserting or moving one breaks them: 0 is
        // segment 1, 2 and 3 are the profile and line blocks of spectrum 1, and 11 is spectrum 5.
        auto& b = analysis.blocks;
        // The arguments of key are polarity, acquisition mode, MS level and scan mode. The level
        // counts from zero, so 0 is MS, 1 is MS/MS and 2 is MS^3.
        const test::ZorKey ms1 = key(0, 2, 0, 0), msms = key(0, 2, 1, 2), ms3 = key(0, 2, 2, 2);
        b.push_back(segment(1));
        // The quick info carries the key, the time in thousandths of the stored Rt, the precursor
        // masses, and the type and payload of the spectrum's own calibration.
        b.push_back(spectrum(1, 1, quickInfo(ms1, 1500, {}, 7, "abc")));
        b.push_back(test::ZorRawBlock{0x1001, "profile"});
        b.push_back(test::ZorRawBlock{0x1002, "line"});
        b.push_back(spectrum(2, 1, quickInfo(msms, 2500, {500.5f}, 7, "")));
        b.push_back(test::ZorRawBlock{0x1001, "profile"});
        b.push_back(segment(2));
        b.push_back(spectrum(3, 2, quickInfo(msms, 3500, {400.25f}, 7, "")));
        b.push_back(test::ZorRawBlock{0x1001, "profile"});
        b.push_back(spectrum(4, 2, quickInfo(ms1, 4500, {}, 7, "")));
        b.push_back(test::ZorRawBlock{0x1002, "line"});
        // Two precursors on one spectrum lead to two rows in Steps, numbered 0 and 1.
        b.push_back(spectrum(5, 2, quickInfo(ms3, 5500, {500.5f, 250.25f}, 7, "")));
        b.push_back(test::ZorRawBlock{0x1001, "profile"});
        b.push_back(spectrum(6, 2, quickInfo(ms1, 6500, {}, 7, "")));  // no arrays follow
    }
};

TEST(CacheGenerator, SpectraRowsCarrySegmentsArrayIdsTimesKeysAndIntensities) {
    MultiSegment m;
    GeneratedCache c(m.analysis);
    ASSERT_EQ(c.count("SELECT COUNT(*) FROM Spectra"), 6);

    // blockOffsets runs parallel to the block list, so index 2 is the profile block of spectrum 1
    // and index 3 its line block.
    const uint64_t profile1 = c.files.blockOffsets[2], line1 = c.files.blockOffsets[3];
    CppSQLite3Query q = c.db.executeQuery(
        "SELECT ProfileMzId, ProfileIntensityId, LineIndexId, LineMzId, LineIntensityId, LineIndexWidthId, "
        "LinePeakAreaId, LineSnrId FROM Spectra WHERE Id = 1");
    // An array id packs two things: the top byte names the kind of array and the low 56 bits hold
    // the file offset of the block. The tags here stay below 0x80, so the ids remain positive in
    // SQLite's signed 64-bit integers.
    const uint64_t expectedIds[] = {0x43, 0x42, 0x10, 0x16, 0x11, 0x12, 0x13, 0x14};
    for (int col = 0; col < 8; ++col) {
        const uint64_t id = static_cast<uint64_t>(q.columnInt64Or(col, 0));
        EXPECT_EQ(id >> 56, expectedIds[col]) << col;
        // The first two columns are profile arrays and share the offset of the profile block; the
        // other six share that of the line block.
        EXPECT_EQ(id & ((uint64_t(1) << 56) - 1), col < 2 ? profile1 : line1) << col;
    }
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM Spectra WHERE Id = 2 AND LineIndexId IS NULL AND "
                      "ProfileMzId IS NOT NULL"),
              1);
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM Spectra WHERE Id = 6 AND ProfileMzId IS NULL AND LineMzId IS NULL"), 1);

    EXPECT_EQ(c.column("SELECT Segment FROM Spectra ORDER BY Id"), "1,1,2,2,2,2");
    EXPECT_EQ(c.column("SELECT Rt FROM Spectra ORDER BY Id"), "1.5,2.5,3.5,4.5,5.5,6.5");
    // Keys are numbered in the order in which they first occur: MS gets 1 with spectrum 1, MS/MS
    // gets 2 with spectrum 2 and MS^3 gets 3 with spectrum 5. Later spectra with an equal key
    // reuse its number.
    EXPECT_EQ(c.column("SELECT AcquisitionKey FROM Spectra ORDER BY Id"), "1,2,2,1,3,1");
    // The calibrations are stored in record order, so these ids give the position of a spectrum's
    // record. The renumbering test below sorts by them for that reason.
    EXPECT_EQ(c.column("SELECT TransformatorId FROM Spectra ORDER BY Id"), "1,2,3,4,5,6");
    // Intensities for spectra with arrays only; no model reads the blobs, so no m/z range.
    EXPECT_EQ(c.column("SELECT SumIntensity FROM Spectra ORDER BY Id"), "11.0,21.0,31.0,41.0,51.0,NULL");
    EXPECT_EQ(c.column("SELECT MaxIntensity FROM Spectra ORDER BY Id"), "1.0,2.0,3.0,4.0,5.0,NULL");
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM Spectra WHERE MzAcqRangeLower IS NOT NULL OR "
                      "MzAcqRangeUpper IS NOT NULL"),
              0);

    // Each group of four digits is polarity, scan mode, acquisition mode and MS level, which is
    // not the argument order of key. key(0, 2, 1, 2) therefore reads 0221.
    EXPECT_EQ(c.column("SELECT Id || ':' || Polarity || ScanMode || AcquisitionMode || MsLevel FROM "
                       "AcquisitionKeys ORDER BY Id"),
              "1:0020,2:0221,3:0222");
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM ReferenceTransformators"), 0);
}

// The rows of spectra numbered out of file order are those of the same spectra numbered in order;
// only the ids (and the parents, which name ids) follow the numbers. A number the index holds twice
// fails on the primary key.
TEST(CacheGenerator, SpectraNumberedOutOfOrderGetTheRowsOfTheirRecords) {
    // quote turns NULL into the text NULL. Without it, one NULL operand would make the whole
    // concatenated row NULL and hide differences in the other columns. Id and Parent are left out
    // because they change with the numbering.
    const char* const columns =
        "SELECT quote(Segment) || '/' || quote(Rt) || '/' || quote(AcquisitionKey) || '/' || "
        "quote(MzAcqRangeLower) || '/' || quote(MzAcqRangeUpper) || '/' || quote(SumIntensity) || '/' || "
        "quote(MaxIntensity) || '/' || quote(ProfileMzId) || '/' || quote(ProfileIntensityId) || '/' || "
        "quote(LineIndexId) || '/' || quote(LineMzId) || '/' || quote(LineIntensityId) || '/' || "
        "quote(LineIndexWidthId) || '/' || quote(LinePeakAreaId) || '/' || quote(LineSnrId) "
        "FROM Spectra ORDER BY TransformatorId";
    MultiSegment inOrder;
    GeneratedCache expected(inOrder.analysis);
    const std::string expectedRows = expected.column(columns);
    // A parent is the latest MS spectrum before it in the file, even across segments: spectrum 3
    // lies in segment 2 and still names spectrum 1 from segment 1.
    ASSERT_EQ(expected.column("SELECT Parent FROM Spectra ORDER BY Id"), "NULL,1,1,NULL,4,NULL");

    // The new numbers in file order: the first spectrum becomes 3, the second 1, and so on. The
    // two that named spectrum 1 as parent must then name 3, and the one that named 4 must name 6.
    const uint32_t numbers[] = {3, 1, 2, 6, 4, 5};
    MultiSegment renumbered;
    size_t next = 0;
    for (auto& block : renumbered.analysis.blocks)
        if (auto* s = std::get_if<test::ZorSpectrum>(&block))
            s->number = numbers[next++];
    // Confirms that the six numbers match the six spectra of the analysis; with another count the
    // comparison below would mean nothing.
    ASSERT_EQ(next, 6u);
    GeneratedCache c(renumbered.analysis);
    // The rows contain array ids and thus file offsets, so equality also shows that renumbering
    // moved no block.
    EXPECT_EQ(c.column(columns), expectedRows);
    EXPECT_EQ(c.column("SELECT Id FROM Spectra ORDER BY TransformatorId"), "3,1,2,6,4,5");
    EXPECT_EQ(c.column("SELECT Parent FROM Spectra ORDER BY TransformatorId"), "NULL,3,3,NULL,6,NULL");

    MultiSegment repeated;
    // Block 11 is spectrum 5, which now carries the number of the second spectrum.
    std::get<test::ZorSpectrum>(repeated.analysis.blocks[11]).number = 2;
    test::TempDir dir;
    const test::ZorWrittenAnalysis files = test::ZorAnalysisWriter::write(repeated.analysis, dir.path());
    CppSQLite3DB db;
    db.openFile((dir / "analysis.sqlite").string());
    db.executeUpdate("BEGIN TRANSACTION");
    EXPECT_EQ(generationOutcome([&] { CacheGenerator generator(files.main, db, false, {}); }), "SQL constraint");
}

// The calibration table is filled from the index records and not from the spectra. A record that
// matches no spectrum still adds its blob, while the spectrum left without a record gets neither
// calibration nor time.
TEST(CacheGenerator, EveryQuickInfoRecordAddsItsCalibrationBlobAsRead) {
    MultiSegment m;
    auto& spectrum5 = std::get<test::ZorSpectrum>(m.analysis.blocks[11]);
    spectrum5.quickInfo->spectrumNumber = 99;  // matches no spectrum
    GeneratedCache c(m.analysis);
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM Transformators"), 6);
    // A blob is stored whole: four header bytes starting with type 7, then the payload, here
    // 616263 for "abc" in the first record and nothing in the others.
    EXPECT_EQ(c.column("SELECT hex(Blob) FROM Transformators ORDER BY Id"),
              "07000000616263,07000000,07000000,07000000,07000000,07000000");
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM Spectra WHERE Id = 5 AND TransformatorId IS NULL AND Rt IS NULL"), 1);
}

// Family 1 gets parents, isolation and reaction types, and a step level one above the step number,
// so the second precursor of spectrum 5 has number 1 and level 2. Family 3 keeps the masses and
// step numbers, but has -1 in the three other columns and no parents.
TEST(CacheGenerator, ParentsAndStepsFollowTheInstrumentFamily) {
    struct Case { uint16_t family; const char* parents; const char* steps; };
    const Case cases[] = {
        {1, "NULL,1,1,NULL,4,NULL", "2/0/1/1/1/500.5,3/0/1/1/1/400.25,5/0/1/1/1/500.5,5/1/1/1/2/250.25"},
        {3, "NULL,NULL,NULL,NULL,NULL,NULL",
         "2/0/-1/-1/-1/500.5,3/0/-1/-1/-1/400.25,5/0/-1/-1/-1/500.5,5/1/-1/-1/-1/250.25"},
    };
    for (const Case& k : cases) {
        MultiSegment m;
        m.analysis.header.description->family = k.family;
        GeneratedCache c(m.analysis);
        EXPECT_EQ(c.column("SELECT Parent FROM Spectra ORDER BY Id"), k.parents) << k.family;
        // Sorting by rowid makes the order of insertion part of the expectation: by spectrum, then
        // by precursor.
        EXPECT_EQ(c.column("SELECT TargetSpectrum || '/' || Number || '/' || IsolationType || '/' || ReactionType "
                           "|| '/' || MsLevel || '/' || Mass FROM Steps ORDER BY rowid"),
                  k.steps)
            << k.family;
    }
}

// The parent is looked up among earlier spectra, so the MS spectrum that follows the first MS/MS
// spectrum is not assigned to it afterwards. The third spectrum has the same key and precursor as
// the first and does find a parent.
TEST(CacheGenerator, MsMsSpectrumBeforeAnyMs1SpectrumHasNoParent) {
    test::ZorAnalysis a = describedAnalysis();
    a.blocks.push_back(segment(1));
    a.blocks.push_back(spectrum(1, 1, quickInfo(key(0, 2, 1, 2), 0, {300.0f}, 7, "")));
    a.blocks.push_back(spectrum(2, 1, quickInfo(key(0, 2, 0, 0), 0, {}, 7, "")));
    a.blocks.push_back(spectrum(3, 1, quickInfo(key(0, 2, 1, 2), 0, {300.0f}, 7, "")));
    GeneratedCache c(a);
    EXPECT_EQ(c.column("SELECT Parent FROM Spectra ORDER BY Id"), "NULL,NULL,2");
}

TEST(CacheGenerator, SpectrumConditionBeforeAnySegmentHasNoSegment) {
    test::ZorAnalysis a = describedAnalysis();
    a.blocks.push_back(spectrum(1, 1, boost::none));
    a.blocks.push_back(segment(1));
    a.blocks.push_back(spectrum(2, 1, boost::none));
    test::TempDir dir;
    const test::ZorWrittenAnalysis files = test::ZorAnalysisWriter::write(a, dir.path());
    // The database is opened by the test itself so that it outlives the failed generation and can
    // still be queried.
    CppSQLite3DB db;
    db.openFile((dir / "analysis.sqlite").string());
    // The variable scan then refuses the spectrum condition outside any segment.
    try {
        CacheGenerator generator(files.main, db, false, {});
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "File format problem: expected different segment.");
    }
    // The segment comes from the last segment condition passed in the file and not from the number
    // inside the spectrum condition: both spectra name segment 1, but the first precedes it and
    // gets NULL. The rows survive because they are written before the variable scan fails.
    EXPECT_EQ(column(db, "SELECT Segment FROM Spectra ORDER BY Id"), "NULL,1");
}

// The time, key, calibration and intensities depend on the index record. The sum stays NULL here
// even though a profile block follows the spectrum.
TEST(CacheGenerator, SpectrumWithoutQuickInfoKeepsOnlyIdSegmentAndArrays) {
    test::ZorAnalysis a = describedAnalysis();
    a.blocks.push_back(segment(1));
    a.blocks.push_back(spectrum(1, 1, boost::none));
    a.blocks.push_back(test::ZorRawBlock{0x1001, "profile"});
    GeneratedCache c(a);
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM Spectra WHERE Id = 1 AND Segment = 1 AND ProfileMzId IS NOT NULL AND "
                      "Rt IS NULL AND AcquisitionKey IS NULL AND Parent IS NULL AND SumIntensity IS NULL AND "
                      "TransformatorId IS NULL"),
              1);
}

// Blob type 100: a reference calibration, bytes polarity, acquisition mode, scan mode, MS level, u16 offset;
// type 101: a spectrum's own calibration, bytes u16 offset. Every other type: no model.
calibration::ICalibrationTransformatorPtr offsetModels(const std::vector<unsigned char>& blob) {
    // The type and the two bytes after it take four bytes, so a shorter blob cannot be examined
    // further and yields the null pointer that means no model.
    if (blob.size() < 4)
        return calibration::ICalibrationTransformatorPtr();
    const unsigned type = blob[0] | blob[1] << 8;
    // Ten bytes are the four of the header and six of payload. The exact length is required, so
    // the fixed positions read below exist.
    if (type == 100 && blob.size() == 10) {
        auto t = boost::make_shared<OffsetTransformator>(blob[8] | blob[9] << 8);
        // The first two arguments are swapped against the bytes: the acquisition mode is byte 5
        // and the polarity byte 4.
        t->SetMeasurementModeInfo(boost::make_shared<calibration::Transformation::MeasurementModeInfo>(
            blob[5], blob[4], blob[6], blob[7]));
        return t;
    }
    if (type == 101 && blob.size() == 6)
        return boost::make_shared<OffsetTransformator>(blob[4] | blob[5] << 8);
    return calibration::ICalibrationTransformatorPtr();
}

// Builds the payload that offsetModels decodes for type 100, with the offset low byte first: 1000
// is 0x03E8 and becomes E8 03. The length is passed along because the payload contains zero bytes,
// which would end a C string.
std::string reference(uint8_t polarity, uint8_t acquisitionMode, uint8_t scanMode, uint8_t msLevel, uint16_t offset) {
    const char bytes[] = {static_cast<char>(polarity), static_cast<char>(acquisitionMode),
                          static_cast<char>(scanMode), static_cast<char>(msLevel),
                          static_cast<char>(offset & 0xFF), static_cast<char>(offset >> 8)};
    return test::ZorAnalysisWriter::calibrationBlob(100, 0, std::string(bytes, sizeof bytes));
}

// A spectrum is converted by the reference with its exact key, else by an MS reference of the same
// polarity, first with its own scan mode and then with scan mode 0, else by its own calibration.
// If none gives a model, the range stays NULL.
TEST(CacheGenerator, AcquisitionRangesThroughReferenceOrOwnCalibrationRoundToIntegers) {
    test::ZorAnalysis a = describedAnalysis();
    a.header.referenceCalibrations = {
        reference(0, 2, 0, 0, 0),     // MS, positive
        reference(0, 2, 0, 0, 500),   // the same key again: the first stays
        reference(0, 2, 3, 0, 1000),  // MS with scan mode 3
        reference(0, 2, 2, 2, 2000),  // MS^3 with scan mode 2
        reference(0, 1, 0, 0, 3000),  // used by no spectrum
        test::ZorAnalysisWriter::calibrationBlob(7, 0, "x"),  // no model: skipped
    };
    struct Spec { test::ZorKey key; float lower, upper; uint16_t ownType; std::vector<float> precursors; };
    // The explicit length keeps the second byte, which is zero; a plain C string would stop after
    // the first and no longer match the six bytes required for type 101.
    const std::string ownOffset5("\x05\x00", 2);
    const Spec specs[] = {
        {key(0, 2, 0, 0), 100.4f, 100.45f, 7, {}},
        {key(0, 2, 0, 0), 99.5f, 1000.5f, 7, {}},
        {key(0, 2, 1, 2), 200.0f, 300.0f, 7, {500.0f}},          // MS/MS falls back to MS, scan mode 0
        {key(0, 2, 1, 3), 200.0f, 300.0f, 7, {500.0f}},          // falls back keeping scan mode 3
        {key(1, 2, 0, 0), 200.0f, 300.0f, 101, {}},              // no reference: its own calibration
        {key(1, 2, 0, 0), 200.0f, 300.0f, 7, {}},                // no reference, no model
        {key(0, 2, 2, 2), 200.0f, 300.0f, 7, {500.0f, 250.0f}},  // exact MS/MS reference
    };
    a.blocks.push_back(segment(1));
    uint32_t number = 0;
    for (const Spec& s : specs) {
        test::ZorQuickInfo q = quickInfo(s.key, 0, s.precursors, s.ownType, s.ownType == 101 ? ownOffset5 : "");
        q.lowerIndex = s.lower;
        q.upperIndex = s.upper;
        a.blocks.push_back(spectrum(++number, 1, q));
        a.blocks.push_back(test::ZorRawBlock{0x1001, "profile"});
    }
    GeneratedCache c(a, false, {}, offsetModels);

    // Ends go to the nearest integer, so 99.5 and 1000.5 give 100 and 1001. In the first spectrum
    // both ends round to 100 and the upper one is raised to 101, so the range is not empty. Had
    // the second reference with the same key replaced the first, 500 would be added here.
    EXPECT_EQ(c.column("SELECT MzAcqRangeLower || '-' || MzAcqRangeUpper FROM Spectra ORDER BY Id"),
              "100-101,100-1001,200-300,1200-1300,205-305,NULL,2200-2300");
    // The intensities need no calibration: spectrum 6 has no range but keeps its sum.
    EXPECT_EQ(c.column("SELECT SumIntensity FROM Spectra WHERE Id = 6"), "61.0");
    // The used references only, MS before MS/MS; one whose key no spectrum has exactly gets -1.
    EXPECT_EQ(c.count("SELECT COUNT(*) FROM Transformators"), 7 + 3);
    // The reference with scan mode 3 served an MS/MS spectrum by fallback. No spectrum has that MS
    // key itself, hence -1.
    EXPECT_EQ(c.column("SELECT AcquisitionKey FROM ReferenceTransformators WHERE Id < 3 ORDER BY AcquisitionKey"),
              "-1,1");
    // The MS^3 key is the fifth distinct key among the spectra. Its calibration follows the seven
    // of the spectra and the two MS references, which makes it number 10.
    EXPECT_EQ(c.column("SELECT AcquisitionKey || '/' || TransformatorId FROM ReferenceTransformators WHERE Id = 3"),
              "5/10");
    EXPECT_EQ(c.column("SELECT hex(t.Blob) FROM ReferenceTransformators r JOIN Transformators t ON "
                       "t.Id = r.TransformatorId ORDER BY r.AcquisitionKey"),
              "6400000000020300E803,64000000000200000000,6400000000020202D007");
}

// Spectra that take turns among more distinct calibrations of their own than an analysis usually has
// each get the range of their own calibration; one that fails to deserialize leaves its spectra without one.
TEST(CacheGenerator, SpectraCyclingThroughManyOwnCalibrationsGetTheRangeOfEach) {
    test::ZorAnalysis a = describedAnalysis();
    a.blocks.push_back(segment(1));
    std::string expectedRanges;
    const int spectra = 40;
    for (int i = 0; i < spectra; ++i) {
        // 7 and 13 have no common factor, so the offsets run 0, 7, 1, 8 and so on through all 13
        // values before one returns. Neighbouring spectra thus never share a calibration, and a
        // calibration kept from an earlier spectrum must be matched to the right blob.
        const int offset = (i * 7) % 13;  // 13 distinct calibrations, revisited in a changing order
        std::string own(2, '\0');
        // Offsets up to 12 fit into the low byte; the high byte stays zero.
        own[0] = static_cast<char>(offset);
        // Offset 12 stands for a blob that no model can read without failing.
        test::ZorQuickInfo q = quickInfo(key(1, 2, 0, 0), 0, {}, offset == 12 ? 102 : 101, own);
        q.lowerIndex = 200.0f;
        q.upperIndex = 300.0f;
        a.blocks.push_back(spectrum(static_cast<uint32_t>(i + 1), 1, q));
        a.blocks.push_back(test::ZorRawBlock{0x1001, "profile"});
        // The second spectrum has offset 7 and expects 207-307. Offset 12 first occurs at i = 11,
        // so spectra 12, 25 and 38 expect NULL.
        expectedRanges += (i == 0 ? "" : ",") + (offset == 12 ? std::string("NULL")
                                                               : std::to_string(200 + offset) + "-" +
                                                                     std::to_string(300 + offset));
    }
    // Failing by exception must have the same effect as returning no model: the range of that
    // spectrum stays empty and the generation goes on.
    const TransformatorDeserializer models = [](const std::vector<unsigned char>& blob)
        -> calibration::ICalibrationTransformatorPtr {
        if (blob.at(0) == 102)
            throw std::invalid_argument("damaged calibration");
        return offsetModels(blob);
    };
    GeneratedCache c(a, false, {}, models);
    EXPECT_EQ(c.column("SELECT MzAcqRangeLower || '-' || MzAcqRangeUpper FROM Spectra ORDER BY Id"),
              expectedRanges);
}

// A model whose bounds lie at one mass (or whose conversion fails), for the ranges that cannot be stored.
class FixedMassTransformator : public OffsetTransformator {
public:
    explicit FixedMassTransformator(double mass) : OffsetTransformator(0), mass_(mass) {}
    // Copies keep the derived type and its mass, so a clone converts just as its original does.
    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<FixedMassTransformator>(*this);
    }
    // With bounds of 100 and 200, the lower one maps to 100.0 and the upper one to the mass under
    // test. A mass of 0.0 is the marker for a conversion that throws.
    double DIndexToMass(double dindex) const override {
        if (mass_ == 0.0)
            throw std::logic_error("complex valued solution");
        return dindex < 150 ? 100.0 : mass_;
    }

private:
    double mass_;
};

TEST(CacheGenerator, SpectrumWhoseRangeCannotBeStoredGetsNullEndsAndOneWarning) {
    // The first two values have no integer at all. 2147483647.5 would round to 2147483648, one
    // above the largest 32-bit integer, while 2147483647.4 rounds down to that limit and still
    // fits. The last value makes the conversion throw.
    const double masses[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             2147483647.5, 2147483647.4, 0.0};
    test::ZorAnalysis a = describedAnalysis();
    a.blocks.push_back(segment(1));
    uint32_t number = 0;
    for (std::size_t i = 0; i < sizeof masses / sizeof masses[0]; ++i) {
        // The payload is the position in masses, and the deserializer below reads it back from
        // byte 4, the first one after the header.
        test::ZorQuickInfo q = quickInfo(key(1, 2, 0, 0), 0, {}, 102, std::string(1, static_cast<char>(i)));
        q.lowerIndex = 100.0f;
        q.upperIndex = 200.0f;
        a.blocks.push_back(spectrum(++number, 1, q));
        a.blocks.push_back(test::ZorRawBlock{0x1001, "profile"});
    }
    const TransformatorDeserializer fixedMasses = [&](const std::vector<unsigned char>& blob) {
        return calibration::ICalibrationTransformatorPtr(boost::make_shared<FixedMassTransformator>(masses[blob.at(4)]));
    };
    std::string log;
    // Held by pointer so that the cache can be built while standard error is captured and still be
    // queried after the capture has ended.
    std::unique_ptr<GeneratedCache> c;
    {
        test::CapturedOutput err(STDERR_FILENO);
        c.reset(new GeneratedCache(a, false, {}, fixedMasses));
        log = err.finish();
    }
    EXPECT_EQ(c->column("SELECT MzAcqRangeLower || '-' || MzAcqRangeUpper FROM Spectra ORDER BY Id"),
              "NULL,NULL,NULL,100-2147483647,NULL");
    for (const char* spectrumNumber : {"Spectrum 1: ", "Spectrum 2: ", "Spectrum 3: ", "Spectrum 5: "})
        EXPECT_THAT(log, HasSubstr(spectrumNumber));
    // The fourth range is stored, so a warning for it would mean that the limit is drawn one too
    // low.
    EXPECT_THAT(log, ::testing::Not(HasSubstr("Spectrum 4: ")));
    EXPECT_THAT(log, HasSubstr("cannot be rounded to 32-bit integers. Leaving MzAcqRange empty."));
    EXPECT_THAT(log, HasSubstr("cannot convert the acquisition bounds (complex valued solution)."));
}

// Damage anywhere in any of the three files ends the generation with an error, never with a crash.
TEST(CacheGenerator, TruncatedOrOverwrittenRawFilesEndInAnErrorOnly) {
    MultiSegment m;
    test::TempDir dir;
    const test::ZorWrittenAnalysis files = test::ZorAnalysisWriter::write(m.analysis, dir.path());
    int failures = 0;
    // One file is damaged at a time while the other two stay intact, so a failure can be traced to
    // a file and position.
    for (const fs::path& file : {files.main, files.index, files.extra}) {
        const std::string original = test::readFile(file);
        for (size_t at = 0; at < original.size(); at += 5) {
            for (int damage = 0; damage < 2; ++damage) {
                std::string bytes = original;
                // The first kind of damage cuts the file at this position, down to an empty file
                // at 0. The second overwrites up to four bytes with the little-endian form of
                // 2147483647, which turns a size or count found there into a huge one. Near the
                // end fewer than four bytes are replaced by four, so the file can grow slightly.
                if (damage == 0)
                    bytes.resize(at);
                else
                    bytes.replace(at, std::min<size_t>(4, bytes.size() - at), "\xFF\xFF\xFF\x7F");
                test::writeFile(file, bytes);
                const fs::path cache = dir / "damaged.sqlite";
                // Each run needs a new database, since tables left by the previous run would cause
                // errors unrelated to the damage.
                fs::remove(cache);
                CppSQLite3DB db;
                db.openFile(cache.string());
                db.executeUpdate("BEGIN TRANSACTION");  // never committed
                const std::string outcome =
                    generationOutcome([&] { CacheGenerator generator(files.main, db, true, {}); });
                EXPECT_TRUE(isDefinedOutcome(outcome)) << file.filename() << " damage " << damage << " at " << at
                                                       << ": " << outcome;
                // Damage may hit bytes that do not matter and end in "ok", so such runs are
                // allowed and just the others are counted.
                failures += outcome != "ok";
            }
        }
        // Restores the file before the next one is damaged; otherwise later runs would fail
        // because of this file.
        test::writeFile(file, original);
    }
    // Guards against a loop that passes without having provoked a single error.
    EXPECT_GT(failures, 0);
}

}}}} // namespace mivo::io::vanteq::(anonymous)
