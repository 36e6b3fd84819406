// What every functional-constants class does alike: copying itself, naming its calibration
// strategy and keeping its calibration mode.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"

#include <boost/make_shared.hpp>

namespace mivo { namespace calibration { namespace Constants {

// Self is the class that derives from this one, Strategy its CalibrationStrategy number. A
// class that accepts only some modes overrides SetCalibMode and stores through storeCalibMode;
// a class derived from Self overrides Clone and GetCalibrationStrategy again.
template <class Self, int Strategy>
class FunctionalConstantsBase : public virtual ICalibrationConstantsFunctional {
public:
    boost::shared_ptr<ICloneable> Clone() const override {
        return boost::make_shared<Self>(static_cast<const Self&>(*this));
    }
    int GetCalibrationStrategy() const override { return Strategy; }
    int GetCalibMode() const override { return m_calibMode; }
    void SetCalibMode(const int& calibMode) override { m_calibMode = calibMode; }

protected:
    explicit FunctionalConstantsBase(int calibMode) : m_calibMode(calibMode) {}
    FunctionalConstantsBase(const FunctionalConstantsBase&) = default;

    void storeCalibMode(int calibMode) { m_calibMode = calibMode; }

private:
    int m_calibMode;
};

}}} // namespace mivo::calibration::Constants
