// The stored coefficients both TOF families begin with: c0, c1 in the stored TOF form and
// c2, held as given, so that the family interface reads and writes them without conversion.
#pragma once

namespace mivo { namespace calibration { namespace Constants {

// Family is the TOF1 or TOF2 functional interface; TOF2 adds its own fields on top.
template <class Family>
class TOFStoredForm : public virtual Family {
public:
    TOFStoredForm(double c0, double storedC1, double c2) : m_c0(c0), m_c1(storedC1), m_c2(c2) {}
    TOFStoredForm(const TOFStoredForm&) = default;

    double GetC0() const override { return m_c0; }
    void SetC0(const double& c0) override { m_c0 = c0; }
    double GetC1() const override { return m_c1; }
    void SetC1(const double& storedC1) override { m_c1 = storedC1; }
    double GetC2() const override { return m_c2; }
    void SetC2(const double& c2) override { m_c2 = c2; }

private:
    double m_c0;
    double m_c1;
    double m_c2;
};

}}} // namespace mivo::calibration::Constants
