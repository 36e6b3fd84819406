// How many threads a batch conversion of the transformators takes, decided in one
// place for all their batch loops. The thread count of the caller is the upper bound;
// a batch takes a team only where its measured work pays for the team's measured cost.
#pragma once

#include <omp.h>

#include <cstdint>

namespace mivo { namespace calibration { namespace Functors {

// The team decision of one batch of n elements; while it lives the batch counts as
// running in the process. The calling thread converts the head (the first elements)
// alone, and the time it takes gives the work of the rest done alone. The rest gets a
// team when that work spread over the team, plus what the calling thread's last team
// of the same size and readiness cost beyond its share, is clearly below the work done
// alone.
//
// The record is kept per calling thread, because each thread that opens a parallel
// region has its own pool of OpenMP threads, and what a team costs depends on that
// pool: a team of the pool's size whose threads still spin from the last team costs a
// few microseconds; waking threads that have gone to sleep costs tens; making or
// ending threads for a team of another size costs up to milliseconds, so the size
// changes seldom. A team that lost against one thread is followed by teams of that
// kind only as trials, one at a time in the process, each once the process's batches
// have taken fifty times the last loss (five times after a first loss), so that a
// machine whose cores are all taken costs its batches a fiftieth at most.
class BatchTeam {
public:
    BatchTeam(std::int64_t n, int maxThreads);
    ~BatchTeam();
    BatchTeam(const BatchTeam&) = delete;
    BatchTeam& operator=(const BatchTeam&) = delete;

    std::int64_t headCount() const { return head_; }
    // Between the two halves of the head. The faster half times the head: the system
    // may take the calling thread off its core for one of them, and a head timed with
    // that pause would promise a team far more work than the rest holds.
    void headHalfDone() { halfNs_ = nowNs(); }
    // After the head: the team size for the rest (1: no team).
    int teamForRest();
    // After the team's loop over the rest: what it cost, for the next decisions.
    void teamFinished();

private:
    static std::int64_t nowNs();

    std::int64_t n_;
    std::int64_t head_;
    int maxThreads_;
    int team_ = 1;
    // The threads this batch may take: the caller's count divided among the batches
    // running, and one core left to the rest of the machine.
    int share_ = 1;
    // Whether the team's cost counts for the next decisions (not when it changed the
    // size of the pool).
    bool judged_ = false;
    // Whether the team is the process's one trial of its readiness.
    bool trial_ = false;
    int readiness_ = 0;
    std::int64_t startNs_;
    std::int64_t halfNs_ = 0;
    std::int64_t teamStartNs_ = 0;
    double restNs_ = 0;
};

// Tests only: while set, every batch that may take a team takes the caller's whole
// count after a head of n/512 elements (at least one), so that the parallel loops and
// their failure rules are exercised at every size whatever the measurements say.
// Returns the previous setting.
bool forceTeamsForTests(bool force);

// Tests only: the clock of the decisions in nanoseconds (null: the steady clock). Also
// forgets the process's trial times, so that each test starts afresh. Returns the
// previous clock.
typedef std::int64_t (*TeamClockForTests)();
TeamClockForTests setTeamClockForTests(TeamClockForTests clock);

// Runs serial(begin, end) over the head (in two halves), then the rest either through serial as well
// or through region(begin, end, team) with the team the decision gives. Values do not
// depend on the team: every element is converted alone.
template <class Serial, class Region>
void runWithTeam(std::int64_t n, const Serial& serial, const Region& region) {
    BatchTeam decision(n, omp_get_max_threads());
    const std::int64_t head = decision.headCount();
    if (head == n) {
        serial(0, n);
        return;
    }
    serial(0, head / 2);
    decision.headHalfDone();
    serial(head / 2, head);
    const int team = decision.teamForRest();
    if (team < 2) {
        serial(head, n);
        return;
    }
    region(head, n, team);
    decision.teamFinished();
}

}}} // namespace mivo::calibration::Functors
