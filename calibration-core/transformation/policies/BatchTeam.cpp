// The process-wide record behind the team decisions of the batch conversions: how many
// batches run at the moment, what the last team cost beyond its share of the work, and
// from when a team may be tried again after one that lost against a single thread.
#include "calibration-core/transformation/policies/BatchTeam.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace mivo { namespace calibration { namespace Functors {

namespace {

// The head is this fraction of the batch: long enough to time, short enough that the
// team waiting for it loses little.
constexpr std::int64_t kHeadFraction = 512;
// A team must be expected to save a tenth of the work done alone.
constexpr double kExpectedShare = 0.9;
// After a team that lost, one thread until this many times the loss has passed.
constexpr std::int64_t kPayBack = 10;

std::atomic<int> g_running(0);
// Nanoseconds a team cost beyond its threads' share of the work: waking the threads,
// waiting for the slowest at the barrier; below zero before the first team.
std::atomic<std::int64_t> g_teamCostNs(-1);
// The lowest such cost seen: a batch that cannot pay even for that gets no trial.
std::atomic<std::int64_t> g_lowestTeamCostNs(-1);
std::atomic<std::int64_t> g_nextTrialNs(0);

} // namespace

std::int64_t BatchTeam::nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

BatchTeam::BatchTeam(std::int64_t n, int maxThreads)
    : n_(n), head_(maxThreads > 1 ? std::min(n, std::max<std::int64_t>(1, n / kHeadFraction)) : n),
      maxThreads_(maxThreads),
      startNs_(nowNs()) {
    g_running.fetch_add(1, std::memory_order_relaxed);
}

BatchTeam::~BatchTeam() { g_running.fetch_sub(1, std::memory_order_relaxed); }

int BatchTeam::teamForRest() {
    const std::int64_t now = nowNs();
    const double rest = static_cast<double>(now - startNs_) * static_cast<double>(n_ - head_) /
                        static_cast<double>(head_);
    const int running = std::max(1, g_running.load(std::memory_order_relaxed));
    const int share = std::max(1, maxThreads_ / running);
    team_ = 1;
    if (share < 2)
        return team_;
    const auto pays = [&](std::int64_t cost) {
        return cost >= 0 && rest / share + static_cast<double>(cost) <= kExpectedShare * rest;
    };
    const std::int64_t cost = g_teamCostNs.load(std::memory_order_relaxed);
    const bool first = cost < 0;
    const bool trial =
        now >= g_nextTrialNs.load(std::memory_order_relaxed) && pays(g_lowestTeamCostNs.load(std::memory_order_relaxed));
    if (first || pays(cost) || trial) {
        team_ = share;
        busyNs_.store(0, std::memory_order_relaxed);
        teamStartNs_ = nowNs();
    }
    return team_;
}

void BatchTeam::teamFinished() {
    const std::int64_t now = nowNs();
    const std::int64_t elapsed = now - teamStartNs_;
    const std::int64_t busy = busyNs_.load(std::memory_order_relaxed);
    const std::int64_t cost = std::max<std::int64_t>(0, elapsed - busy / team_);
    g_teamCostNs.store(cost, std::memory_order_relaxed);
    std::int64_t lowest = g_lowestTeamCostNs.load(std::memory_order_relaxed);
    while ((lowest < 0 || cost < lowest) &&
           !g_lowestTeamCostNs.compare_exchange_weak(lowest, cost, std::memory_order_relaxed)) {
    }
    const std::int64_t loss = elapsed - busy;
    if (loss > 0)
        g_nextTrialNs.store(now + kPayBack * loss, std::memory_order_relaxed);
}

}}} // namespace mivo::calibration::Functors
