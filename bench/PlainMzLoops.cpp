// The plain loops of PlainMzLoops.h for every model family's policies; this file
// is compiled with -O2 and the project's default floating-point flags.
#include "bench/PlainMzLoops.h"

namespace mivo { namespace bench {

namespace tr = mivo::calibration::Transformation;

// The body stays in this file rather than the header so that the loops get this file's compiler
// flags. Callers elsewhere link only to the instantiations listed below, so a new policy pair
// needs its own line there. out must have room for n doubles; n of zero or less writes nothing.
template <class RM, class RI>
void plainMzLoop(const RM& rm, const RI& ri, int n, double* out, int threads) {
    // Zero and negative counts also run here, since num_threads needs a positive value. The
    // single-threaded path enters no OpenMP region, so its timing holds no team overhead.
    if (threads <= 1) {
        for (int i = 0; i < n; ++i)
            out[i] = rm.RawToMass(ri.DIndexToRaw(static_cast<double>(i)));
        return;
    }
#pragma omp parallel for num_threads(threads) schedule(static)
    // Iterations write only their own out[i], so the threads need no locking.
    for (int i = 0; i < n; ++i)
        out[i] = rm.RawToMass(ri.DIndexToRaw(static_cast<double>(i)));
}

// The two reciprocal models below are instantiated with this checked index instead of the bare
// linear one.
typedef tr::IndexCheck<tr::RILinear, tr::FTMSIndexChecker> FTMSIndex;
template void plainMzLoop(const tr::RMLinear<tr::SquareRoot>&, const tr::RILinear&, int, double*, int);
template void plainMzLoop(const tr::RMQuadratic<tr::SquareRoot>&, const tr::RILinear&, int, double*, int);
template void plainMzLoop(const tr::RMShift<tr::RMLinear<tr::SquareRoot>>&, const tr::RILinear&, int, double*, int);
template void plainMzLoop(const tr::RMShift<tr::RMQuadratic<tr::SquareRoot>>&, const tr::RILinear&, int, double*,
                          int);
template void plainMzLoop(const tr::RMShift<tr::RMCubic<tr::SquareRoot>>&, const tr::RILinear&, int, double*, int);
template void plainMzLoop(const tr::RMInverse<tr::RMLinear<tr::NoSquareRoot>>&, const tr::RILinear&, int, double*,
                          int);
template void plainMzLoop(const tr::RMInverse<tr::RMQuadratic<tr::NoSquareRoot>>&, const tr::RILinear&, int,
                          double*, int);
template void plainMzLoop(const tr::RMReciprocal<tr::RMLinear<tr::NoSquareRoot>>&, const FTMSIndex&, int, double*,
                          int);
template void plainMzLoop(const tr::RMReciprocal<tr::RMQuadraticTilt>&, const FTMSIndex&, int, double*, int);

}} // namespace mivo::bench
