// The team decision of the batch conversions: when many callers decide at once, teams
// stay between one thread and the caller's count and the head inside the batch, and
// concurrent callers with their default teams get the bits of one thread; on simulated
// machines, teams are taken where they pay and cost little where they do not.
#include "tests/support/TemplateTestTransformator.h"

#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "calibration-core/constants/tof/CalibrationConstantsPhysicalTOF.h"
#include "calibration-core/transformation/policies/BatchTeam.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <omp.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace mivo;
using namespace mivo::calibration;
using Functors::BatchTeam;

// Plain threads play the team, so that every decision runs where ThreadSanitizer sees it.
TEST(BatchTeamTest, DecisionsOfManyCallersAtOnceStayBetweenOneThreadAndTheCallersCount) {
    const std::int64_t sizes[] = {8, 100, 513, 20000, 1000000};
    const int counts[] = {1, 2, 3, 8};
    std::atomic<int> bad(0);
    std::vector<std::thread> callers;
    for (int c = 0; c < 8; ++c)
        callers.emplace_back([&, c] {
            for (int round = 0; round < 200; ++round) {
                const std::int64_t n = sizes[(round + c) % 5];
                const int maxThreads = counts[(round / 5 + c) % 4];
                BatchTeam decision(n, maxThreads);
                const std::int64_t head = decision.headCount();
                if (head < 1 || head > n || (maxThreads == 1 && head != n))
                    bad.fetch_add(1);
                if (head == n)
                    continue;
                std::this_thread::sleep_for(std::chrono::microseconds(n / 100000));
                const int team = decision.teamForRest();
                if (team < 1 || team > maxThreads)
                    bad.fetch_add(1);
                if (team < 2)
                    continue;
                std::vector<std::thread> members;
                for (int t = 0; t < team; ++t)
                    members.emplace_back(
                        [&] { std::this_thread::sleep_for(std::chrono::microseconds((n - head) / team / 10000)); });
                for (std::thread& m : members)
                    m.join();
                decision.teamFinished();
            }
        });
    for (std::thread& c : callers)
        c.join();
    EXPECT_EQ(0, bad.load());
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(BatchTeamTest, ConcurrentCallersWithTheirDefaultTeamsGetTheBitsOfOneThread) {
    const auto costly = boost::make_shared<test::CostlyTestTransformator>(
        boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(-3.5, 1.7),
        boost::make_shared<Constants::CalibrationConstantsPhysicalTOF>(12.25, 0.37));
    std::vector<double> dindices(5003);
    for (std::size_t i = 0; i < dindices.size(); ++i)
        dindices[i] = -7.3 + 0.913 * static_cast<double>(i);
    std::vector<double> expectedRange, expectedInPlace = dindices;
    std::thread([&] {
        omp_set_num_threads(1);
        costly->IndexRangeToMasses(-100, 5000, expectedRange);
        costly->DIndicesToMasses(expectedInPlace);
    }).join();

    std::atomic<int> mismatches(0);
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c)
        callers.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                std::vector<double> range, values = dindices;
                costly->IndexRangeToMasses(-100, 5000, range);
                costly->DIndicesToMasses(values);
                if (!sameBits(range, expectedRange) || !sameBits(values, expectedInPlace))
                    mismatches.fetch_add(1);
            }
        });
    for (std::thread& c : callers)
        c.join();
    EXPECT_EQ(0, mismatches.load());
}

// The decisions on a simulated machine: the clock is the test's, the head and the rest
// advance it by what their elements take alone, and a team by its share of the rest
// plus what the machine makes it cost.
std::atomic<std::int64_t> g_simulatedNs(0);
std::int64_t simulatedClock() { return g_simulatedNs.load(); }

struct SimulatedMachine {
    const char* name;
    std::int64_t elements;  // per batch
    std::int64_t gapNs;     // the caller's own work between batches
    std::int64_t readyTeamNs;    // what a team costs whose threads still spin from the last
    std::int64_t asleepTeamNs;   // and one that wakes them, or makes or ends threads
    int batches;
    int pausedHeadEvery;  // every so many batches the system pauses the caller in its head (0: never)
    double fewestTeams, mostTeams;  // share of the batches that took a team
    double slowest;                 // batch time over the same batches alone (pauses included)
};

struct Simulated {
    double teams;
    double slowdown;
    int largestTeam;
};

constexpr double kNsPerElement = 10;

Simulated simulate(const SimulatedMachine& m, int maxThreads) {
    Simulated result{0, 0, 0};
    std::thread([&] {
        omp_set_num_threads(maxThreads);
        g_simulatedNs.store(1000000000);
        const Functors::TeamClockForTests previous = Functors::setTeamClockForTests(&simulatedClock);
        std::int64_t lastTeamEnd = -1000000000, batchNs = 0, pausedNs = 0;
        int lastTeam = 0, teams = 0;
        for (int b = 0; b < m.batches; ++b) {
            g_simulatedNs += m.gapNs;
            const std::int64_t start = g_simulatedNs.load();
            const auto alone = [&](std::int64_t begin, std::int64_t end) {
                g_simulatedNs += static_cast<std::int64_t>(kNsPerElement * (end - begin));
                if (begin == 0 && m.pausedHeadEvery > 0 && b % m.pausedHeadEvery == 0) {
                    g_simulatedNs += 8000000;
                    pausedNs += 8000000;
                }
            };
            const auto team = [&](std::int64_t begin, std::int64_t end, int size) {
                const bool ready = size == lastTeam && g_simulatedNs.load() - lastTeamEnd < 1000000;
                g_simulatedNs += static_cast<std::int64_t>(kNsPerElement * (end - begin) / size) +
                                 (ready ? m.readyTeamNs : m.asleepTeamNs);
                lastTeamEnd = g_simulatedNs.load();
                lastTeam = size;
                result.largestTeam = std::max(result.largestTeam, size);
                ++teams;
            };
            Functors::runWithTeam(m.elements, alone, team);
            batchNs += g_simulatedNs.load() - start;
        }
        Functors::setTeamClockForTests(previous);
        result.teams = static_cast<double>(teams) / m.batches;
        result.slowdown = static_cast<double>(batchNs) / (kNsPerElement * m.elements * m.batches + pausedNs);
    }).join();
    return result;
}

TEST(BatchTeamTest, TeamsPayWhereTheMachineLetsThemAndCostLittleWhereItDoesNot) {
    const SimulatedMachine machines[] = {
        // name, elements, gap, ready, asleep, batches, paused head, fewest, most teams, slowest
        {"idle machine, batches one after the other", 10000, 2000, 3000, 100000, 2000, 0, 0.99, 1, 0.6},
        {"every core taken: each team waits for a time slice", 10000, 2000, 8000000, 8000000, 20000, 0, 0, 0.01, 1.1},
        {"every core taken, and the caller paused in some heads", 10000, 2000, 8000000, 8000000, 20000, 50, 0, 0.01,
         1.1},
        {"threads asleep between sparse batches cost more than a team gains", 10000, 5000000, 3000, 150000, 2000, 0,
         0, 0.05, 1.1},
        {"sparse batches large enough to pay for waking the threads", 1000000, 5000000, 3000, 150000, 200, 0, 0.99,
         1, 0.6},
        {"batches too small for any team", 300, 1000, 3000, 100000, 2000, 0, 0, 0, 1.0},
        {"batches no longer than their head", 100, 1000, 3000, 100000, 2000, 0, 0, 0, 1.0},
    };
    for (const SimulatedMachine& m : machines) {
        SCOPED_TRACE(m.name);
        const Simulated s = simulate(m, 2);
        EXPECT_GE(s.teams, m.fewestTeams);
        EXPECT_LE(s.teams, m.mostTeams);
        EXPECT_LE(s.slowdown, m.slowest);
        EXPECT_LE(s.largestTeam, 2);
    }
}

TEST(BatchTeamTest, TeamsStartAtTwoAndGrowWhileTheyGain) {
    if (omp_get_num_procs() < 5)
        GTEST_SKIP() << "a team of four needs a fifth core to stay clear of";
    const SimulatedMachine idle = {"idle", 10000, 2000, 3000, 100000, 200, 0, 0.99, 1, 0.6};
    // Two callers after one another: each thread's pool starts anew.
    for (int caller = 0; caller < 2; ++caller)
        EXPECT_EQ(4, simulate(idle, 4).largestTeam);
    const SimulatedMachine first = {"first batches", 10000, 2000, 3000, 100000, 5, 0, 1, 1, 1};
    EXPECT_EQ(2, simulate(first, 4).largestTeam);
}

TEST(BatchTeamTest, AMachineThatFreesItsCoresGetsItsTeamsBack) {
    // Busy for the first half, idle for the second: the trials find the change.
    std::thread([] {
        omp_set_num_threads(4);
        g_simulatedNs.store(1000000000);
        const Functors::TeamClockForTests previous = Functors::setTeamClockForTests(&simulatedClock);
        int teamsWhileBusy = 0, teamsOnceIdle = 0;
        for (int b = 0; b < 20000; ++b) {
            const bool busy = b < 10000;
            const auto alone = [](std::int64_t begin, std::int64_t end) {
                g_simulatedNs += static_cast<std::int64_t>(kNsPerElement * (end - begin));
            };
            const auto team = [&](std::int64_t begin, std::int64_t end, int size) {
                g_simulatedNs += static_cast<std::int64_t>(kNsPerElement * (end - begin) / size) +
                                 (busy ? 8000000 : 3000);
                ++(busy ? teamsWhileBusy : teamsOnceIdle);
            };
            Functors::runWithTeam(10000, alone, team);
        }
        Functors::setTeamClockForTests(previous);
        EXPECT_LE(teamsWhileBusy, 100);
        EXPECT_GE(teamsOnceIdle, 5000);
    }).join();
}

} // namespace
