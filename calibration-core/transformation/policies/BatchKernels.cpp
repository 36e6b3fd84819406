// The run-time choice of the batch kernels' target, made once per process from
// what the processor (and the system, for the wider registers) supports.
#include "calibration-core/transformation/policies/BatchKernels.h"

#include "logger/LogRecord.h"
#include "logger/Logger.h"

#include <atomic>

namespace mivo { namespace calibration { namespace Functors {

namespace {

// -1 until a test forces a target.
std::atomic<int> forcedTarget{-1};

KernelTarget detectTarget() {
    __builtin_cpu_init();
    // The widest target is tested first, since such processors also report AVX2. All three
    // features are required because the AVX-512 kernels are compiled for all three; lacking one,
    // the choice falls to AVX2.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
        return KernelTarget::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return KernelTarget::Avx2;
    return KernelTarget::Baseline;
}

KernelTarget chosenTarget() {
    // A function-local static is initialised once even with concurrent first callers, so the
    // record is written a single time.
    static const KernelTarget chosen = [] {
        const KernelTarget target = detectTarget();
        static const logging::Logger logger = logging::Logger::getLogger("mivo.calibration_core.BatchKernels");
        logging::LogRecord(logger, logging::Level::TRACE)
            << "Batch conversions run the " << kernelTargetName(target) << " kernels";
        return target;
    }();
    return chosen;
}

} // namespace

KernelTarget supportedKernelTarget() {
    // Kept apart from chosenTarget so that asking for the supported target writes no log record.
    static const KernelTarget supported = detectTarget();
    return supported;
}

KernelTarget kernelTarget() {
    // Evaluated before the forced value is looked at, so the record names the detected target even
    // when a lower one is forced.
    const KernelTarget chosen = chosenTarget();
    const int forced = forcedTarget.load(std::memory_order_relaxed);
    return forced < 0 ? chosen : static_cast<KernelTarget>(forced);
}

void forceKernelTarget(KernelTarget target) {
    const KernelTarget supported = supportedKernelTarget();
    // The clamp relies on the enumerators rising with capability: asking for Avx512 (2) on an AVX2
    // processor stores 1. Unclamped, the kernels could execute instructions the processor does not
    // have.
    forcedTarget.store(static_cast<int>(target > supported ? supported : target), std::memory_order_relaxed);
}

const char* kernelTargetName(KernelTarget target) {
    switch (target) {
    case KernelTarget::Avx512:
        return "avx512";
    case KernelTarget::Avx2:
        return "avx2";
    case KernelTarget::Baseline:
        break;
    }
    return "baseline";
}

}}} // namespace mivo::calibration::Functors
