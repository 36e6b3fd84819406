// The records behind the team decisions of the batch conversions: how many batches run
// in the process at the moment, and what each calling thread has learnt of its teams.
#include "calibration-core/transformation/policies/BatchTeam.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace mivo { namespace calibration { namespace Functors {

namespace {

// The head: this fraction of the batch, and no less than kShortestHead elements (one
// block of the vector kernels), so that its time is the work's and not the call's.
constexpr std::int64_t kHeadFraction = 512;
constexpr std::int64_t kShortestHead = 256;
// A team must be expected to save a tenth of the work done alone.
constexpr double kExpectedShare = 0.9;
// After a team that lost, teams of that kind only as trials, once batches have taken
// this many times the loss. The first loss after a gain waits less: a single team
// can meet a thread the system had just moved, while losses in a row are the state of
// the machine.
constexpr std::int64_t kPayBack = 50;
constexpr std::int64_t kFirstPayBack = 5;
// A team that follows the caller's last team within this time finds its threads still
// spinning; later ones may find them asleep.
constexpr std::int64_t kWarmNs = 1000000;
// What a team is expected to cost before one of its size was measured.
constexpr std::int64_t kFirstGuessNs = 5000;
// Consecutive gains of a team before it may grow.
constexpr int kGainsBeforeGrowing = 16;
// Batches of a caller over which it counts the most batches running at once.
constexpr int kRunningWindow = 256;
// Team sizes are powers of two up to the largest, which may be any size: levels of at
// most this many.
constexpr int kLevels = 32;

enum Readiness { Warm = 0, Cold = 1 };

std::atomic<int> g_running(0);
std::atomic<bool> g_forceTeams(false);
// Time all batches of the process have taken so far, and per readiness from which of
// that time a team whose cost is not known to pay may be tried. Counted in batch time
// rather than on the clock, so that the loss stays a fiftieth of the batches' time
// also for a caller that does other work between them. Kept for the process, not per
// caller: that the machine's cores are taken shows in every caller's teams, and callers
// trying at once would each pay the loss one of them measures. While a trial runs, no
// other starts.
std::atomic<std::int64_t> g_batchNs(0);
std::atomic<std::int64_t> g_nextTrialNs[2] = {{0}, {0}};
// Teams of the process that lost in a row.
std::atomic<int> g_losses(0);
constexpr std::int64_t kTrialRunning = INT64_MAX;
std::atomic<TeamClockForTests> g_clock(nullptr);

int levelOf(int size) {
    int level = 0;
    while (level + 1 < kLevels && (2 << level) <= size)
        ++level;
    return level;
}

// What one calling thread has learnt of its teams; plain data, so that a thread that
// never batches pays nothing for it.
struct CallerRecord {
    // Threads of the caller's pool as its last team left them: OpenMP keeps as many as
    // the last team had. The team that follows a change of the pool often waits for a
    // thread that the system has not yet put on a core; teams are judged from the one
    // after it.
    int pool;
    int teamsOnPool;
    // The most batches seen running at once in this window of the caller's batches and
    // in the last: callers take turns in and out of their batches, and a share taken
    // from the moment's count would change the pool with every turn.
    int windowBatches;
    int mostRunning;
    int mostRunningBefore;
    // The team size the caller uses (below two: none). It starts at two, so that the
    // first teams on a machine without free cores wait for one thread only, grows after
    // a series of gains to the batch's share, or doubles where the share lost, but not
    // to a size that lost until that loss's pay-back has passed, drops back to two when
    // a team of ready threads lost, and to the share while other batches run.
    int size;
    int gains;
    std::int64_t lastTeamEndNs;
    // Cost beyond its share of the work of the last team of each readiness at the
    // current size (below zero: none yet).
    std::int64_t costNs[2];
    // Per size level, from which of the process's batch time a team may grow to it again.
    std::int64_t growthAllowedNs[kLevels];
};

thread_local CallerRecord t_caller = {0, 0, 0, 0, 0, 0, 0, 0, {-1, -1}, {}};

void resize(CallerRecord& caller, int size) {
    caller.size = size;
    caller.gains = 0;
    caller.costNs[Warm] = caller.costNs[Cold] = -1;
}

// The largest team a caller takes: a team with a thread on every core waits for a time
// slice whenever anything else on the machine runs.
int largestTeam(int maxThreads) {
    static const int cores = omp_get_num_procs();
    return std::min(maxThreads, cores > 2 ? cores - 1 : cores);
}

} // namespace

bool forceTeamsForTests(bool force) { return g_forceTeams.exchange(force); }

TeamClockForTests setTeamClockForTests(TeamClockForTests clock) {
    g_batchNs.store(0);
    g_losses.store(0);
    for (std::atomic<std::int64_t>& next : g_nextTrialNs)
        next.store(0);
    return g_clock.exchange(clock);
}

std::int64_t BatchTeam::nowNs() {
    if (const TeamClockForTests clock = g_clock.load(std::memory_order_relaxed))
        return clock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

BatchTeam::BatchTeam(std::int64_t n, int maxThreads)
    : n_(n),
      head_(maxThreads < 2                               ? n
            : g_forceTeams.load(std::memory_order_relaxed) ? std::min(n, std::max<std::int64_t>(1, n / kHeadFraction))
                                                           : std::min(n, std::max(kShortestHead, n / kHeadFraction))),
      maxThreads_(maxThreads),
      startNs_(maxThreads > 1 ? nowNs() : 0) {
    g_running.fetch_add(1, std::memory_order_relaxed);
}

BatchTeam::~BatchTeam() {
    // One thread alone never decides, and its batches need no clock.
    if (maxThreads_ > 1) {
        const std::int64_t batchNs = g_batchNs.fetch_add(nowNs() - startNs_, std::memory_order_relaxed);
        // A trial that did not get to its end leaves the next one free.
        if (trial_)
            g_nextTrialNs[readiness_].store(batchNs, std::memory_order_relaxed);
    }
    g_running.fetch_sub(1, std::memory_order_relaxed);
}

int BatchTeam::teamForRest() {
    team_ = 1;
    judged_ = false;
    if (g_forceTeams.load(std::memory_order_relaxed) && maxThreads_ > 1) {
        team_ = maxThreads_;
        return team_;
    }
    CallerRecord& caller = t_caller;
    const std::int64_t now = nowNs();
    const std::int64_t half = head_ / 2;
    const double headNs = std::min(static_cast<double>(halfNs_ - startNs_) * head_ / std::max<std::int64_t>(1, half),
                                   static_cast<double>(now - halfNs_) * head_ / (head_ - half));
    restNs_ = headNs * static_cast<double>(n_ - head_) / static_cast<double>(head_);
    if (++caller.windowBatches > kRunningWindow) {
        caller.windowBatches = 0;
        caller.mostRunningBefore = caller.mostRunning;
        caller.mostRunning = 0;
    }
    caller.mostRunning = std::max(caller.mostRunning, g_running.load(std::memory_order_relaxed));
    const int running = std::max(caller.mostRunning, caller.mostRunningBefore);
    const int share = std::max(1, maxThreads_ / std::max(1, running));
    share_ = std::min(share, largestTeam(maxThreads_));
    // Fewer threads while other batches run; from two again once they have ended.
    if (caller.size > share_)
        resize(caller, share_);
    if (caller.size < 2) {
        if (share_ < 2)
            return team_;
        resize(caller, 2);
    }
    // A team of another size than the pool makes or ends threads, and the next team
    // waits for them: costs paid once per change, and no measure of the teams after.
    const bool settled = caller.size == caller.pool && caller.teamsOnPool > 0;
    readiness_ = settled && now - caller.lastTeamEndNs < kWarmNs ? Warm : Cold;
    const std::int64_t known = caller.costNs[readiness_];
    const auto pays = [&](std::int64_t cost) {
        return restNs_ / caller.size + static_cast<double>(cost) <= kExpectedShare * restNs_;
    };
    if (known >= 0 && pays(known)) {
        team_ = caller.size;
    } else if (known >= 0 || pays(kFirstGuessNs)) {
        // A trial: of a cost not measured yet, or of one that did not pay.
        std::atomic<std::int64_t>& next = g_nextTrialNs[readiness_];
        std::int64_t from = next.load(std::memory_order_relaxed);
        if (g_batchNs.load(std::memory_order_relaxed) >= from &&
            next.compare_exchange_strong(from, kTrialRunning, std::memory_order_relaxed)) {
            team_ = caller.size;
            trial_ = true;
        }
    }
    if (team_ > 1) {
        judged_ = settled;
        teamStartNs_ = nowNs();
    }
    return team_;
}

void BatchTeam::teamFinished() {
    CallerRecord& caller = t_caller;
    const std::int64_t now = nowNs();
    caller.teamsOnPool = team_ == caller.pool ? caller.teamsOnPool + 1 : 0;
    caller.pool = team_;
    caller.lastTeamEndNs = now;
    const bool trial = trial_;
    trial_ = false;
    const std::int64_t batchNs = g_batchNs.load(std::memory_order_relaxed);
    if (!judged_) {
        if (trial)
            g_nextTrialNs[readiness_].store(batchNs, std::memory_order_relaxed);
        return;
    }
    const double elapsed = static_cast<double>(now - teamStartNs_);
    caller.costNs[readiness_] = static_cast<std::int64_t>(std::max(0.0, elapsed - restNs_ / team_));
    const std::int64_t loss = static_cast<std::int64_t>(elapsed - restNs_);
    if (loss > 0) {
        const std::int64_t payBack =
            (g_losses.fetch_add(1, std::memory_order_relaxed) == 0 ? kFirstPayBack : kPayBack) * loss;
        // A loss longer than threads take to wake is a team that waited for a core:
        // teams of either readiness would wait for one too.
        for (int r = Warm; r <= Cold; ++r)
            if (r == readiness_ || loss >= kWarmNs)
                g_nextTrialNs[r].store(batchNs + payBack, std::memory_order_relaxed);
        caller.gains = 0;
        // Ready threads that still lose are threads the system did not run: teams of
        // this size and above wait for the pay-back, and the team starts again from two.
        if (readiness_ == Warm && team_ > 2) {
            for (int level = levelOf(team_); level < kLevels; ++level)
                caller.growthAllowedNs[level] = std::max(caller.growthAllowedNs[level], batchNs + payBack);
            resize(caller, 2);
        }
    } else {
        g_losses.store(0, std::memory_order_relaxed);
        // Threads that spin cost no more than threads that must be woken.
        if (readiness_ == Cold && caller.costNs[Warm] > caller.costNs[Cold])
            caller.costNs[Warm] = caller.costNs[Cold];
        if (trial)
            g_nextTrialNs[readiness_].store(batchNs, std::memory_order_relaxed);
        if (++caller.gains < kGainsBeforeGrowing)
            return;
        caller.gains = 0;
        // Straight to the share, each change of the pool costing what it does; by
        // doubling where the share lost.
        for (const int larger : {share_, std::min(share_, 2 * caller.size)})
            if (larger > caller.size && batchNs >= caller.growthAllowedNs[levelOf(larger)]) {
                resize(caller, larger);
                break;
            }
    }
}

}}} // namespace mivo::calibration::Functors
