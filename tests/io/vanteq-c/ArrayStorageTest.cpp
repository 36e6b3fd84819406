// The storage exports end to end: synthetic analyses opened through the C interface,
// every stored array counted and read as double, float and uint32; absent fields,
// refused ids and handles; several handles on several threads; the thread count of
// the batch conversions. What the facade itself does is tested under tests/io/vanteq.
#include "io/vanteq-c/vanteq.h"

#include "io/vanteq/ArrayId.h"
#include "io/vanteq/VanteqImpl.h"
#include "io/vanteq/compression/CompressVLCImpl.h"
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"
#include "io/vanteq/compression/CompressZLibImpl.h"
#include "sqlite/CppSQLite3.h"
#include "tests/io/vanteq/AnalysisFixture.h"
#include "tests/io/vanteq/LinearTestTransformator.h"
#include "tests/io/vanteq-c/StorageReads.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace mivo { namespace test { namespace {

namespace fs = boost::filesystem;

// The stored value of v in the data type, as the writer stores it, read as T by the
// conversion rules of the exports.
template <class T> T expected(uint8_t dataType, double v);
// Data type 6 is stored as uint32 and 9 as float; other types keep the double. So 3.7 is expected
// as 3 in type 6, and 0.1 in type 9 as the nearest float, about 0.1000000015. Values for type 6
// must lie within the range of uint32, since the conversion is undefined outside it.
template <> double expected<double>(uint8_t dataType, double v) {
    return dataType == 6 ? double(uint32_t(v)) : dataType == 9 ? double(float(v)) : v;
}
// Rounds to float after the value has taken its stored form: 16777217 in type 6 is exact as an
// integer and becomes 16777216 here.
template <> float expected<float>(uint8_t dataType, double v) {
    return dataType == 6 ? float(uint32_t(v)) : float(expected<double>(dataType, v));
}
// Stored uint32 values come back unchanged. Floating-point ones are cut toward zero and wrapped
// modulo 2^32.
template <> uint32_t expected<uint32_t>(uint8_t dataType, double v) {
    if (dataType == 6)
        return uint32_t(v);
    const double s = expected<double>(dataType, v);
    // NaN and magnitudes from 2^63 upward are expected as 0. They have to be sorted out first
    // because converting them to int64_t is undefined, apart from -2^63 itself, which is treated
    // like the rest.
    if (std::isnan(s) || std::fabs(s) >= 9223372036854775808.0)
        return 0;
    // The detour through int64_t gives negative values a defined result: -1.5 becomes -1 and then
    // 4294967295, while 4294967298.0 becomes 2.
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(s)));
}

// Compares exactly, without a tolerance, so the values must not contain NaN, which equals nothing.
template <class T>
void expectStored(uint64_t handle, uint64_t id, uint8_t dataType, const std::vector<double>& values,
                  const std::string& what) {
    const std::vector<T> got = readAll<T>(handle, id);
    // The sizes must agree before the loop indexes both vectors. A mismatch leaves only this
    // helper, and the caller goes on with its next check.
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

// Keeps the block offset of the id and exchanges the kind in its upper 8 bits. This way one line
// id from the database leads to the other fields of the same spectrum.
uint64_t withKind(uint64_t id, uint8_t kind) { return io::makeArrayId(io::arrayIdOffset(id), io::ArrayKind(kind)); }

// m/z comes from the linear test model.
class StorageExports : public ::testing::Test {
protected:
    // The blob reader is a process-wide hook, so the previous one is kept and put back after the
    // test. It must be in place before a storage is opened, as the fixture cannot know when a blob
    // is read.
    void SetUp() override { previousReader_ = io::setTransformatorBlobReaderForTests(&LinearTestTransformator::fromBlob); }
    void TearDown() override {
        io::setTransformatorBlobReaderForTests(previousReader_);
        // The thread count outlives the test that set it, so it returns to 1 here even when an
        // assertion ended the test early.
        vanteq_set_num_threads(1);
    }

private:
    io::TransformatorBlobReader previousReader_;
};

// Holds a factory so that each test run builds its own compressor. The name becomes part of the
// test name, where GoogleTest accepts only letters, digits and underscores and no duplicates.
struct CompressorCase {
    const char* name;
    std::function<boost::shared_ptr<compression::ICompressor>()> make;
};

class StoredArrays : public StorageExports, public ::testing::WithParamInterface<CompressorCase> {};

// Writes one analysis per compressor, looks up the array ids in the cache database directly, and
// compares each array read through the exports with the values given to the writer.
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
        // Layout 0 stands for a spectrum without lines. Its line id must be 0, and there are no
        // fields left to check.
        if (s.lineLayout == 0) {
            EXPECT_EQ(0u, ids.lineIndex) << where;
            continue;
        }
        // The six line fields have the kinds 0x10 to 0x15 at one common offset. Which of them hold
        // data depends on the layout of the spectrum.
        for (int f = 0; f < 6; ++f) {
            const uint64_t id = withKind(ids.lineIndex, uint8_t(0x10 + f));
            // std::to_string prints the kind in decimal, so a failure message names field 0x10 as
            // 16 and 0x15 as 21.
            const std::string field = where + " line field " + std::to_string(0x10 + f);
            if (s.lineFields[f]) {
                expectStoredAsEveryType(handle, id, lineFieldType(s.lineLayout, f), *s.lineFields[f], field);
                continue;
            }
            // An absent field is no error: the call succeeds and must overwrite the 99 with a
            // count of 0.
            uint64_t count = 99;
            EXPECT_EQ(1, vanteq_array_get_num_elements(handle, id, &count)) << field;
            EXPECT_EQ(0u, count) << field;
            // Reading an absent field also succeeds but writes nothing, so the start values must
            // survive all three reads.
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

// The last argument takes the test suffix from the case, which gives names ending in ZLib, VLC and
// VLI2 where GoogleTest would otherwise number them.
INSTANTIATE_TEST_SUITE_P(
    EachCompressor, StoredArrays,
    ::testing::Values(CompressorCase{"ZLib", [] { return boost::make_shared<compression::CompressZLibImpl>(); }},
                      CompressorCase{"VLC", [] { return boost::make_shared<compression::CompressVLCImpl>(); }},
                      CompressorCase{"VLI2",
                                     [] { return boost::make_shared<compression::CompressVariableVLI2Impl>(); }}),
    [](const ::testing::TestParamInfo<CompressorCase>& info) { return std::string(info.param.name); });

TEST_F(StorageExports, TruncatedIdsAndKindsWithoutMeaningFailWithTheirTexts) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    const uint64_t handle = openStorage(a);
    ASSERT_NE(0u, handle) << lastError();
    const uint64_t offset = a.files.blockOffsets[2];
    // The cast to 32 bits removes the kind from the upper 8 bits, as happens when a caller keeps
    // an id in too small a type. The remaining id has kind 0 and gets the long explanatory text.
    const uint64_t truncated = static_cast<uint32_t>(io::makeArrayId(offset, io::ProfileIntensityId));
    const std::string truncatedText =
        "Requested array with non-existing Id " + io::arrayIdText(truncated) +
        " - upper 8 bits of the 64-bit Id shouldn't be zero; could be a type-conversion error in user's code "
        "(accidental truncation to 32 bits).";
    // The other two ids keep a real block offset and differ from a usable id only in the kind. The
    // kinds 0x17 and 0x41 are refused with the short text.
    const struct {
        uint64_t id;
        std::string text;
    } cases[] = {
        {truncated, truncatedText},
        {(uint64_t(0x17) << 56) | offset, "Shouldn't happen."},
        {(uint64_t(0x41) << 56) | offset, "Shouldn't happen."},
    };
    for (const auto& c : cases) {
        // The count and the destinations start with recognisable values, because a refused call
        // must leave its output arguments as they were.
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

// A caller sizing its array by the count gets a null data() from an empty vector: a
// read with nothing to deliver needs no room, one with values refuses a null destination,
// and a read that fails keeps its own error.
TEST_F(StorageExports, NullDestinationIsRefusedOnlyWhenThereAreValuesToWrite) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    // The second analysis has an empty scan: its intensities are readable with nothing to deliver,
    // while its m/z read fails for a reason of its own.
    FixtureAnalysis e;
    writeEmptyScanAnalysis(e, compression::CompressZLibImpl().GetIdString(), "ZLib");
    const uint64_t handle = openStorage(a), emptyHandle = openStorage(e);
    ASSERT_NE(0u, handle) << lastError();
    ASSERT_NE(0u, emptyHandle) << lastError();
    CppSQLite3DB db;
    db.openFile(cacheFileOf(a.dir.path()));
    const SpectrumIds layout2 = idsOf(db, 2);
    // These two checks secure the premise of the first case: spectrum 2 has layout 2 and lacks the
    // field that is read as the line width. Without them a changed fixture would turn the case
    // into something else.
    ASSERT_EQ(2u, a.spectra[1].lineLayout);
    ASSERT_FALSE(a.spectra[1].lineFields[2]);
    const std::string nullDest = ": dest is a null pointer";
    const struct {
        uint64_t handle, id;
        int32_t status;
        std::string error;  // the whole text, or after the export's name when it starts with ':'
    } cases[] = {
        {handle, withKind(layout2.lineIndex, io::LineIndexWidthId), 1, ""},
        {emptyHandle, io::makeArrayId(e.files.blockOffsets[2], io::ProfileIntensityId), 1, ""},
        {handle, layout2.profileIntensity, 0, nullDest},
        {handle, layout2.lineMz, 0, nullDest},
        {emptyHandle, io::makeArrayId(e.files.blockOffsets[2], io::ProfileMzId), 0,
         "range invalid: last < first with last = -1 and first = 0"},
    };
    // The lambdas bring the three exports, which differ in the destination type, to one signature
    // and pass the null destination.
    const struct {
        const char* name;
        std::function<int32_t(uint64_t, uint64_t)> read;
    } exports[] = {
        {"vanteq_array_read_double", [](uint64_t h, uint64_t id) { return vanteq_array_read_double(h, id, nullptr); }},
        {"vanteq_array_read_float", [](uint64_t h, uint64_t id) { return vanteq_array_read_float(h, id, nullptr); }},
        {"vanteq_array_read_uint32", [](uint64_t h, uint64_t id) { return vanteq_array_read_uint32(h, id, nullptr); }},
    };
    // Each export runs through all cases, so the order of the checks is the same for every type:
    // first the read's own error, then the null destination, and that only if there are values.
    for (const auto& x : exports)
        for (const auto& c : cases) {
            EXPECT_EQ(c.status, x.read(c.handle, c.id)) << x.name << " " << io::arrayIdText(c.id);
            // The null text starts with a colon and is completed by the name of the export. The
            // range error is only searched for within the message, and successful reads are not
            // checked for a text, since success does not clear the previous one.
            if (c.error == nullDest) {
                EXPECT_EQ(x.name + nullDest, lastError());
            } else if (!c.error.empty()) {
                EXPECT_NE(std::string::npos, lastError().find(c.error)) << lastError();
            }
        }
    vanteq_array_close_storage(handle);
    vanteq_array_close_storage(emptyHandle);
}

TEST_F(StorageExports, ClosedZeroAndMadeUpHandlesAreRefusedAndClosingTwiceIsHarmless) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    const uint64_t handle = openStorage(a);
    ASSERT_NE(0u, handle) << lastError();
    const uint64_t id = io::makeArrayId(a.files.blockOffsets[2], io::ProfileIntensityId);
    uint64_t count = 0;
    // Proves that the id is readable while the handle is open, so the failures further down can
    // only come from the handle.
    ASSERT_EQ(1, vanteq_array_get_num_elements(handle, id, &count));
    vanteq_array_close_storage(handle);
    vanteq_array_close_storage(handle);
    vanteq_array_close_storage(0);
    int local = 0;
    // The values are a closed handle, zero, the address of a live variable, a number far beyond
    // the last handle, and the largest possible one. Each must be recognised as unknown without
    // being used as an address.
    for (const uint64_t bad :
         {handle, uint64_t(0), uint64_t(reinterpret_cast<uintptr_t>(&local)), handle + 1000000, ~uint64_t(0)}) {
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

// Freed memory comes back for the next allocation of its size, so a handle that stood
// for an address would be handed out again and a stale one would read another analysis.
TEST_F(StorageExports, HandlesAreNeverHandedOutTwiceAndAStaleOneReadsNothing) {
    FixtureAnalysis first, second;
    writeZLibFixture(first);
    writeZLibFixture(second);
    // One id serves both analyses, as they are written by the same fixture function.
    const uint64_t id = io::makeArrayId(first.files.blockOffsets[2], io::ProfileIntensityId);
    std::unordered_set<uint64_t> seen;
    uint64_t stale = 0;
    const int rounds = 10000;
    // The rounds alternate between the analyses, so the stale handle of one round belongs to the
    // other analysis than the one just opened.
    for (int i = 0; i < rounds; ++i) {
        const uint64_t handle = openStorage(i % 2 == 0 ? first : second);
        ASSERT_NE(0u, handle) << lastError();
        ASSERT_TRUE(seen.insert(handle).second) << "handle " << handle << " handed out again in round " << i;
        // The stale handle is tried while the new storage is open. If its place had been taken
        // over, the call would now succeed with the count of the wrong analysis.
        if (stale != 0) {
            uint64_t n = 9;
            ASSERT_EQ(0, vanteq_array_get_num_elements(stale, id, &n)) << "round " << i;
            ASSERT_EQ("invalid storage handle " + std::to_string(stale), lastError());
            ASSERT_EQ(9u, n);
        }
        vanteq_array_close_storage(handle);
        stale = handle;
    }
}

TEST_F(StorageExports, HandlesOpenedAndClosedOnSeveralThreadsAtOnceAreAllDistinct) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    const int threads = 4, rounds = 100;
    // One vector per thread, all created before the threads start, so that each thread appends to
    // its own without a lock.
    std::vector<std::vector<uint64_t>> handles(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                const uint64_t handle = openStorage(a);
                // A failed opening just ends the thread. The size check after the join reports it,
                // because fewer than 100 handles were collected.
                if (handle == 0)
                    return;
                handles[t].push_back(handle);
                // Handles are closed in pairs in the odd rounds: round 1 closes those of rounds 0
                // and 1. Each thread thus has up to two storages open while the others open and
                // close theirs. An even number of rounds leaves none open.
                if (i % 2 == 1) {
                    vanteq_array_close_storage(handles[t][i - 1]);
                    vanteq_array_close_storage(handle);
                }
            }
        });
    for (std::thread& t : pool)
        t.join();
    // Closed handles are still in the vectors, so the comparison covers the whole run and not just
    // handles that were open together.
    std::unordered_set<uint64_t> seen;
    for (const std::vector<uint64_t>& own : handles) {
        EXPECT_EQ(static_cast<std::size_t>(rounds), own.size());
        for (const uint64_t handle : own)
            EXPECT_TRUE(seen.insert(handle).second) << "handle " << handle << " handed out twice";
    }
}

TEST_F(StorageExports, TwoHandlesOnTwoThreadsReadWhatSequentialUseReads) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    CppSQLite3DB db;
    db.openFile(cacheFileOf(a.dir.path()));
    // The ids are collected before any thread starts, so the threads share only this finished
    // vector and leave the database connection alone. An id of 0 marks an array the spectrum does
    // not have.
    std::vector<uint64_t> ids;
    for (const SpectrumArrays& s : a.spectra) {
        const SpectrumIds i = idsOf(db, s.number);
        for (const uint64_t id : {i.profileIntensity, i.profileMz, i.lineIndex, i.lineMz})
            if (id != 0)
                ids.push_back(id);
    }
    // Reads the ids in a fixed order for 20 rounds, which makes the results of different handles
    // comparable as a whole and lets the two threads overlap.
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
            // Each thread opens and closes its own handle. If the opening fails, its result stays
            // empty and differs from the sequential one.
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
    // Line m/z values are computed by the transformator and not just unpacked, so this read
    // reaches the batch conversion whose team size is observed.
    const uint64_t lineMz = io::makeArrayId(a.files.blockOffsets[3], io::LineMzId);
    // Each value differs from the one before, so the team must grow as well as shrink. A setting
    // that took effect only once would fail in the second round.
    for (const int team : {3, 1, 2}) {
        vanteq_set_num_threads(team);
        readAll<double>(handle, lineMz);
        EXPECT_EQ(team, LinearTestTransformator::lastTeamSize().load());
    }
    vanteq_array_close_storage(handle);
}

}}} // namespace mivo::test
