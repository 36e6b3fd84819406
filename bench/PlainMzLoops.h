// The plain loops the m/z benchmark measures the models against: index to raw
// value to m/z through a model's own policies, written as any caller would and
// compiled with plain -O2 (PlainMzLoops.cpp), without the library's kernels.
#pragma once

#include "calibration-core/transformation/policies/FTMSIndexChecker.h"
#include "calibration-core/transformation/policies/FlippedQuadratic.h"
#include "calibration-core/transformation/policies/QuadraticNoRootPolicy.h"
#include "calibration-core/transformation/policies/RawIndexPolicies.h"
#include "calibration-core/transformation/policies/RawMassWrappers.h"
#include "calibration-core/transformation/policies/TimeOfFlightRawMassPolicies.h"

namespace mivo { namespace bench {

// out[i] = rm.RawToMass(ri.DIndexToRaw(i)) for i in [0, n), on threads threads
// (a plain loop for one, a static OpenMP loop otherwise).
template <class RM, class RI>
void plainMzLoop(const RM& rm, const RI& ri, int n, double* out, int threads);

}} // namespace mivo::bench
