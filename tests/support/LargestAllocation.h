// The largest single allocation, watched through the sanitizer's allocation hooks in the
// test configuration, so that the damaged-file tests can bound what a parse allocates.
#pragma once

#include <atomic>
#include <cstddef>

namespace mivo { namespace test {

// The largest allocation since it was last set to 0; only moves where __SANITIZE_ADDRESS__ is defined,
// so the bounds on it are checked under that condition.
extern std::atomic<size_t> largestAllocation;

}} // namespace mivo::test
