// The faces of the two FTMS transformators beyond the calibration model
// interface: the ftms raw mode of their functional constants, and the
// quadratic model's own flag.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICalibrationTransformatorFTMS : public virtual ICalibrationTransformator {
public:
    // The raw mode of the functional constants; the physical constants and the
    // index axis follow only at the next SetPhysicalConstants.
    virtual int GetFtmsRawMode() const = 0;
    virtual void SetFtmsRawMode(const int& ftmsRawMode) = 0;
    virtual ~ICalibrationTransformatorFTMS() = default;
};

class ICalibrationTransformatorFTMSQuadratic : public virtual ICalibrationTransformatorFTMS {
public:
    // Stored and returned; nothing else reads it.
    virtual bool GetQuadraticFlag() const = 0;
    virtual void SetQuadraticFlag(const bool& quadratic) = 0;
    virtual ~ICalibrationTransformatorFTMSQuadratic() = default;
};

typedef boost::shared_ptr<ICalibrationTransformatorFTMS> ICalibrationTransformatorFTMSPtr;
typedef boost::shared_ptr<const ICalibrationTransformatorFTMS> ICalibrationTransformatorFTMSConstPtr;
typedef boost::shared_ptr<ICalibrationTransformatorFTMSQuadratic> ICalibrationTransformatorFTMSQuadraticPtr;

}} // namespace mivo::calibration
