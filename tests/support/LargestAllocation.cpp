// The allocation hook behind largestAllocation; installed once per test binary when this file is
// linked in, which any test that reads largestAllocation does.
#include "tests/support/LargestAllocation.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its interface header is not installed with gcc here).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace mivo { namespace test {

std::atomic<size_t> largestAllocation{0};

namespace {
#if defined(__SANITIZE_ADDRESS__)
void onMalloc(const volatile void*, size_t size) {
    size_t seen = largestAllocation.load();
    while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
    }
}
void onFree(const volatile void*) {}
const bool hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
#endif
} // namespace

}} // namespace mivo::test
