// The process-wide record behind the team decisions of the batch conversions: how many
// batches run at the moment, what the last team cost beyond its share of the work, and
// from when a team may be tried again after one that lost against a single thread.
#include "calibration-core/transformation/policies/BatchTeam.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace mivo { namespace calibration { namespace Functors {

namespace {

// The head is this fraction of the batch: long enough to time, short enough that the
// team waiting for it loses little.
constexpr std::int64_t kHeadFraction = 512;
// A team must be expected to save a tenth of the work done alone.
constexpr double kExpectedShare = 0.9;
// After a team that lost, one thread until this many times the loss has passed.
constexpr std::int64_t kPayBack = 50;
constexpr std::int64_t kShortestTimedNs = 1000;
constexpr int kLargestTeam = 1 << 16;

std::atomic<int> g_running(0);
// Nanoseconds the last team cost beyond its threads' share of the work: waking the
// threads, waiting for the slowest at the barrier; below zero before the first team.
std::atomic<std::int64_t> g_teamCostNs(-1);
// The lowest cost of a team that beat one thread: a batch that could not pay even for
// that gets no trial (below zero while no team has gained).
std::atomic<std::int64_t> g_lowestGainingCostNs(-1);
// The largest team that has proven itself: doubled by each team that beat one thread,
// back to two after one that lost, so that a trial on a busy machine waits for one
// thread that is not scheduled, not for many.
std::atomic<int> g_provenTeam(2);
// From when a team may be tried where the last cost says it does not pay.
std::atomic<std::int64_t> g_nextTrialNs(0);
constexpr std::int64_t kTrialRunning = INT64_MAX;
std::atomic<bool> g_forceTeams(false);

} // namespace

bool forceTeamsForTests(bool force) { return g_forceTeams.exchange(force); }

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

BatchTeam::~BatchTeam() {
    // A trial that did not get to its end leaves the next one free.
    if (trial_)
        g_nextTrialNs.store(nowNs(), std::memory_order_relaxed);
    g_running.fetch_sub(1, std::memory_order_relaxed);
}

int BatchTeam::teamForRest() {
    const std::int64_t now = nowNs();
    const double rest = static_cast<double>(now - startNs_) * static_cast<double>(n_ - head_) /
                        static_cast<double>(head_);
    const int running = std::max(1, g_running.load(std::memory_order_relaxed));
    const int share = std::min(std::max(1, maxThreads_ / running), g_provenTeam.load(std::memory_order_relaxed));
    team_ = 1;
    const auto pays = [&](std::int64_t cost) {
        return cost >= 0 && rest / share + static_cast<double>(cost) <= kExpectedShare * rest;
    };
    if (g_forceTeams.load(std::memory_order_relaxed) && maxThreads_ > 1) {
        team_ = maxThreads_;
    } else if (share < 2) {
        return team_;
    } else if (const std::int64_t cost = g_teamCostNs.load(std::memory_order_relaxed); pays(cost)) {
        team_ = share;
    } else if (const std::int64_t lowest = g_lowestGainingCostNs.load(std::memory_order_relaxed);
               cost < 0 || lowest < 0 || pays(lowest)) {
        // One trial at a time in the process: concurrent trials on a busy machine
        // would each pay the loss that one of them measures.
        std::int64_t next = g_nextTrialNs.load(std::memory_order_relaxed);
        if (now >= next && g_nextTrialNs.compare_exchange_strong(next, kTrialRunning, std::memory_order_relaxed)) {
            team_ = share;
            trial_ = true;
        }
    }
    if (team_ > 1) {
        busyNs_.store(0, std::memory_order_relaxed);
        elements_.store(0, std::memory_order_relaxed);
        fastestPsPerElement_.store(-1, std::memory_order_relaxed);
        threads_.store(0, std::memory_order_relaxed);
        teamStartNs_ = nowNs();
    }
    return team_;
}

void BatchTeam::threadDone(std::int64_t busyNs, std::int64_t elements) {
    busyNs_.fetch_add(busyNs, std::memory_order_relaxed);
    elements_.fetch_add(elements, std::memory_order_relaxed);
    threads_.fetch_add(1, std::memory_order_relaxed);
    // Below a microsecond the clock's own cost would show as a rate.
    if (busyNs < kShortestTimedNs || elements == 0)
        return;
    const std::int64_t rate = busyNs * 1000 / elements;
    std::int64_t fastest = fastestPsPerElement_.load(std::memory_order_relaxed);
    while ((fastest < 0 || rate < fastest) &&
           !fastestPsPerElement_.compare_exchange_weak(fastest, rate, std::memory_order_relaxed)) {
    }
}

void BatchTeam::teamFinished() {
    const std::int64_t now = nowNs();
    const std::int64_t elapsed = now - teamStartNs_;
    const std::int64_t fastest = fastestPsPerElement_.load(std::memory_order_relaxed);
    const std::int64_t work = fastest >= 0 ? fastest * elements_.load(std::memory_order_relaxed) / 1000
                                           : busyNs_.load(std::memory_order_relaxed);
    const std::int64_t cost = std::max<std::int64_t>(0, elapsed - work / std::max(1, threads_.load()));
    g_teamCostNs.store(cost, std::memory_order_relaxed);
    const std::int64_t loss = elapsed - work;
    if (loss > 0) {
        g_provenTeam.store(2, std::memory_order_relaxed);
        g_nextTrialNs.store(now + kPayBack * loss, std::memory_order_relaxed);
    } else {
        const int team = threads_.load(std::memory_order_relaxed);
        int proven = g_provenTeam.load(std::memory_order_relaxed);
        while (proven < kLargestTeam && 2 * team > proven &&
               !g_provenTeam.compare_exchange_weak(proven, std::min(kLargestTeam, 2 * team), std::memory_order_relaxed)) {
        }
        std::int64_t lowest = g_lowestGainingCostNs.load(std::memory_order_relaxed);
        while ((lowest < 0 || cost < lowest) &&
               !g_lowestGainingCostNs.compare_exchange_weak(lowest, cost, std::memory_order_relaxed)) {
        }
        if (trial_)
            g_nextTrialNs.store(now, std::memory_order_relaxed);
    }
    trial_ = false;
}

}}} // namespace mivo::calibration::Functors
