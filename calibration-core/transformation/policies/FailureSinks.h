// What a conversion formula does with an element it cannot convert. The scalar
// conversions raise the formula's own error on the spot; the batch kernels only
// mark the element and let the arithmetic run on (into a NaN or an infinity),
// so that their vector loops need no branch out, and re-run a marked piece
// through the scalar conversions for its exact error.
#pragma once

#include <cstdint>

namespace mivo { namespace calibration { namespace Transformation {

// The error of an element: a [[noreturn]] function that throws it.
typedef void (*RaiseFailure)();

// The scalar conversions' sink.
struct ThrowFailures {
    void operator()(bool fails, RaiseFailure raise) const {
        if (fails)
            raise();
    }
};

// The kernels' sink: ORs every verdict into one word per kernel call. The word
// is as wide as a double, so that a vector loop ORs its comparisons' lanes as
// they come instead of narrowing them first.
struct MarkFailures {
    std::uint64_t& failed;
    void operator()(bool fails, RaiseFailure) const { failed |= static_cast<std::uint64_t>(fails); }
};

}}} // namespace mivo::calibration::Transformation
