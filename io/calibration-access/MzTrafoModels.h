// The one point where the calibration database reader meets the calibration models:
// constants read from a row become a transformator here, and the reference
// calibrations get their temperature compensation here.
#pragma once

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <vector>

namespace mivo { namespace io { namespace calibration {

using mivo::calibration::ICalibrationTransformatorPtr;

class MzTrafoModels {
public:
    virtual ~MzTrafoModels();

    virtual ICalibrationTransformatorPtr
    tofQuadratic(const mivo::calibration::ICalibrationConstantsFunctionalTOF1Ptr& functional,
                 const mivo::calibration::ICalibrationConstantsPhysicalTOFPtr& physical) const = 0;
    virtual ICalibrationTransformatorPtr
    tof2Cubic(const mivo::calibration::ICalibrationConstantsFunctionalTOF2Ptr& functional,
              const mivo::calibration::ICalibrationConstantsPhysicalTOFPtr& physical) const = 0;
    virtual ICalibrationTransformatorPtr
    vindrelLinear(const mivo::calibration::ICalibrationConstantsFunctionalVindrelPtr& functional,
                  const mivo::calibration::ICalibrationConstantsPhysicalVindrelPtr& physical) const = 0;
    virtual ICalibrationTransformatorPtr
    vindrelQuadratic(const mivo::calibration::ICalibrationConstantsFunctionalVindrelPtr& functional,
                     const mivo::calibration::ICalibrationConstantsPhysicalVindrelPtr& physical) const = 0;
    virtual ICalibrationTransformatorPtr
    ftms04(const mivo::calibration::ICalibrationConstantsFunctionalFTMS04Ptr& functional,
           const mivo::calibration::ICalibrationConstantsPhysicalFTMSPtr& physical) const = 0;
    virtual ICalibrationTransformatorPtr
    ftms15(const mivo::calibration::ICalibrationConstantsFunctionalFTMS1356Ptr& functional,
           const mivo::calibration::ICalibrationConstantsPhysicalFTMSPtr& physical) const = 0;
    // The high-precision correction around inner, its polynomial built from
    // (coefficients, c0, c2, minMass, maxMass).
    virtual ICalibrationTransformatorPtr hpc(const ICalibrationTransformatorPtr& inner,
                                             const std::vector<double>& coefficients, double c0, double c2,
                                             double minMass, double maxMass) const = 0;

    // A copy of transformator with temperature-compensated constants of this information.
    virtual ICalibrationTransformatorPtr
    addTemperatureCompensationInfo(const ICalibrationTransformatorPtr& transformator,
                                   const std::vector<double>& temperatures,
                                   const std::vector<double>& correctionFactors,
                                   mivo::calibration::TemperatureCompensationMode mode) const = 0;
    // A compensator whose reference transformator is reference (as it is), with these
    // correction factors and reference temperatures, applied to measured.
    virtual ICalibrationTransformatorPtr compensate(const ICalibrationTransformatorPtr& reference,
                                                    const std::vector<double>& correctionFactors,
                                                    const std::vector<double>& referenceTemperatures,
                                                    const ICalibrationTransformatorPtr& measured) const = 0;
};

// The library's models.
const MzTrafoModels& standardMzTrafoModels();

}}} // namespace mivo::io::calibration
