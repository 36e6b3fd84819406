// The computation views of the TOF families, which store c1 as 1e12 / C1: one
// implementation that reads and writes through the family's stored accessors,
// so a class (or a class derived from it) sees every access in one place.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"

namespace mivo { namespace calibration { namespace Constants {

// Stored and computation form of the TOF c1 convert into each other by the
// same function; a zero gives an infinity and is not reported.
inline double convertTOFC1(double x) {
    return 1e12 / x;
}

// View is the quadratic (TOF1) or cubic (TOF2) computation interface. The two
// GetC1 of a TOF object live in different classes (this one and the stored
// form) so that C++ keeps them apart; see ICalibrationConstantsFunctionalTOF1.
template <class Family, class View>
class TOFComputationView : public virtual View {
public:
    double GetC0() const override { return storedForm().GetC0(); }
    void SetC0(const double& c0) override { storedForm().SetC0(c0); }
    double GetC1() const override { return convertTOFC1(storedForm().GetC1()); }
    void SetC1(const double& c1) override { storedForm().SetC1(convertTOFC1(c1)); }
    double GetC2() const override { return storedForm().GetC2(); }
    void SetC2(const double& c2) override { storedForm().SetC2(c2); }
    bool IsPlainQuadratic() const override { return false; }
    double GetC1Squared() const override {
        const double stored = storedForm().GetC1();
        return 1e12 / (stored * stored);
    }

protected:
    virtual const Family& storedForm() const = 0;
    virtual Family& storedForm() = 0;
};

}}} // namespace mivo::calibration::Constants
