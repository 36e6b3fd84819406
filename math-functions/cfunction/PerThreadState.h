// Per-thread search hints of the function objects: each evaluating thread keeps the
// last position it found per object, so shared objects are evaluated without locks.
// A hint only steers where a search starts; losing it never changes a result.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace mivo { namespace math {

// Identity of one object for its per-thread hints. Ids are never reused: a new object
// (also a copy, or the target of an assignment) never meets a hint left by another, and
// threads that outlive an object keep at most a harmless slot that the next owner resets.
class PerThreadStateId {
public:
    PerThreadStateId() noexcept : m_id(next()) {}
    PerThreadStateId(const PerThreadStateId&) noexcept : m_id(next()) {}
    PerThreadStateId& operator=(const PerThreadStateId&) noexcept {
        m_id = next();
        return *this;
    }
    std::uint64_t value() const noexcept { return m_id; }

private:
    static std::uint64_t next() noexcept {
        static std::atomic<std::uint64_t> counter{1};
        return counter.fetch_add(1, std::memory_order_relaxed);
    }
    std::uint64_t m_id;
};

// A small direct-mapped table per thread and per Tag; the slot of an object is chosen by
// its id. When another object owns the slot it is taken over and `fresh` is set, and the
// caller starts the state again. No allocation, no lock.
template <class Tag, class T, std::size_t N = 64>
T& perThreadSlot(const PerThreadStateId& id, bool& fresh) {
    struct Slot {
        std::uint64_t owner = 0;
        T value{};
    };
    thread_local Slot slots[N];
    Slot& slot = slots[id.value() % N];
    fresh = slot.owner != id.value();
    slot.owner = id.value();
    return slot.value;
}

}} // namespace mivo::math
