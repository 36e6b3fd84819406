// Coefficient holder of the families whose linear computation view is their
// stored c0 and c1 (linear model, FTMS04); a virtual base, never an object alone.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"

namespace mivo { namespace calibration { namespace Constants {

class LinearFunctionalConstants : public virtual ICalibrationConstantsFunctionalComputationLinear {
public:
    LinearFunctionalConstants() : m_c0(0.0), m_c1(1.0) {}
    LinearFunctionalConstants(double c0, double c1) : m_c0(c0), m_c1(c1) {}
    LinearFunctionalConstants(const LinearFunctionalConstants&) = default;

    double GetC0() const override { return m_c0; }
    void SetC0(const double& c0) override { m_c0 = c0; }
    double GetC1() const override { return m_c1; }
    void SetC1(const double& c1) override { m_c1 = c1; }

private:
    double m_c0;
    double m_c1;
};

}}} // namespace mivo::calibration::Constants
