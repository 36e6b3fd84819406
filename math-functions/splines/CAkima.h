// Cubic Hermite evaluation from knot values and knot slopes, the evaluator of the Akima
// elements. Stateless; the slopes come with the data, nothing is fitted here.
#pragma once

#include <vector>

namespace mivo { namespace math {

class CAkima {
public:
    // flag 0: no constraint; > 0: not below the smaller knot value of the interval;
    // < 0: not above the larger one. xk ascending; yk and dk as long as xk.
    void CalcInterpolation(double x, double& y, double& dy, const std::vector<double>& xk,
                           const std::vector<double>& yk, const std::vector<double>& dk, int flag) const;
    // Every x gets exactly the point result; y and dy take the size of x.
    void CalcInterpolation(const std::vector<double>& x, std::vector<double>& y, std::vector<double>& dy,
                           const std::vector<double>& xk, const std::vector<double>& yk,
                           const std::vector<double>& dk, int flag) const;
};

}} // namespace mivo::math
