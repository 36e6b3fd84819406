// The batch loops behind every array conversion of the transformators, and the
// functors that bind one scalar conversion of a transformator to them. Large
// batches run as OpenMP loops unless the caller already runs inside a parallel
// region; a failure inside the loop is collected per thread and reported once.
#pragma once

#include <omp.h>

#include <cstdint>
#include <vector>

namespace mivo { namespace calibration { namespace Functors {

// From this many elements (indices for ranges) on a batch runs in parallel.
constexpr std::int64_t kParallelMinElements = 100;
constexpr std::int64_t kParallelMinIndices = 8;
// Elements handed to a thread at a time; chosen by the batch benchmark
// (bench/TransformatorBatchBench.cpp). Values per element do not depend on it.
constexpr int kParallelChunk = 256;

// Any enclosing region counts, active or not, so nested batches run serially.
inline bool insideParallelRegion() { return omp_get_level() > 0; }

// std::runtime_error "Transformation failed, most likely due to bad calibration constants."
[[noreturn]] void throwTransformationFailed();
// std::invalid_argument naming last and first.
[[noreturn]] void throwRangeInvalid(std::int32_t first, std::int32_t last);

// Runs work(i) for i in [0, n) on the current team. A thread whose element
// threw skips the rest of what it is handed; every index is still handed out.
// Returns whether any element threw.
template <class Work>
bool runParallel(std::int64_t n, const Work& work) {
    bool failed = false;
#pragma omp parallel reduction(|| : failed)
    {
        bool threadFailed = false;
#pragma omp for schedule(dynamic, kParallelChunk)
        for (std::int64_t i = 0; i < n; ++i) {
            if (threadFailed)
                continue;
            try {
                work(i);
            } catch (...) {
                threadFailed = true;
            }
        }
        failed = failed || threadFailed;
    }
    return failed;
}

template <class Functor, class In, class Out>
void applyToElements(const Functor& functor, const In* in, Out* out, std::int64_t n) {
    if (!insideParallelRegion() && n >= kParallelMinElements) {
        if (runParallel(n, [&](std::int64_t i) { out[i] = functor(in[i]); }))
            throwTransformationFailed();
        return;
    }
    // Serially an element's own exception reaches the caller; later elements stay.
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = functor(in[i]);
}

// In place: every element replaced by its conversion.
template <class Functor, class T>
void BatchTransformation(const Functor& functor, std::vector<T>& values) {
    if (values.empty())
        return;
    applyToElements(functor, values.data(), values.data(), static_cast<std::int64_t>(values.size()));
}

// Copy: out is cleared and sized to in (zeros) first, also for an empty input.
template <class Functor, class In, class Out>
void BatchTransformation(const Functor& functor, const std::vector<In>& in, std::vector<Out>& out) {
    out.clear();
    out.resize(in.size());
    if (in.empty())
        return;
    applyToElements(functor, in.data(), out.data(), static_cast<std::int64_t>(in.size()));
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
        if (runParallel(n, [&](std::int64_t i) { out[i] = functor(static_cast<std::int32_t>(first + i)); }))
            throwTransformationFailed();
        return;
    }
    dest.clear();
    dest.reserve(static_cast<std::size_t>(n));
    for (std::int64_t index = first; index <= last; ++index)
        dest.push_back(functor(static_cast<std::int32_t>(index)));
}

// Functors: each binds one scalar conversion of transformator class T and calls
// it without the virtual table (T's own implementation, inlined into the loop).
#define MIVO_TRANSFORM_FUNCTOR(Name, Method, In, Out)                                                \
    template <class T>                                                                             \
    struct Name {                                                                                  \
        const T& transformator;                                                                    \
        explicit Name(const T& t) : transformator(t) {}                                            \
        Out operator()(In value) const { return transformator.T::Method(value); }                  \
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
