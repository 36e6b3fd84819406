// The vector side of the batch conversions: element loops compiled for AVX-512,
// AVX2 and the x86-64 baseline, the one chosen for the processor at run time,
// and the block rule that keeps their results and failures those of the scalar
// conversions. A loop calls a functor's sink form (FailureSinks.h), which runs
// the scalar formula without a branch out and marks failing elements; a block
// with a marked element is converted again element by element through the
// scalar form, so that its error, and what is written before it, are the
// scalar path's. Square root and division are exact in the vector units and
// calibration-core is compiled with -ffp-contract=off, so values do not depend
// on the target.
#pragma once

#include "calibration-core/transformation/policies/FailureSinks.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace mivo { namespace calibration { namespace Functors {

enum class KernelTarget { Baseline = 0, Avx2 = 1, Avx512 = 2 };

// The target the kernels run on: the best the processor and the system offer,
// unless a test forced a lower one. The first call writes a TRACE record naming it.
KernelTarget kernelTarget();
// The best target of this processor.
KernelTarget supportedKernelTarget();
// Runs the kernels on target from now on, at most the supported one (tests
// compare the targets with each other and with the scalar path).
void forceKernelTarget(KernelTarget target);
// "avx512", "avx2", "baseline".
const char* kernelTargetName(KernelTarget target);

// Elements per kernel call: small enough for a stack block in the first-level cache.
constexpr std::int64_t kKernelBlock = 256;

// Whether the functor offers the kernels' form f(in, MarkFailures).
template <class Functor, class In, class = void>
struct HasKernelForm : std::false_type {};
template <class Functor, class In>
struct HasKernelForm<Functor, In,
                     std::void_t<decltype(std::declval<const Functor&>()(
                         std::declval<In>(), std::declval<const Transformation::MarkFailures&>()))>>
    : std::true_type {};

// Where a kernel reads element i of its block: an array, or the indices of a range.
// from(at) is the source whose element 0 is element at of this one.
template <class In>
struct ArraySource {
    const In* values;
    In operator()(std::int64_t i) const { return values[i]; }
    ArraySource from(std::int64_t at) const { return ArraySource{values + at}; }
};
struct RangeSource {
    std::int64_t first;
    std::int32_t operator()(std::int64_t i) const { return static_cast<std::int32_t>(first + i); }
    RangeSource from(std::int64_t at) const { return RangeSource{first + at}; }
};

// The element loop, the same source for every target. Whether any element failed.
template <class Functor, class Source, class Out>
__attribute__((always_inline)) inline unsigned kernelLoop(const Functor& functor, const Source& source,
                                                          Out* __restrict out, std::int64_t n) {
    unsigned failed = 0;
    const Transformation::MarkFailures sink{failed};
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = functor(source(i), sink);
    return failed;
}

template <class Functor, class Source, class Out>
unsigned kernelBaseline(const Functor& functor, const Source& source, Out* __restrict out, std::int64_t n) {
    return kernelLoop(functor, source, out, n);
}
template <class Functor, class Source, class Out>
__attribute__((target("avx2"))) unsigned kernelAvx2(const Functor& functor, const Source& source,
                                                   Out* __restrict out, std::int64_t n) {
    return kernelLoop(functor, source, out, n);
}
// Both compilers default to 256-bit vectors on AVX-512 parts; each asks for 512 its own way.
#if defined(__clang__)
#define MIVO_AVX512_KERNEL __attribute__((target("avx512f,avx512dq,avx512vl"), min_vector_width(512)))
#else
#define MIVO_AVX512_KERNEL __attribute__((target("avx512f,avx512dq,avx512vl,prefer-vector-width=512")))
#endif
template <class Functor, class Source, class Out>
MIVO_AVX512_KERNEL unsigned kernelAvx512(
    const Functor& functor, const Source& source, Out* __restrict out, std::int64_t n) {
    return kernelLoop(functor, source, out, n);
}

template <class Functor, class Source, class Out>
unsigned runKernel(KernelTarget target, const Functor& functor, const Source& source, Out* __restrict out,
                   std::int64_t n) {
    switch (target) {
    case KernelTarget::Avx512:
        return kernelAvx512(functor, source, out, n);
    case KernelTarget::Avx2:
        return kernelAvx2(functor, source, out, n);
    case KernelTarget::Baseline:
        break;
    }
    return kernelBaseline(functor, source, out, n);
}

// Elements begin to end of a piece: out[i] = functor(source(i)), a block at a
// time. A block's values reach out only when none of them failed; else the
// block runs through the scalar form, whose exception leaves the piece with
// the elements before the failing one converted and the rest untouched.
template <class Functor, class Source, class Out>
void convertBlocks(const Functor& functor, const Source& source, Out* out, std::int64_t begin, std::int64_t end) {
    const KernelTarget target = kernelTarget();
    Out block[kKernelBlock];
    for (std::int64_t at = begin; at < end; at += kKernelBlock) {
        const std::int64_t n = end - at < kKernelBlock ? end - at : kKernelBlock;
        if (runKernel(target, functor, source.from(at), block, n) == 0) {
            std::memcpy(out + at, block, static_cast<std::size_t>(n) * sizeof(Out));
            continue;
        }
        for (std::int64_t i = at; i < at + n; ++i)
            out[i] = functor(source(i));
    }
}

// dest gets functor(first) .. functor(last) appended in order, a block at a
// time as above; a failing element's exception leaves the ones before it appended.
template <class Functor>
void appendRange(const Functor& functor, std::int32_t first, std::int32_t last, std::vector<double>& dest) {
    const std::int64_t end = static_cast<std::int64_t>(last) + 1;
    if constexpr (HasKernelForm<Functor, std::int32_t>::value) {
        const KernelTarget target = kernelTarget();
        double block[kKernelBlock];
        for (std::int64_t at = first; at < end; at += kKernelBlock) {
            const std::int64_t n = end - at < kKernelBlock ? end - at : kKernelBlock;
            if (runKernel(target, functor, RangeSource{at}, block, n) == 0) {
                dest.insert(dest.end(), block, block + n);
                continue;
            }
            for (std::int64_t index = at; index < at + n; ++index)
                dest.push_back(functor(static_cast<std::int32_t>(index)));
        }
    } else {
        for (std::int64_t index = first; index < end; ++index)
            dest.push_back(functor(static_cast<std::int32_t>(index)));
    }
}

}}} // namespace mivo::calibration::Functors
