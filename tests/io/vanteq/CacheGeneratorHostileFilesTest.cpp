// Cache generation from damaged raw files: whatever field of the main, index or
// extra file is overwritten or cut, the generator ends in one of its defined
// errors, quickly, without an allocation out of proportion to the files.
#include "io/vanteq/CacheGenerator.h"

#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "sqlite/CppSQLite3.h"
#include "tests/io/vanteq/GeneratedCache.h"
#include "tests/io/vanteq/OffsetTransformator.h"
#include "tests/support/LargestAllocation.h"

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace mivo { namespace io { namespace vanteq { namespace {

namespace fs = boost::filesystem;

using mivo::test::largestAllocation;

// Blob type 100 with 4 bytes polarity, acquisition mode, scan mode, MS level: a keyed reference; type 101: a
// spectrum's own calibration. Both map index i to m/z i, so damaged acquisition indices reach the rounding.
calibration::ICalibrationTransformatorPtr identityModels(const std::vector<unsigned char>& blob) {
    if (blob.size() < 4)
        return calibration::ICalibrationTransformatorPtr();
    const unsigned type = blob[0] | blob[1] << 8;
    if (type == 100 && blob.size() == 8) {
        auto t = boost::make_shared<OffsetTransformator>(0.0);
        t->SetMeasurementModeInfo(boost::make_shared<calibration::Transformation::MeasurementModeInfo>(
            blob[5], blob[4], blob[6], blob[7]));
        return t;
    }
    if (type == 101)
        return boost::make_shared<OffsetTransformator>(0.0);
    return calibration::ICalibrationTransformatorPtr();
}

test::ZorTable values(uint16_t type, test::ZorKey k = {}) {
    return {type, k, {test::ZorTableEntry::ofInt(1, 3), test::ZorTableEntry::ofDouble(2, 2.5)}};
}

// Every kind of block the generator reads, each small: catalogue, reference pool, instrument information,
// segments with plain and keyed tables of every storage form, spectra with quick-info records and arrays.
test::ZorAnalysis everyBlockAnalysis() {
    test::ZorAnalysis a;
    test::ZorDescription& d = *a.header.description;
    d.texts[1] = "I";
    d.texts[9] = "D";
    d.family = 1;
    a.header.year = 2021;
    a.header.month = 3;
    a.header.day = 4;
    const char* names[] = {"IntVar", "DoubleVar", "TextVar", "IntsVar", "DoublesVar", "TextsVar"};
    const uint8_t types[] = {5, 10, 11, 5, 10, 11};
    for (uint16_t i = 0; i < 6; ++i) {
        test::ZorVariableDescription v;
        v.variableIndex = static_cast<uint16_t>(i + 1);
        v.typeCode = types[i];
        v.vectorFlag = i >= 3 ? 1 : 0;
        v.texts[0] = names[i];
        v.texts[5] = "\xB5m";
        a.header.variables->push_back(v);
    }
    const test::ZorKey ms1 = key(0, 2, 0, 0), msms = key(0, 2, 1, 2);
    a.header.referenceCalibrations = {test::ZorAnalysisWriter::calibrationBlob(100, 0, std::string("\0\2\0\0", 4))};
    a.instrumentInfo = test::ZorInstrumentInfo{{"SN", "x", "42"}, 1};
    a.blocks.push_back(segment(1, {values(0x01),
                                   {0x02, {}, {test::ZorTableEntry::ofText(3, "t\xE4")}},
                                   {0x11, {}, {test::ZorTableEntry::ofInts(4, {1, 2})}},
                                   {0x12, {}, {test::ZorTableEntry::ofDoubles(5, {1.0})}},
                                   {0x13, {}, {test::ZorTableEntry::ofTexts(6, {"a", "b"})}},
                                   values(0x0D, ms1),
                                   {0x21, ms1, {test::ZorTableEntry::ofInts(4, {7})}}}));
    test::ZorQuickInfo q1 = quickInfo(ms1, 1500, {}, 7, "abc");
    q1.lowerIndex = 100.4f;
    q1.upperIndex = 200.5f;
    a.blocks.push_back(spectrum(1, 1, q1, {values(0x01)}));
    a.blocks.push_back(test::ZorRawBlock{0x1001, "p"});
    test::ZorQuickInfo q2 = quickInfo(msms, 2500, {500.5f}, 101, "own");
    q2.lowerIndex = 10.0f;
    q2.upperIndex = 20.0f;
    test::ZorSpectrum s2 = spectrum(2, 1, q2, {{0x02, {}, {test::ZorTableEntry::ofText(3, "s")}}});
    s2.calibration = test::ZorAnalysisWriter::calibrationBlob(101, 0, "c");
    s2.msmsWords = std::vector<uint32_t>{1, 2};
    a.blocks.push_back(s2);
    a.blocks.push_back(test::ZorRawBlock{0x1002, "l"});
    a.blocks.push_back(segment(2, {values(0x01)}));
    a.blocks.push_back(spectrum(3, 2, quickInfo(ms1, 3500, {}, 7, "")));
    return a;
}

// The generator's outcome for the files as they are now: "ok", or the kind of error it ended with.
std::string generate(const test::ZorWrittenAnalysis& files, const fs::path& cache) {
    fs::remove(cache);
    CppSQLite3DB db;
    db.openFile(cache.string());
    db.executeUpdate("BEGIN TRANSACTION");  // never committed
    return generationOutcome([&] { CacheGenerator generator(files.main, db, true, {"TextsVar"}, identityModels); });
}

TEST(CacheGeneratorHostileFilesBase, TheUndamagedAnalysisGenerates) {
    test::TempDir dir;
    const test::ZorWrittenAnalysis files = test::ZorAnalysisWriter::write(everyBlockAnalysis(), dir.path());
    EXPECT_EQ(generate(files, dir / "c.sqlite"), "ok");
}

// The words that overwrite a field: zero, the largest unsigned and signed counts, a negative 16-bit value, an
// infinite double.
const struct Word { uint64_t value; int width; const char* name; } words[] = {
    {0, 4, "Zero32"}, {0xFFFFFFFF, 4, "Max32"}, {0x7FFFFFFF, 4, "MaxSigned32"}, {0x8000, 2, "MinSigned16"},
    {0x7FF0000000000000ull, 8, "Infinity"},
};
const char* const fileNames[] = {"Main", "Index", "Extra"};

// One file and one damage per case, so that the cases run side by side: the file cut at every byte (word -1),
// or each of its fields overwritten with one word.
struct HostileCase { int file; int word; };
class CacheGeneratorHostileFiles : public ::testing::TestWithParam<HostileCase> {};

TEST_P(CacheGeneratorHostileFiles, AnyDamageEndsInADefinedErrorQuicklyAndWithSmallAllocations) {
    test::TempDir dir;
    const test::ZorWrittenAnalysis files = test::ZorAnalysisWriter::write(everyBlockAnalysis(), dir.path());
    const fs::path cache = dir / "damaged.sqlite";
    [[maybe_unused]] const uint64_t total = fs::file_size(files.main) + fs::file_size(files.index) + fs::file_size(files.extra);
    const fs::path file = GetParam().file == 0 ? files.main : GetParam().file == 1 ? files.index : files.extra;
    const std::string original = test::readFile(file);
    int formatErrors = 0;
    auto check = [&](const std::string& name) {
        largestAllocation = 0;
        const auto start = std::chrono::steady_clock::now();
        const std::string outcome = generate(files, cache);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        formatErrors += outcome == "format error";
        EXPECT_TRUE(isDefinedOutcome(outcome)) << name << ": " << outcome;
        EXPECT_LT(seconds, 30.0) << name;
#if defined(__SANITIZE_ADDRESS__)
        EXPECT_LT(largestAllocation.load(), 1024 * 1024 + 16 * total) << name << ": " << outcome;
#endif
    };
    if (GetParam().word < 0) {
        for (size_t cut = 0; cut < original.size(); ++cut) {
            test::writeFile(file, original.substr(0, cut));
            check(file.filename().string() + " cut at " + std::to_string(cut));
        }
    } else {
        const Word& w = words[GetParam().word];
        for (size_t at = 0; at + static_cast<size_t>(w.width) <= original.size(); ++at) {
            test::writeFile(file, original);
            test::ZorAnalysisWriter::patch(file, at, w.value, w.width);
            check(file.filename().string() + " " + w.name + " at " + std::to_string(at));
        }
    }
    EXPECT_GT(formatErrors, 0);
}

std::vector<HostileCase> hostileCases() {
    std::vector<HostileCase> cases;
    for (int file = 0; file < 3; ++file)
        for (int word = -1; word < static_cast<int>(sizeof words / sizeof words[0]); ++word)
            cases.push_back({file, word});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EachFileAndDamage, CacheGeneratorHostileFiles, ::testing::ValuesIn(hostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(fileNames[info.param.file]) +
                                    (info.param.word < 0 ? "CutAtEveryByte" : words[info.param.word].name);
                         });

}}}} // namespace mivo::io::vanteq::(anonymous)
