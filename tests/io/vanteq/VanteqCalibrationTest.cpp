// The spectrum lookups of the calibration sources: the zero-based spectrum index that
// the re-calibration file is asked for, whatever id a cache holds.
#include "io/vanteq/VanteqImpl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace mivo { namespace io { namespace {

TEST(VanteqCalibration, ZeroBasedSpectrumIndexWrapsInsteadOfOverflowing) {
    const struct {
        int64_t id;
        uint64_t index;
    } cases[] = {
        {1, 0},
        {42, 41},
        {0, std::numeric_limits<uint64_t>::max()},
        {-1, std::numeric_limits<uint64_t>::max() - 1},
        {std::numeric_limits<int64_t>::max(), uint64_t(std::numeric_limits<int64_t>::max()) - 1},
        // A tampered cache: one below the smallest signed value is no signed value.
        {std::numeric_limits<int64_t>::min(), uint64_t(std::numeric_limits<int64_t>::max())},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.index, zeroBasedSpectrumIndex(c.id)) << c.id;
}

}}} // namespace mivo::io::(anonymous)
