// The batch loops behind every array conversion of the transformators, and the
// functors that bind one scalar conversion of a transformator to them. Large
// batches run as OpenMP loops unless the caller already runs inside a parallel
// region; a failure inside the loop is collected per thread and reported once.
#pragma once

#include "calibration-core/transformation/policies/BatchKernels.h"
#include "calibration-core/transformation/policies/BatchTeam.h"

#include <omp.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace mivo { namespace calibration { namespace Functors {

// From this many elements (indices for ranges) on a batch runs in parallel.
constexpr std::int64_t kParallelMinElements = 100;
constexpr std::int64_t kParallelMinIndices = 8;
// Elements handed to a thread at a time, chosen by the batch benchmark
// (bench/TransformatorBatchBench.cpp): about eight pieces per thread, so that a
// costly model still spreads a small batch over the team, but never fewer than
// 16 elements nor more than 1024, so that a cheap model's loop is not drowned
// in hand-outs. Values do not depend on it: each element is converted alone.
constexpr std::int64_t kMinChunk = 16;
constexpr std::int64_t kMaxChunk = 1024;
inline int parallelChunk(std::int64_t n, int teamSize) {
    const std::int64_t perThread = n / (8 * static_cast<std::int64_t>(teamSize > 0 ? teamSize : 1));
    return static_cast<int>(perThread < kMinChunk ? kMinChunk : perThread > kMaxChunk ? kMaxChunk : perThread);
}

// Any enclosing region counts, active or not, so nested batches run serially.
inline bool insideParallelRegion() { return omp_get_level() > 0; }

// std::runtime_error "Transformation failed, most likely due to bad calibration constants."
[[noreturn]] void throwTransformationFailed();
// std::invalid_argument naming last and first.
[[noreturn]] void throwRangeInvalid(std::int32_t first, std::int32_t last);

// Runs work(begin, end) over [0, n): the head on the calling thread, the rest on the
// team that BatchTeam chooses, cut into pieces of chunk elements handed out
// dynamically. A thread whose piece threw skips the rest of what it is handed (the
// elements behind the failure in its piece included); every piece is still handed
// out. Returns whether any piece threw. Without a team (one thread, or work that does
// not pay for one) the calling thread is handed everything and no region is opened:
// the loop then compiles like any plain loop (inside a region it runs several times
// slower). One handler per piece keeps the element loop inside free for the optimiser.
template <class Work>
bool runParallel(std::int64_t n, const Work& work, int chunk = 0) {
    bool failed = false;
    const auto region = [&](std::int64_t first, std::int64_t last, int team) {
        const int size = chunk > 0 ? chunk : parallelChunk(last - first, team);
        const std::int64_t pieces = (last - first + size - 1) / size;
        bool anyFailed = false;
#pragma omp parallel num_threads(team) reduction(|| : anyFailed)
        {
            bool threadFailed = false;
#pragma omp for schedule(dynamic, 1) nowait
            for (std::int64_t piece = 0; piece < pieces; ++piece) {
                if (threadFailed)
                    continue;
                const std::int64_t begin = first + piece * size;
                const std::int64_t end = begin + size < last ? begin + size : last;
                try {
                    work(begin, end);
                } catch (...) {
                    threadFailed = true;
                }
            }
            anyFailed = anyFailed || threadFailed;
        }
        failed = anyFailed;
    };
    try {
        runWithTeam(n, work, region);
    } catch (...) {
        return true;
    }
    return failed;
}

// One piece of a batch. The output is declared unaliased so that the
// coefficients the functor reads stay in registers and the loop can vectorise;
// the in-place form reads and writes through the one pointer. A functor with
// the kernels' form runs through the vector kernels (BatchKernels.h), any
// other through the plain loop.
template <class Functor, class In, class Out>
void convertPiece(const Functor& functor, const In* in, Out* __restrict out, std::int64_t begin, std::int64_t end) {
    if constexpr (HasKernelForm<Functor, In>::value) {
        convertBlocks(functor, ArraySource<In>{in}, out, begin, end);
    } else {
        for (std::int64_t i = begin; i < end; ++i)
            out[i] = functor(in[i]);
    }
}
template <class Functor, class T>
void convertPieceInPlace(const Functor& functor, T* __restrict values, std::int64_t begin, std::int64_t end) {
    if constexpr (HasKernelForm<Functor, T>::value) {
        convertBlocks(functor, InPlaceSource{}, values, begin, end);
    } else {
        for (std::int64_t i = begin; i < end; ++i)
            values[i] = functor(values[i]);
    }
}
template <class Functor>
void convertRangePiece(const Functor& functor, std::int32_t first, double* __restrict out, std::int64_t begin,
                       std::int64_t end) {
    if constexpr (HasKernelForm<Functor, std::int32_t>::value) {
        convertBlocks(functor, RangeSource{first}, out, begin, end);
    } else {
        for (std::int64_t i = begin; i < end; ++i)
            out[i] = functor(static_cast<std::int32_t>(first + i));
    }
}

// Parallel above the threshold outside any parallel region, else in order;
// serially an element's own exception reaches the caller and later elements stay.
template <class Piece>
void runBatch(std::int64_t n, const Piece& piece) {
    if (!insideParallelRegion() && n >= kParallelMinElements) {
        if (runParallel(n, piece))
            throwTransformationFailed();
        return;
    }
    piece(0, n);
}

// In place: every element replaced by its conversion.
template <class Functor, class T>
void BatchTransformation(const Functor& functor, std::vector<T>& values) {
    if (values.empty())
        return;
    T* data = values.data();
    runBatch(static_cast<std::int64_t>(values.size()),
             [&](std::int64_t begin, std::int64_t end) { convertPieceInPlace(functor, data, begin, end); });
}

// Copy: out is cleared and sized to in (zeros) first, also for an empty input.
template <class Functor, class In, class Out>
void BatchTransformation(const Functor& functor, const std::vector<In>& in, std::vector<Out>& out) {
    out.clear();
    out.resize(in.size());
    if (in.empty())
        return;
    const In* source = in.data();
    Out* target = out.data();
    runBatch(static_cast<std::int64_t>(in.size()),
             [&](std::int64_t begin, std::int64_t end) { convertPiece(functor, source, target, begin, end); });
}

// dest = functor(first) .. functor(last). The count and the loop run in 64 bits,
// so a range ending at INT_MAX neither overflows nor loops.
template <class Functor>
void RangeTransformation(const Functor& functor, std::int32_t first, std::int32_t last, std::vector<double>& dest) {
    if (last < first)
        throwRangeInvalid(first, last);
    const std::int64_t n = static_cast<std::int64_t>(last) - first + 1;
    if (!insideParallelRegion() && n >= kParallelMinIndices) {
        dest.resize(static_cast<std::size_t>(n));
        double* out = dest.data();
        const auto work = [&](std::int64_t begin, std::int64_t end) {
            convertRangePiece(functor, first, out, begin, end);
        };
        if (runParallel(n, work))
            throwTransformationFailed();
        return;
    }
    dest.clear();
    dest.reserve(static_cast<std::size_t>(n));
    appendRange(functor, first, last, dest);
}

// Functors: each binds one scalar conversion of transformator class T and calls
// it without the virtual table (T's own implementation, inlined into the loop).
// Where T has the conversion's sink form, the functor offers it to the kernels.
#define MIVO_TRANSFORM_FUNCTOR(Name, Method, In, Out)                                                \
    template <class T>                                                                             \
    struct Name {                                                                                  \
        typedef T Object;                                                                          \
        const T& object;                                                                           \
        explicit Name(const T& t) : object(t) {}                                                   \
        Out operator()(In value) const { return object.T::Method(value); }                         \
        template <class U = T>                                                                     \
        auto operator()(In value, const Transformation::MarkFailures& sink) const                  \
            -> decltype(std::declval<const U&>().U::Method(value, sink)) {                         \
            return object.U::Method(value, sink);                                                  \
        }                                                                                          \
    };

MIVO_TRANSFORM_FUNCTOR(MassRawTransformFunctor, MassToRaw, double, double)
MIVO_TRANSFORM_FUNCTOR(RawMassTransformFunctor, RawToMass, double, double)
MIVO_TRANSFORM_FUNCTOR(MassIndexTransformFunctor, MassToIndex, double, int)
MIVO_TRANSFORM_FUNCTOR(MassDIndexTransformFunctor, MassToDIndex, double, double)
MIVO_TRANSFORM_FUNCTOR(DIndexMassTransformFunctor, DIndexToMass, double, double)
MIVO_TRANSFORM_FUNCTOR(IndexMassTransformFunctor, IndexToMass, int, double)
MIVO_TRANSFORM_FUNCTOR(IndexRawTransformFunctor, IndexToRaw, int, double)
MIVO_TRANSFORM_FUNCTOR(DIndexRawTransformFunctor, DIndexToRaw, double, double)
MIVO_TRANSFORM_FUNCTOR(RawIndexTransformFunctor, RawToIndex, double, int)
MIVO_TRANSFORM_FUNCTOR(RawDIndexTransformFunctor, RawToDIndex, double, double)

#undef MIVO_TRANSFORM_FUNCTOR

}}} // namespace mivo::calibration::Functors
