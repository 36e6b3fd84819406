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
// among the batches running at the moment, never below one), plus what the last
// team in the process cost beyond its share of the work, is clearly below the work
// done alone. A team that lost against one thread is tried again only after ten
// times its loss has passed, so that a busy machine costs a tenth at most; a team
// that gained keeps teams coming.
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

    // Held by each thread of the team over its part of the loop (not the barrier):
    // the sum over the threads is the rest's work as measured, not as predicted.
    class ThreadTimer {
    public:
        explicit ThreadTimer(BatchTeam& decision) : decision_(decision), startNs_(nowNs()) {}
        ~ThreadTimer() { decision_.busyNs_.fetch_add(nowNs() - startNs_, std::memory_order_relaxed); }
        ThreadTimer(const ThreadTimer&) = delete;
        ThreadTimer& operator=(const ThreadTimer&) = delete;

    private:
        BatchTeam& decision_;
        std::int64_t startNs_;
    };

private:
    static std::int64_t nowNs();

    std::int64_t n_;
    std::int64_t head_;
    int maxThreads_;
    int team_ = 1;
    std::int64_t startNs_;
    std::int64_t teamStartNs_ = 0;
    std::atomic<std::int64_t> busyNs_{0};
};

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
