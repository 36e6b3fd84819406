// Coefficient holder of the families whose quadratic computation view is their
// stored c0, c1, c2 (ion traps, FTMS1356); a virtual base, never an object alone.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"

namespace mivo { namespace calibration { namespace Constants {

class QuadraticFunctionalConstants : public virtual ICalibrationConstantsFunctionalComputationQuadratic {
public:
    QuadraticFunctionalConstants() : m_c0(0.0), m_c1(1.0), m_c2(0.0), m_plainQuadratic(true) {}
    QuadraticFunctionalConstants(double c0, double c1, double c2)
        : m_c0(c0), m_c1(c1), m_c2(c2), m_plainQuadratic(true) {}
    QuadraticFunctionalConstants(const QuadraticFunctionalConstants&) = default;

    double GetC0() const override { return m_c0; }
    void SetC0(const double& c0) override { m_c0 = c0; }
    double GetC1() const override { return m_c1; }
    void SetC1(const double& c1) override { m_c1 = c1; }
    double GetC2() const override { return m_c2; }
    void SetC2(const double& c2) override { m_c2 = c2; }
    bool IsPlainQuadratic() const override { return m_plainQuadratic; }
    // Through the virtual view, so a class that converts c1 is squared in its own form.
    double GetC1Squared() const override {
        const double c1 = GetC1();
        return c1 * c1;
    }
    void SetPlainQuadratic(const bool& plainQuadratic) { m_plainQuadratic = plainQuadratic; }

private:
    double m_c0;
    double m_c1;
    double m_c2;
    bool m_plainQuadratic;
};

}}} // namespace mivo::calibration::Constants
