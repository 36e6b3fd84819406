// How many threads a batch conversion of the transformators takes, decided in one
// place for all their batch loops. The thread count of the caller is the upper bound;
// a batch takes a team only where its measured work pays for the team's measured cost.
#pragma once

#include <omp.h>

#include <atomic>
#include <cstdint>

namespace mivo { namespace calibration { namespace Functors {

// The team decision of one batch of n elements; while it lives the batch counts as
// running in the process. The calling thread converts the head (the first elements)
// alone and the time it takes gives the work of the rest. The rest gets a team when
// that work, spread over the batch's share of the threads (the caller's count divided
// among the batches running at the moment, never below one, and no more than twice
// the last team that beat one thread), plus what the last team in the process cost
// beyond its share of the work, is clearly below the work done alone. Where that cost
// says no, one batch at a time may try a team again once fifty times the loss of the
// last losing team has passed, so that a machine whose cores are all taken costs a
// fiftieth at most; a trial that gains brings the teams back.
class BatchTeam {
public:
    BatchTeam(std::int64_t n, int maxThreads);
    ~BatchTeam();
    BatchTeam(const BatchTeam&) = delete;
    BatchTeam& operator=(const BatchTeam&) = delete;

    std::int64_t headCount() const { return head_; }
    // After the head: the team size for the rest (1: no team).
    int teamForRest();
    // After the team's loop over the rest: what it cost, for the next decisions.
    void teamFinished();

    // Held by each thread of the team over its part of the loop (not the barrier),
    // told the elements it converted. The fastest thread's time per element gives the
    // rest's work as measured: a thread that the system took off its core for a while
    // shows a slower rate, not more work.
    class ThreadTimer {
    public:
        explicit ThreadTimer(BatchTeam& decision) : decision_(decision), startNs_(nowNs()) {}
        ~ThreadTimer() { decision_.threadDone(nowNs() - startNs_, elements_); }
        ThreadTimer(const ThreadTimer&) = delete;
        ThreadTimer& operator=(const ThreadTimer&) = delete;
        void converted(std::int64_t elements) { elements_ += elements; }

    private:
        BatchTeam& decision_;
        std::int64_t startNs_;
        std::int64_t elements_ = 0;
    };

private:
    static std::int64_t nowNs();
    void threadDone(std::int64_t busyNs, std::int64_t elements);

    std::int64_t n_;
    std::int64_t head_;
    int maxThreads_;
    int team_ = 1;
    bool trial_ = false;
    std::int64_t startNs_;
    std::int64_t teamStartNs_ = 0;
    std::atomic<std::int64_t> busyNs_{0};
    std::atomic<std::int64_t> elements_{0};
    std::atomic<std::int64_t> fastestPsPerElement_{-1};
    std::atomic<int> threads_{0};  // the team may be smaller than asked for
};

// Tests only: while set, every batch that may take a team takes the caller's whole
// count, so that the parallel loops and their failure rules are exercised whatever the
// measurements say. Returns the previous setting.
bool forceTeamsForTests(bool force);

// Runs serial(begin, end) over the head, then the rest either through serial as well
// or through region(begin, end, team, decision) with the team the decision gives, each
// of whose threads holds a BatchTeam::ThreadTimer. Values do not depend on the team:
// every element is converted alone.
template <class Serial, class Region>
void runWithTeam(std::int64_t n, const Serial& serial, const Region& region) {
    BatchTeam decision(n, omp_get_max_threads());
    const std::int64_t head = decision.headCount();
    serial(0, head);
    if (head == n)
        return;
    const int team = decision.teamForRest();
    if (team < 2) {
        serial(head, n);
        return;
    }
    region(head, n, team, decision);
    decision.teamFinished();
}

}}} // namespace mivo::calibration::Functors
