// The storage exports end to end: synthetic analyses opened through the C interface,
// every stored array counted and read as double, float and uint32; absent fields,
// refused ids and handles; the choice of the calibration source; m/z through the
// linear test model; damaged blocks; several handles on several threads.
#include "io/vanteq-c/vanteq.h"

#include "io/vanteq/ArrayId.h"
#include "io/vanteq/VanteqImpl.h"
#include "io/vanteq/compression/CompressVLCImpl.h"
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"
#include "io/vanteq/compression/CompressZLibImpl.h"
#include "sqlite/CppSQLite3.h"
#include "tests/io/vanteq-c/AnalysisFixture.h"
#include "tests/io/vanteq-c/LinearTestTransformator.h"
#include "tests/io/vanteq-c/StorageReads.h"
#include "tests/support/CapturedOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace mivo { namespace test { namespace {

using ::testing::HasSubstr;
namespace fs = boost::filesystem;

// The stored value of v in the data type, as the writer stores it, read as T by the
// conversion rules of the exports.
template <class T> T expected(uint8_t dataType, double v);
template <> double expected<double>(uint8_t dataType, double v) {
    return dataType == 6 ? double(uint32_t(v)) : dataType == 9 ? double(float(v)) : v;
}
template <> float expected<float>(uint8_t dataType, double v) {
    return dataType == 6 ? float(uint32_t(v)) : float(expected<double>(dataType, v));
}
template <> uint32_t expected<uint32_t>(uint8_t dataType, double v) {
    if (dataType == 6)
        return uint32_t(v);
    const double s = expected<double>(dataType, v);
    if (std::isnan(s) || std::fabs(s) >= 9223372036854775808.0)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(s)));
}

template <class T>
void expectStored(uint64_t handle, uint64_t id, uint8_t dataType, const std::vector<double>& values,
                  const std::string& what) {
    const std::vector<T> got = readAll<T>(handle, id);
    ASSERT_EQ(values.size(), got.size()) << what;
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(expected<T>(dataType, values[i]), got[i]) << what << " [" << i << "]";
}

// The array read as double, float and uint32, each against the values as stored in the data type.
void expectStoredAsEveryType(uint64_t handle, uint64_t id, uint8_t dataType, const std::vector<double>& values,
                             const std::string& what) {
    expectStored<double>(handle, id, dataType, values, what);
    expectStored<float>(handle, id, dataType, values, what);
    expectStored<uint32_t>(handle, id, dataType, values, what);
}

// The data type in which a line field of the layout is stored.
uint8_t lineFieldType(uint32_t layout, int field) { return layout == 2 || (layout == 3 && field == 0) ? 10 : 9; }


// Opens the analysis in the fixture's folder; 0 when it fails.
uint64_t openStorage(const FixtureAnalysis& a, int raw = 1) {
    return vanteq_array_open_storage(raw, a.dir.path().string().c_str());
}

// The fixture analysis, its spectra compressed by ZLib.
void writeZLibFixture(FixtureAnalysis& a) {
    writeFixtureAnalysis(a, boost::make_shared<compression::CompressZLibImpl>());
}

uint64_t withKind(uint64_t id, uint8_t kind) { return io::makeArrayId(io::arrayIdOffset(id), io::ArrayKind(kind)); }

// m/z comes from the linear test model.
class StorageExports : public ::testing::Test {
protected:
    void SetUp() override { previousReader_ = io::setTransformatorBlobReaderForTests(&LinearTestTransformator::fromBlob); }
    void TearDown() override {
        io::setTransformatorBlobReaderForTests(previousReader_);
        vanteq_set_num_threads(1);
    }

private:
    io::TransformatorBlobReader previousReader_;
};

struct CompressorCase {
    const char* name;
    std::function<boost::shared_ptr<compression::ICompressor>()> make;
};

class StoredArrays : public StorageExports, public ::testing::WithParamInterface<CompressorCase> {};

TEST_P(StoredArrays, EveryStoredArrayReadsAsDoubleFloatAndUInt32AsTheWriterStoredIt) {
    FixtureAnalysis a;
    writeFixtureAnalysis(a, GetParam().make());
    const uint64_t handle = openStorage(a);
    ASSERT_NE(0u, handle) << lastError();
    CppSQLite3DB db;
    db.openFile(cacheFileOf(a.dir.path()));
    for (const SpectrumArrays& s : a.spectra) {
        const SpectrumIds ids = idsOf(db, s.number);
        const std::string where = std::string(GetParam().name) + " spectrum " + std::to_string(s.number);
        ASSERT_NE(0u, ids.profileIntensity) << where;
        expectStoredAsEveryType(handle, ids.profileIntensity, s.profile->dataType, s.profile->values, where);
        if (s.lineLayout == 0) {
            EXPECT_EQ(0u, ids.lineIndex) << where;
            continue;
        }
        for (int f = 0; f < 6; ++f) {
            const uint64_t id = withKind(ids.lineIndex, uint8_t(0x10 + f));
            const std::string field = where + " line field " + std::to_string(0x10 + f);
            if (s.lineFields[f]) {
                expectStoredAsEveryType(handle, id, lineFieldType(s.lineLayout, f), *s.lineFields[f], field);
                continue;
            }
            uint64_t count = 99;
            EXPECT_EQ(1, vanteq_array_get_num_elements(handle, id, &count)) << field;
            EXPECT_EQ(0u, count) << field;
            double d[2] = {-5, -5};
            float fl[2] = {-5, -5};
            uint32_t u[2] = {5, 5};
            EXPECT_EQ(1, vanteq_array_read_double(handle, id, d)) << field;
            EXPECT_EQ(1, vanteq_array_read_float(handle, id, fl)) << field;
            EXPECT_EQ(1, vanteq_array_read_uint32(handle, id, u)) << field;
            EXPECT_EQ(-5.0, d[0]);
            EXPECT_EQ(-5.0f, fl[0]);
            EXPECT_EQ(5u, u[0]);
        }
    }
    vanteq_array_close_storage(handle);
}

INSTANTIATE_TEST_SUITE_P(
    EachCompressor, StoredArrays,
    ::testing::Values(CompressorCase{"ZLib", [] { return boost::make_shared<compression::CompressZLibImpl>(); }},
                      CompressorCase{"VLC", [] { return boost::make_shared<compression::CompressVLCImpl>(); }},
                      CompressorCase{"VLI2",
                                     [] { return boost::make_shared<compression::CompressVariableVLI2Impl>(); }}),
    [](const ::testing::TestParamInfo<CompressorCase>& info) { return std::string(info.param.name); });

TEST_F(StorageExports, ConversionsFollowTheElementRules) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    const uint64_t handle = openStorage(a);
    ASSERT_NE(0u, handle) << lastError();
    CppSQLite3DB db;
    db.openFile(cacheFileOf(a.dir.path()));
    // Spectrum 3 stores doubles 1.9, -1.0, 4294967296.5; spectrum 1 the unsigned 2^24 + 1.
    const std::vector<uint32_t> u = readAll<uint32_t>(handle, idsOf(db, 3).profileIntensity);
    EXPECT_EQ(1u, u[0]);
    EXPECT_EQ(4294967295u, u[1]);
    EXPECT_EQ(0u, u[2]);
    EXPECT_EQ(0u, u[3]);  // 1e300: beyond the signed 64-bit range
    const std::vector<float> f = readAll<float>(handle, idsOf(db, 1).profileIntensity);
    EXPECT_EQ(16777216.0f, f[2]);
    const std::vector<double> d = readAll<double>(handle, idsOf(db, 1).profileIntensity);
    EXPECT_EQ(4294967295.0, d[3]);
    vanteq_array_close_storage(handle);
}

TEST_F(StorageExports, MzArraysAreTheModelsValuesAtTheIndices) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    const uint64_t handle = openStorage(a);
    ASSERT_NE(0u, handle) << lastError();
    CppSQLite3DB db;
    db.openFile(cacheFileOf(a.dir.path()));
    for (const SpectrumArrays& s : a.spectra) {
        const SpectrumIds ids = idsOf(db, s.number);
        const LinearTestTransformator model(s.mzOffset, s.mzSlope);
        const std::vector<double> profileMz = readAll<double>(handle, ids.profileMz);
        ASSERT_EQ(s.profile->values.size(), profileMz.size());
        for (std::size_t i = 0; i < profileMz.size(); ++i)
            EXPECT_EQ(model.mass(double(i)), profileMz[i]) << s.number;
        if (s.lineLayout == 0)
            continue;
        const std::vector<double>& indices = *s.lineFields[0];
        const uint8_t type = lineFieldType(s.lineLayout, 0);
        const std::vector<double> lineMz = readAll<double>(handle, ids.lineMz);
        const std::vector<float> lineMzFloat = readAll<float>(handle, ids.lineMz);
        ASSERT_EQ(indices.size(), lineMz.size());
        ASSERT_EQ(indices.size(), lineMzFloat.size());
        for (std::size_t i = 0; i < indices.size(); ++i) {
            EXPECT_EQ(model.mass(expected<double>(type, indices[i])), lineMz[i]) << s.number;
            EXPECT_EQ(float(lineMz[i]), lineMzFloat[i]) << s.number;
        }
    }
    vanteq_array_close_storage(handle);
}

TEST_F(StorageExports, ProfileMzOfAnEmptyScanFailsWithTheModelsRangeError) {
    FixtureAnalysis a;
    ZorAnalysis analysis;
    analysis.compression = std::vector<ZorCompressionEntry>{
        {storedCompressorGuid(compression::CompressZLibImpl().GetIdString()), "ZLib"}};
    ZorSegment segment;
    analysis.blocks.push_back(segment);
    analysis.blocks.push_back(calibratedSpectrum(1, 0, 5.0, 1.0));
    analysis.blocks.push_back(profileSpectrumBlock(ZorProfileSpectrum::raw(6, {})));
    a.files = ZorAnalysisWriter::write(analysis, a.dir.path());
    const uint64_t handle = openStorage(a);
    ASSERT_NE(0u, handle) << lastError();
    const uint64_t mz = io::makeArrayId(a.files.blockOffsets[2], io::ProfileMzId);
    uint64_t count = 7;
    EXPECT_EQ(1, vanteq_array_get_num_elements(handle, mz, &count)) << lastError();
    EXPECT_EQ(0u, count);
    double d = -1;
    EXPECT_EQ(0, vanteq_array_read_double(handle, mz, &d));
    EXPECT_THAT(lastError(), HasSubstr("range invalid: last < first with last = -1 and first = 0"));
    EXPECT_EQ(-1.0, d);
    vanteq_array_close_storage(handle);
}

TEST_F(StorageExports, TruncatedIdsAndKindsWithoutMeaningFailWithTheirTexts) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    const uint64_t handle = openStorage(a);
    ASSERT_NE(0u, handle) << lastError();
    const uint64_t offset = a.files.blockOffsets[2];
    const uint64_t truncated = static_cast<uint32_t>(io::makeArrayId(offset, io::ProfileIntensityId));
    const std::string truncatedText =
        "Requested array with non-existing Id " + io::arrayIdText(truncated) +
        " - upper 8 bits of the 64-bit Id shouldn't be zero; could be a type-conversion error in user's code "
        "(accidental truncation to 32 bits).";
    const struct {
        uint64_t id;
        std::string text;
    } cases[] = {
        {truncated, truncatedText},
        {(uint64_t(0x17) << 56) | offset, "Shouldn't happen."},
        {(uint64_t(0x41) << 56) | offset, "Shouldn't happen."},
    };
    for (const auto& c : cases) {
        uint64_t count = 12;
        EXPECT_EQ(0, vanteq_array_get_num_elements(handle, c.id, &count));
        EXPECT_EQ(c.text, lastError());
        EXPECT_EQ(12u, count);
        double d = -3;
        float f = -3;
        uint32_t u = 3;
        EXPECT_EQ(0, vanteq_array_read_double(handle, c.id, &d));
        EXPECT_EQ(c.text, lastError());
        EXPECT_EQ(0, vanteq_array_read_float(handle, c.id, &f));
        EXPECT_EQ(0, vanteq_array_read_uint32(handle, c.id, &u));
        EXPECT_EQ(c.text, lastError());
        EXPECT_EQ(-3.0, d);
        EXPECT_EQ(-3.0f, f);
        EXPECT_EQ(3u, u);
    }
    vanteq_array_close_storage(handle);
}

TEST_F(StorageExports, ClosedZeroAndMadeUpHandlesAreRefusedAndClosingTwiceIsHarmless) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    const uint64_t handle = openStorage(a);
    ASSERT_NE(0u, handle) << lastError();
    const uint64_t id = io::makeArrayId(a.files.blockOffsets[2], io::ProfileIntensityId);
    uint64_t count = 0;
    ASSERT_EQ(1, vanteq_array_get_num_elements(handle, id, &count));
    vanteq_array_close_storage(handle);
    vanteq_array_close_storage(handle);
    vanteq_array_close_storage(0);
    int local = 0;
    for (const uint64_t bad : {handle, uint64_t(0), uint64_t(reinterpret_cast<uintptr_t>(&local)), uint64_t(12345)}) {
        const std::string text = "invalid storage handle " + std::to_string(bad);
        uint64_t n = 9;
        EXPECT_EQ(0, vanteq_array_get_num_elements(bad, id, &n));
        EXPECT_EQ(text, lastError());
        EXPECT_EQ(9u, n);
        double d = 0;
        EXPECT_EQ(0, vanteq_array_read_double(bad, id, &d));
        EXPECT_EQ(text, lastError());
    }
}

// The INFO lines of the calibration source choice that reach the console.
std::vector<std::string> calibrationLines(const std::string& output) {
    std::vector<std::string> lines;
    for (const char* text : {"no state found in CalibrationReaderSqlite", "no state found in Calibrator.ami",
                             "no re-calibration found; using calibration state from ZOR"}) {
        const std::string::size_type at = output.find(text);
        if (at != std::string::npos)
            lines.push_back(std::to_string(at) + ":" + text);
    }
    std::sort(lines.begin(), lines.end(), [](const std::string& x, const std::string& y) {
        return std::stoul(x) < std::stoul(y);
    });
    for (std::string& line : lines)
        line = line.substr(line.find(':') + 1);
    return lines;
}

TEST_F(StorageExports, CalibrationSourceChoiceLogsItsLinesInOrder) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    for (const int raw : {1, 0}) {
        CapturedOutput out(1);
        const uint64_t handle = openStorage(a, raw);
        const std::string output = out.finish();
        ASSERT_NE(0u, handle) << lastError();
        vanteq_array_close_storage(handle);
        const std::vector<std::string> expectedLines =
            raw ? std::vector<std::string>()
                : std::vector<std::string>{"no state found in CalibrationReaderSqlite", "no state found in Calibrator.ami",
                                           "no re-calibration found; using calibration state from ZOR"};
        EXPECT_EQ(expectedLines, calibrationLines(output)) << output;
    }
}

TEST_F(StorageExports, CalibrationFilesNotReadYetRefuseOpeningUnlessTheRawCalibrationIsAskedFor) {
    const struct {
        const char* entry;
        bool directory;
        std::string text;
    } cases[] = {
        {"calibration.sqlite", false, "Calibration source \"calibration.sqlite\" is not supported yet"},
        {"Calibrator.ami", false, "Calibration source \"Calibrator.ami\" is not supported yet"},
        {"Calibrator.ami", true, "Couldn't open AMI file "},
    };
    for (const auto& c : cases) {
        FixtureAnalysis a;
        writeZLibFixture(a);
        if (c.directory)
            fs::create_directory(a.dir / c.entry);
        else
            writeFile(a.dir / c.entry, "not read");
        EXPECT_EQ(0u, openStorage(a, 0)) << c.entry;
        EXPECT_THAT(lastError(), HasSubstr(c.text)) << c.entry;
        if (c.directory) {
            EXPECT_THAT(lastError(), HasSubstr((a.dir / c.entry).string()));
        }
        const uint64_t handle = openStorage(a);
        EXPECT_NE(0u, handle) << lastError();
        vanteq_array_close_storage(handle);
    }
}

TEST_F(StorageExports, SpectrumWithoutTransformatorOrWithNullIdsGivesAnErrorText) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    const uint64_t handle = openStorage(a);
    ASSERT_NE(0u, handle) << lastError();
    CppSQLite3DB db;
    db.openFile(cacheFileOf(a.dir.path()));
    const SpectrumIds one = idsOf(db, 1), two = idsOf(db, 2);
    // Spectrum 1: a blob of a model that nothing reads; spectrum 2: no calibration at all.
    db.executeUpdate("UPDATE Transformators SET Blob = x'0100000000000000' WHERE Id = 1");
    db.executeUpdate("UPDATE Spectra SET TransformatorId = NULL WHERE Id = 2");
    const struct {
        uint64_t id;
        std::string text;
    } cases[] = {
        {one.profileMz, "getTransformatorForSpectrum( ProfileMzId = " + std::to_string(one.profileMz) +
                            " ) failed: calibration 1 of spectrum 1 yields no transformator"},
        {one.lineMz, "getTransformatorForSpectrum( LineMzId = " + std::to_string(one.lineMz) +
                         " ) failed: calibration 1 of spectrum 1 yields no transformator"},
        {two.profileMz, "getTransformatorForSpectrum( ProfileMzId = " + std::to_string(two.profileMz) +
                            " ) failed: the spectrum has no calibration (TransformatorId is NULL)"},
    };
    for (const auto& c : cases) {
        double d[8] = {};
        EXPECT_EQ(0, vanteq_array_read_double(handle, c.id, d));
        EXPECT_THAT(lastError(), HasSubstr(c.text));
    }
    // An id that no row holds.
    const uint64_t unknown = one.profileMz;
    db.executeUpdate("UPDATE Spectra SET ProfileMzId = NULL WHERE Id = 1");
    double d[8] = {};
    EXPECT_EQ(0, vanteq_array_read_double(handle, unknown, d));
    EXPECT_EQ("getTransformatorForSpectrum( ProfileMzId = " + std::to_string(unknown) + " ) failed", lastError());
    vanteq_array_close_storage(handle);
}

TEST_F(StorageExports, CompressorTextOfTheCacheDecidesWhetherAnAnalysisOpens) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    CppSQLite3DB db;
    db.openFile(cacheFileOf(a.dir.path()));
    const uint64_t rawProfile = idsOf(db, 1).profileIntensity;
    db.executeUpdate("UPDATE Info SET Compressor = NULL");
    EXPECT_EQ(0u, openStorage(a));
    EXPECT_EQ("Compressor ID not in SQLite cache.", lastError());
    db.executeUpdate("UPDATE Info SET Compressor = 'not a uuid'");
    EXPECT_EQ(0u, openStorage(a));
    EXPECT_EQ("invalid uuid string", lastError());
    // No compressor at all: raw profiles still read.
    db.executeUpdate("UPDATE Info SET Compressor = ''");
    const uint64_t handle = openStorage(a);
    ASSERT_NE(0u, handle) << lastError();
    EXPECT_EQ(a.spectra[0].profile->values.size(), readAll<double>(handle, rawProfile).size());
    vanteq_array_close_storage(handle);
}

TEST_F(StorageExports, DefaultCalibrationNeedsSpectraAndPolaritiesInTheCache) {
    FixtureAnalysis a;
    ZorAnalysis analysis;
    analysis.blocks.push_back(ZorSegment());
    a.files = ZorAnalysisWriter::write(analysis, a.dir.path());
    EXPECT_EQ(0u, openStorage(a, 0));
    EXPECT_EQ("Query result unexpectedly NULL: SELECT MAX(Id) FROM Spectra", lastError());
    const uint64_t handle = openStorage(a);
    EXPECT_NE(0u, handle) << lastError();
    vanteq_array_close_storage(handle);

    FixtureAnalysis b;
    writeZLibFixture(b);
    CppSQLite3DB db;
    db.openFile(cacheFileOf(b.dir.path()));
    db.executeUpdate("DELETE FROM AcquisitionKeys");
    EXPECT_EQ(0u, openStorage(b, 0));
    EXPECT_EQ("Missing polarity information!", lastError());
}

TEST_F(StorageExports, DamagedBlocksFailEveryTimeAndCountsBeyondTheBlockFailBeforeAllocating) {
    FixtureAnalysis a;
    ZorAnalysis analysis;
    ZorSegment segment;
    analysis.blocks.push_back(segment);
    analysis.blocks.push_back(calibratedSpectrum(1, 0, 0.0, 1.0));
    analysis.blocks.push_back(profileSpectrumBlock(ZorProfileSpectrum::compressed(6, std::string(40, '\x5A'))));
    ZorLineSpectrum line;
    line.fields[0] = std::vector<double>{1, 2, 3};
    line.lineCount = 0x7FFFFFFFu;
    analysis.blocks.push_back(lineSpectrumBlock(line));
    analysis.blocks.push_back(calibratedSpectrum(2, 0, 0.0, 1.0));
    analysis.blocks.push_back(profileSpectrumBlock(ZorProfileSpectrum::raw(6, {4, 5})));
    a.files = ZorAnalysisWriter::write(analysis, a.dir.path());
    const uint64_t handle = openStorage(a);
    ASSERT_NE(0u, handle) << lastError();
    const uint64_t damaged = io::makeArrayId(a.files.blockOffsets[2], io::ProfileIntensityId);
    const uint64_t tooLong = io::makeArrayId(a.files.blockOffsets[3], io::LineIndexId);
    const uint64_t good = io::makeArrayId(a.files.blockOffsets[5], io::ProfileIntensityId);
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const uint64_t id : {damaged, tooLong}) {
            uint64_t count = 0;
            EXPECT_EQ(0, vanteq_array_get_num_elements(handle, id, &count)) << attempt;
            const std::string first = lastError();
            EXPECT_THAT(first, HasSubstr(id == damaged ? "Decompression failed" : "does not end inside its block"));
            double d = -1;
            EXPECT_EQ(0, vanteq_array_read_double(handle, id, &d)) << attempt;
            EXPECT_EQ(first, lastError());
            EXPECT_EQ(-1.0, d);
        }
        EXPECT_EQ((std::vector<double>{4, 5}), readAll<double>(handle, good));
    }
    vanteq_array_close_storage(handle);
}

TEST_F(StorageExports, TwoHandlesOnTwoThreadsReadWhatSequentialUseReads) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    CppSQLite3DB db;
    db.openFile(cacheFileOf(a.dir.path()));
    std::vector<uint64_t> ids;
    for (const SpectrumArrays& s : a.spectra) {
        const SpectrumIds i = idsOf(db, s.number);
        for (const uint64_t id : {i.profileIntensity, i.profileMz, i.lineIndex, i.lineMz})
            if (id != 0)
                ids.push_back(id);
    }
    auto readEverything = [&](uint64_t handle) {
        std::vector<std::vector<double>> all;
        for (int round = 0; round < 20; ++round)
            for (const uint64_t id : ids)
                all.push_back(readAll<double>(handle, id));
        return all;
    };
    const uint64_t sequentialHandle = openStorage(a);
    ASSERT_NE(0u, sequentialHandle) << lastError();
    const std::vector<std::vector<double>> sequential = readEverything(sequentialHandle);
    vanteq_array_close_storage(sequentialHandle);

    std::vector<std::vector<double>> results[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&, t] {
            const uint64_t handle = openStorage(a);
            if (handle == 0)
                return;
            results[t] = readEverything(handle);
            vanteq_array_close_storage(handle);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(sequential, results[0]);
    EXPECT_EQ(sequential, results[1]);
}

TEST_F(StorageExports, SetNumThreadsSetsTheTeamOfTheBatchConversions) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    const uint64_t handle = openStorage(a);
    ASSERT_NE(0u, handle) << lastError();
    const uint64_t lineMz = io::makeArrayId(a.files.blockOffsets[3], io::LineMzId);
    for (const int team : {3, 1, 2}) {
        vanteq_set_num_threads(team);
        readAll<double>(handle, lineMz);
        EXPECT_EQ(team, LinearTestTransformator::lastTeamSize().load());
    }
    vanteq_array_close_storage(handle);
}

}}} // namespace mivo::test
