// One storage handle shared by several threads: every count and read equals what one
// thread reads alone, bit for bit, whatever the order of the calls; and a close while
// other threads read through the handle lets each read give its full result or
// "invalid storage handle", nothing in between and no error on closing the analysis.
#include "io/vanteq-c/vanteq.h"

#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "io/vanteq/compression/CompressZLibImpl.h"
#include "sqlite/CppSQLite3.h"
#include "tests/io/vanteq-c/StorageReads.h"
#include "tests/io/vanteq/AnalysisFixture.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace mivo { namespace test { namespace {

namespace cal = mivo::calibration;

const uint32_t kSpectra = 6, kPoints = 1500, kLines = 40;

// Spectra with a profile and lines each, every one under its own time-of-flight model
// (a read through another spectrum's calibration gives other m/z values); profiles of
// the three stored types, some compressed (ZLib takes no doubles).
class SharedAnalysis {
public:
    SharedAnalysis() {
        const cal::Transformation::CalibrationTransformatorFactory factory;
        const cal::Transformation::CalibrationTransformatorFactorySerialization serializer;
        compression::CompressZLibImpl zlib;
        ZorAnalysis analysis;
        analysis.blocks.push_back(ZorSegment());
        const uint8_t types[3] = {6, 9, 10};
        for (uint32_t s = 1; s <= kSpectra; ++s) {
            std::vector<unsigned char> blob;
            serializer.SerializeToBlob(factory.createTransformatorTof(1e4 + 250.0 * s, 1e3 + 7.0 * s, 0.0, 1e6, 0.0),
                                       blob);
            ZorSpectrum spectrum;
            spectrum.number = s;
            ZorQuickInfo q;
            q.retentionTime = 1000 * s;
            q.lowerIndex = 0.0f;
            q.upperIndex = float(kPoints - 1);
            q.calibrationTypeId = static_cast<uint16_t>(blob[0] | blob[1] << 8);
            q.highPrecisionFlag = static_cast<uint16_t>(blob[2] | blob[3] << 8);
            q.calibration.assign(blob.begin() + 4, blob.end());
            spectrum.quickInfo = q;
            analysis.blocks.push_back(spectrum);

            std::vector<double> profile(kPoints);
            for (uint32_t i = 0; i < kPoints; ++i)
                profile[i] = double((i * 37 + s * 11) % 5000);
            const uint8_t type = types[s % 3];
            analysis.blocks.push_back(profileSpectrumBlock(
                s % 2 == 0 && type != 10 ? ZorProfileSpectrum::compressed(type, compressedBytes(zlib, type, profile))
                           : ZorProfileSpectrum::raw(type, profile)));
            ZorLineSpectrum line;
            line.layout = 2;
            std::vector<double> indices(kLines), intensities(kLines);
            for (uint32_t k = 0; k < kLines; ++k) {
                indices[k] = 0.5 + 36.75 * k + 0.125 * s;
                intensities[k] = 1000.0 + 13.0 * k * s;
            }
            line.fields[0] = indices;
            line.fields[1] = intensities;
            analysis.blocks.push_back(lineSpectrumBlock(line));
        }
        ZorAnalysisWriter::write(analysis, dir_.path());
        CppSQLite3DB db;
        db.openFile(cacheFileOf(dir_.path()));
        CppSQLite3Query q = db.executeQuery(
            "SELECT ProfileIntensityId, ProfileMzId, LineIntensityId, LineMzId FROM Spectra ORDER BY Id");
        for (; !q.isAtEnd(); q.nextRow())
            for (int c = 0; c < 4; ++c)
                for (int type = 0; type < 3; ++type)
                    reads_.push_back({static_cast<uint64_t>(q.columnInt64Or(c, 0)), type});
    }

    std::string path() const { return dir_.path().string(); }

    // One array in one element type.
    struct Read {
        uint64_t id;
        int type;  // 0 double, 1 float, 2 uint32
    };
    const std::vector<Read>& reads() const { return reads_; }

private:
    TempDir dir_;
    std::vector<Read> reads_;
};

// What a read delivered: its status and the bytes of the values, or the error text.
struct Outcome {
    int32_t status = 0;
    std::string bytes;

    bool operator==(const Outcome& o) const { return status == o.status && bytes == o.bytes; }
};

template <class T>
Outcome readAs(uint64_t handle, uint64_t id) {
    Outcome out;
    uint64_t count = 0;
    if (vanteq_array_get_num_elements(handle, id, &count) != 1) {
        out.bytes = lastError();
        return out;
    }
    std::vector<T> values(static_cast<std::size_t>(count));
    out.status = readExport<T>(handle, id, values.data());
    out.bytes = out.status == 1 ? std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T))
                                : lastError();
    return out;
}

Outcome readOnce(uint64_t handle, const SharedAnalysis::Read& r) {
    return r.type == 0 ? readAs<double>(handle, r.id) : r.type == 1 ? readAs<float>(handle, r.id)
                                                                     : readAs<uint32_t>(handle, r.id);
}

// Every read of the analysis once, in order, through a handle of its own.
std::vector<Outcome> readAlone(const SharedAnalysis& a) {
    const uint64_t handle = vanteq_array_open_storage(1, a.path().c_str());
    EXPECT_NE(0u, handle) << lastError();
    std::vector<Outcome> all;
    for (const SharedAnalysis::Read& r : a.reads()) {
        all.push_back(readOnce(handle, r));
        EXPECT_EQ(1, all.back().status) << all.back().bytes;
        EXPECT_FALSE(all.back().bytes.empty());
    }
    vanteq_array_close_storage(handle);
    return all;
}

// The batch conversions of a reader run on a team of two where the environment allows
// more than one thread (the ThreadSanitizer run keeps every team at one).
void useSmallTeam() { vanteq_set_num_threads(std::min(2, omp_get_max_threads())); }

// The positions of the reads in the list, in an order of the seed's own.
std::vector<std::size_t> shuffledOrder(std::size_t n, uint32_t seed) {
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k)
        order[k] = k;
    std::mt19937 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    return order;
}

class SharedStorageHandle : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { analysis_ = new SharedAnalysis; }
    static void TearDownTestSuite() {
        delete analysis_;
        analysis_ = nullptr;
    }
    static SharedAnalysis* analysis_;
};
SharedAnalysis* SharedStorageHandle::analysis_ = nullptr;

TEST_P(SharedStorageHandle, ThreadsReadingInTheirOwnOrdersGetWhatOneThreadReadsBitForBit) {
    const SharedAnalysis& a = *analysis_;
    const std::vector<Outcome> alone = readAlone(a);
    const int threads = GetParam(), rounds = 12;
    const uint64_t handle = vanteq_array_open_storage(1, a.path().c_str());
    ASSERT_NE(0u, handle) << lastError();
    std::vector<std::vector<std::string>> faults(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            useSmallTeam();
            for (int round = 0; round < rounds; ++round)
                for (const std::size_t k : shuffledOrder(a.reads().size(), uint32_t(1000 * t + round))) {
                    const Outcome got = readOnce(handle, a.reads()[k]);
                    if (!(got == alone[k]) && faults[t].size() < 5)
                        faults[t].push_back("round " + std::to_string(round) + " read " + std::to_string(k) +
                                            (got.status == 1 ? ": other values" : ": failed: " + got.bytes));
                }
        });
    for (std::thread& t : pool)
        t.join();
    vanteq_array_close_storage(handle);
    for (int t = 0; t < threads; ++t)
        for (const std::string& f : faults[t])
            ADD_FAILURE() << "thread " << t << ", " << f;
}

// Threads of a test meet here between the steps of each trial.
class Rendezvous {
public:
    explicit Rendezvous(int parties) : parties_(parties) {}
    void meet() {
        std::unique_lock<std::mutex> lock(mutex_);
        const int generation = generation_;
        if (++arrived_ == parties_) {
            arrived_ = 0;
            ++generation_;
            met_.notify_all();
            return;
        }
        met_.wait(lock, [&] { return generation_ != generation; });
    }

private:
    std::mutex mutex_;
    std::condition_variable met_;
    const int parties_;
    int arrived_ = 0, generation_ = 0;
};

// The readers stay for all trials: a thread's first failure loads the symbols for its
// stack traces, which would cost more than the reads if every trial had new threads.
TEST_P(SharedStorageHandle, AReadDuringACloseGivesItsValuesOrTheInvalidHandleTextAndLaterOnesFail) {
    const SharedAnalysis& a = *analysis_;
    const std::vector<Outcome> alone = readAlone(a);
    const int threads = GetParam(), trials = 8;
    uint64_t handle = 0;
    std::atomic<int> succeeded(0), reading(0);
    std::vector<std::vector<std::string>> faults(threads);
    Rendezvous rendezvous(threads + 1);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            useSmallTeam();
            for (int trial = 0; trial < trials; ++trial) {
                rendezvous.meet();  // the handle of the trial is open
                const Outcome gone{0, "invalid storage handle " + std::to_string(handle)};
                // Reads until the handle has refused twice; a success after a refusal
                // would be a read through a closed handle.
                int refused = 0;
                for (uint32_t round = 0; refused < 2 && faults[t].size() < 5; ++round)
                    for (const std::size_t k : shuffledOrder(a.reads().size(), 7919 * trial + 31 * t + round)) {
                        const Outcome got = readOnce(handle, a.reads()[k]);
                        std::string fault;
                        if (got == gone)
                            ++refused;
                        else if (!(got == alone[k]))
                            fault = got.status == 1 ? "other values" : "failed: " + got.bytes;
                        else if (refused != 0)
                            fault = "read after the handle was refused";
                        else
                            ++succeeded;
                        if (!fault.empty())
                            faults[t].push_back("trial " + std::to_string(trial) + ", read " + std::to_string(k) +
                                                ": " + fault);
                        if (refused == 2 || faults[t].size() == 5)
                            break;
                    }
                --reading;
                rendezvous.meet();  // the trial is over
            }
        });
    std::string log;
    for (int trial = 0; trial < trials; ++trial) {
        CapturedOutput out(STDOUT_FILENO);
        handle = vanteq_array_open_storage(1, a.path().c_str());
        EXPECT_NE(0u, handle) << lastError();
        succeeded = 0;
        reading = threads;
        rendezvous.meet();
        // The close lands at another point of the reads in every trial.
        while (succeeded.load() < 3 + 11 * trial && reading.load() != 0)
            std::this_thread::yield();
        vanteq_array_close_storage(handle);
        rendezvous.meet();
        log += out.finish();
    }
    for (std::thread& t : pool)
        t.join();
    for (int t = 0; t < threads; ++t)
        for (const std::string& f : faults[t])
            ADD_FAILURE() << "thread " << t << ", " << f;
    EXPECT_EQ(std::string::npos, log.find("ERROR")) << log.substr(0, 4000);
    EXPECT_EQ(std::string::npos, log.find("Unable to close database")) << log.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(Threads, SharedStorageHandle, ::testing::Values(2, 4, 8),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

}}} // namespace mivo::test
