// The team decision of the batch conversions when many callers decide at once: teams
// stay between one thread and the caller's count and the head inside the batch, and
// concurrent callers with their default teams get the bits of one thread.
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
                    members.emplace_back([&] {
                        BatchTeam::ThreadTimer timer(decision);
                        std::this_thread::sleep_for(std::chrono::microseconds((n - head) / team / 10000));
                        timer.converted((n - head) / team);
                    });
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

} // namespace
