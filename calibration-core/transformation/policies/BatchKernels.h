// The vector side of the batch conversions: element loops compiled for AVX-512,
// AVX2 and the x86-64 baseline, the one chosen for the processor at run time,
// and the block rule that keeps their results and failures those of the scalar
// conversions. A loop calls a functor's sink form (FailureSinks.h), which runs
// the scalar formula without a branch out and marks failing elements. A block
// whose formula cannot fail is written straight into the destination; any
// other goes through a stack block that reaches the destination only when
// nothing in it failed, and a block with a marked element is converted again
// element by element through the scalar form, so that its error, and what is
// written before it, are the scalar path's. Square root and division are exact
// in the vector units and calibration-core is compiled with -ffp-contract=off,
// so values do not depend on the target.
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

// Elements per block: small enough for a stack block in the first-level cache.
constexpr std::int64_t kKernelBlock = 256;

// Whether the functor offers the kernels' form f(in, MarkFailures).
template <class Functor, class In, class = void>
struct HasKernelForm : std::false_type {};
template <class Functor, class In>
struct HasKernelForm<Functor, In,
                     std::void_t<decltype(std::declval<const Functor&>()(
                         std::declval<In>(), std::declval<const Transformation::MarkFailures&>()))>>
    : std::true_type {};

// Where a kernel reads element i of its block: an array, the indices of a
// range, or the destination itself (in place). from(at) is the source whose
// element 0 is element at of this one. A block's element number runs in 32
// bits, so that the indices of a range form one vector of 32-bit integers
// rather than 64-bit ones narrowed lane by lane.
template <class In>
struct ArraySource {
    const In* values;
    In operator()(std::int32_t i) const { return values[i]; }
    ArraySource from(std::int64_t at) const { return ArraySource{values + at}; }
};
struct RangeSource {
    std::int64_t first;
    std::int32_t operator()(std::int32_t i) const { return static_cast<std::int32_t>(first) + i; }
    RangeSource from(std::int64_t at) const { return RangeSource{first + at}; }
};
struct InPlaceSource {
    InPlaceSource from(std::int64_t) const { return *this; }
};

// The source as read next to out: an in-place source reads through out itself,
// so that the kernel's unaliased destination is the only pointer to those elements.
template <class Source, class Out>
__attribute__((always_inline)) inline const Source& readFrom(const Source& source, Out*) {
    return source;
}
template <class Out>
__attribute__((always_inline)) inline ArraySource<Out> readFrom(InPlaceSource, Out* out) {
    return ArraySource<Out>{out};
}

// The element loop, the same source for every target. Whether any element failed.
template <class Functor, class Source, class Out>
__attribute__((always_inline)) inline std::uint64_t kernelLoop(const Functor& functor, const Source& source,
                                                               Out* __restrict out, std::int32_t n) {
    const auto in = readFrom(source, out);
    std::uint64_t failed = 0;
    const Transformation::MarkFailures sink{failed};
    for (std::int32_t i = 0; i < n; ++i)
        out[i] = functor(in(i), sink);
    return failed;
}

// Whether the compiler proved that none of the n elements can fail: the
// element loop's marks with its values dropped fold to a constant 0 where the
// formula has no failing condition (the linear relations, the FTMS04 model,
// every raw-index conversion). Where they do not fold (a formula that can
// fail, or a build without optimisation) nothing is proved, the block takes
// the staged way and the optimiser drops the loop as dead code.
template <class Functor, class Source>
__attribute__((always_inline)) inline bool provedClean(const Functor& functor, const Source& source,
                                                      std::int32_t n) {
    std::uint64_t failed = 0;
    const Transformation::MarkFailures sink{failed};
    for (std::int32_t i = 0; i < n; ++i)
        static_cast<void>(functor(source(i), sink));
    return __builtin_constant_p(failed) && failed == 0;
}

// Blocks from begin on, converted while none of a block's elements fails;
// returns where the first block with a failing element starts, end when there
// is none. A block that cannot fail goes straight into out. Any other is
// converted into a stack block first and copied out only when none of its
// elements failed, so that out never holds a value the scalar path would not
// have written: a separate check of the failing condition before a direct
// conversion costs the quadratic and cubic relations more than the copy does.
template <class Functor, class Source, class Out>
__attribute__((always_inline)) inline std::int64_t cleanBlocks(const Functor& functor, const Source& source,
                                                               Out* __restrict out, std::int64_t begin,
                                                               std::int64_t end) {
    for (std::int64_t at = begin; at < end; at += kKernelBlock) {
        const std::int32_t n = static_cast<std::int32_t>(end - at < kKernelBlock ? end - at : kKernelBlock);
        const Source block = source.from(at);
        if (provedClean(functor, readFrom(block, out + at), n)) {
            kernelLoop(functor, block, out + at, n);
            continue;
        }
        Out staged[kKernelBlock];
        if (kernelLoop(functor, readFrom(block, out + at), staged, n) != 0)
            return at;
        std::memcpy(out + at, staged, sizeof(Out) * static_cast<std::size_t>(n));
    }
    return end;
}

// The targets' entry points. Each rebuilds the functor around its own unaliased
// reference to the functor's object: the compiler then knows that the stores
// into out leave the coefficients alone, keeps them in registers and converts
// the loop without a run-time overlap check. Inlined into a caller, an entry
// point would lose what its parameters promise.
template <class Functor, class Source, class Out>
__attribute__((noinline)) std::int64_t cleanBlocksBaseline(const typename Functor::Object& __restrict object,
                                                           const Source& source, Out* __restrict out,
                                                           std::int64_t begin, std::int64_t end) {
    return cleanBlocks(Functor(object), source, out, begin, end);
}
template <class Functor, class Source, class Out>
__attribute__((target("avx2"), noinline)) std::int64_t cleanBlocksAvx2(
    const typename Functor::Object& __restrict object, const Source& source, Out* __restrict out, std::int64_t begin,
    std::int64_t end) {
    return cleanBlocks(Functor(object), source, out, begin, end);
}
// Both compilers default to 256-bit vectors on AVX-512 parts; each asks for 512 its own way.
#if defined(__clang__)
#define MIVO_AVX512_KERNEL __attribute__((target("avx512f,avx512dq,avx512vl"), min_vector_width(512)))
#else
#define MIVO_AVX512_KERNEL __attribute__((target("avx512f,avx512dq,avx512vl,prefer-vector-width=512")))
#endif
template <class Functor, class Source, class Out>
MIVO_AVX512_KERNEL __attribute__((noinline)) std::int64_t cleanBlocksAvx512(
    const typename Functor::Object& __restrict object, const Source& source, Out* __restrict out, std::int64_t begin,
    std::int64_t end) {
    return cleanBlocks(Functor(object), source, out, begin, end);
}

template <class Functor, class Source, class Out>
std::int64_t runCleanBlocks(KernelTarget target, const Functor& functor, const Source& source, Out* out,
                            std::int64_t begin, std::int64_t end) {
    switch (target) {
    case KernelTarget::Avx512:
        return cleanBlocksAvx512<Functor>(functor.object, source, out, begin, end);
    case KernelTarget::Avx2:
        return cleanBlocksAvx2<Functor>(functor.object, source, out, begin, end);
    case KernelTarget::Baseline:
        break;
    }
    return cleanBlocksBaseline<Functor>(functor.object, source, out, begin, end);
}

// Elements begin to end of a piece: out[i] = functor(source(i)), through the
// kernels up to a block with a failing element, which runs through the scalar
// form: its exception leaves the piece with the elements before the failing
// one converted and the rest untouched.
template <class Functor, class Source, class Out>
void convertBlocks(const Functor& functor, const Source& source, Out* out, std::int64_t begin, std::int64_t end) {
    const KernelTarget target = kernelTarget();
    for (std::int64_t at = runCleanBlocks(target, functor, source, out, begin, end); at < end;) {
        const std::int32_t n = static_cast<std::int32_t>(end - at < kKernelBlock ? end - at : kKernelBlock);
        const auto in = readFrom(source.from(at), out + at);
        for (std::int32_t i = 0; i < n; ++i)
            out[at + i] = functor(in(i));
        at = runCleanBlocks(target, functor, source, out, at + n, end);
    }
}

// dest gets functor(first) .. functor(last) appended in order, a block at a
// time through a stack block; a failing element's exception leaves the ones
// before it appended.
template <class Functor>
void appendRange(const Functor& functor, std::int32_t first, std::int32_t last, std::vector<double>& dest) {
    const std::int64_t end = static_cast<std::int64_t>(last) + 1;
    if constexpr (HasKernelForm<Functor, std::int32_t>::value) {
        const KernelTarget target = kernelTarget();
        double block[kKernelBlock];
        for (std::int64_t at = first; at < end; at += kKernelBlock) {
            const std::int64_t n = end - at < kKernelBlock ? end - at : kKernelBlock;
            if (runCleanBlocks(target, functor, RangeSource{at}, block, 0, n) == n) {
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
