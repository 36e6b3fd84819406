// The root record of "Calibrator.ami": reference calibrators, lock-mass calibrations and
// the choice between them when the analysis asks for the calibration of a spectrum.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "io/calibrator-ami-reader/AmiObjectStream.h"
#include "io/calibrator-ami-reader/CalibratorAdaptation.h"
#include "io/calibrator-ami-reader/LockMassCalibrationMgr.h"
#include "io/calibrator-ami-reader/ReferenceCalibrators.h"
#include "io/calibrator-ami-reader/TransformatorServices.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace mivo { namespace io {

class CDataFileCalibrationOrganizer {
public:
    explicit CDataFileCalibrationOrganizer(TransformatorServicesPtr services);

    // Not opened; what a file carries stays until another file replaces it.
    void Reset();
    // Opened only when the whole record was read.
    void ExtractFromBlob(AmiObjectStream& in);
    bool IsOpened() const { return opened_; }

    // The lock-mass calibration of the 0-based spectrum when the file hands them out, else trafo
    // adapted to the reference calibrator of the polarity; false when nothing applies.
    bool GetCalibrator(std::uint64_t spectrum, EPolarity polarity, CMSMSInfo::EMSMSType msmstype,
                       mivo::calibration::ICalibrationTransformatorPtr& trafo) const;
    bool RetrieveReferenceCalibrator(EPolarity polarity, CMSMSInfo::EMSMSType msmstype,
                                     const mivo::calibration::ICalibrationTransformatorPtr*& found) const;

private:
    void requireOpened() const;

    TransformatorServicesPtr services_;
    // Of the references read; a new file's come afresh.
    mutable PreparedCompensations compensations_;
    boost::shared_ptr<IReferenceCalibrators> referenceCalibrators_;
    CLockMassCalibrationMgr lockMass_;
    bool useLockMass_ = false;
    bool opened_ = false;
};

}} // namespace mivo::io
