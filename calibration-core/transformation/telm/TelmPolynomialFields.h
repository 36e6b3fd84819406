// The fields both TOF/TOF polynomials keep for their models: the index range of
// the calibration, the flag that sets it aside, and the two times, stored as given.
#pragma once

#include "calibration-core/transformation/telm/ICalibrationPolynomialTELM.h"

#include <cstdint>

namespace mivo { namespace calibration { namespace Transformation {

// Holds the index range, the ignore flag and the two times for the polynomial classes that derive
// from it. The setters check nothing and do not touch each other's fields, so a caller may use
// them in any order and has to keep the range and the flag consistent itself.
class TelmPolynomialFields : public virtual ICalibrationPolynomialTELM {
public:
    std::int32_t GetMinIndex() const override { return m_minIndex; }
    void SetMinIndex(const int& minIndex) override { m_minIndex = minIndex; }
    std::int32_t GetMaxIndex() const override { return m_maxIndex; }
    void SetMaxIndex(const int& maxIndex) override { m_maxIndex = maxIndex; }
    bool GetIgnoreIndexBounds() const override { return m_ignoreIndexBounds; }
    void SetIgnoreIndexBounds(const bool& ignore) override { m_ignoreIndexBounds = ignore; }
    double GetCorrectionTime() const override { return m_correctionTime; }
    void SetCorrectionTime(const double& correctionTime) override { m_correctionTime = correctionTime; }
    double GetTelmTime() const override { return m_telmTime; }
    void SetTelmTime(const double& telmTime) override { m_telmTime = telmTime; }

protected:
    TelmPolynomialFields() = default;
    // A new field must be added to this list as well, or copies silently get its default. The
    // enable_shared_from_this base is deliberately started empty, since a copy is a new object
    // that must not share the ownership record of the source.
    TelmPolynomialFields(const TelmPolynomialFields& other)
        : ICloneable(other), boost::enable_shared_from_this<ICalibrationPolynomial>(), ICalibrationPolynomial(other),
          ICalibrationPolynomialSimple(other), ICalibrationPolynomialTELM(other), m_minIndex(other.m_minIndex),
          m_maxIndex(other.m_maxIndex), m_ignoreIndexBounds(other.m_ignoreIndexBounds),
          m_correctionTime(other.m_correctionTime), m_telmTime(other.m_telmTime) {}

    // Until the setters run, the range is 0 to 0 and is not ignored.
    std::int32_t m_minIndex = 0;
    std::int32_t m_maxIndex = 0;
    bool m_ignoreIndexBounds = false;
    double m_correctionTime = 0.0;
    double m_telmTime = 0.0;
};

}}} // namespace mivo::calibration::Transformation
