// What the re-calibration file reader needs of the calibration model core, behind one
// small interface: transformators from blobs and texts, models from constants, and the
// temperature compensation against a reference. Transformators are made only here.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsPhysical.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"

#include <boost/shared_ptr.hpp>

#include <functional>
#include <string>
#include <vector>

namespace mivo { namespace io {

class TransformatorServices {
public:
    typedef mivo::calibration::ICalibrationTransformatorPtr TransformatorPtr;
    // Rebuilds a measured transformator under the reference prepared by compensationTo.
    typedef std::function<TransformatorPtr(const TransformatorPtr& measured)> Compensation;

    virtual ~TransformatorServices() = default;

    // The transformator of a blob; empty for the empty blob and unlisted types, a standard
    // exception for invalid data.
    virtual TransformatorPtr fromBlob(const std::vector<unsigned char>& blob) const = 0;
    // The transformator of a versioned text; std::runtime_error for an invalid text.
    virtual TransformatorPtr fromText(const std::string& text) const = 0;
    // The model the factory chooses for the two constants; the factory's errors propagate.
    virtual TransformatorPtr fromConstants(const mivo::calibration::ICalibrationConstantsFunctionalPtr& functional,
                                           const mivo::calibration::ICalibrationConstantsPhysicalPtr& physical) const = 0;
    // A copy of the default compensator given the reference; its failures propagate from
    // here, those of the compensation itself from the returned function.
    virtual Compensation compensationTo(const TransformatorPtr& reference) const = 0;
};

typedef boost::shared_ptr<const TransformatorServices> TransformatorServicesPtr;

// The services of the calibration model core linked into the library.
TransformatorServicesPtr calibrationCoreServices();

}} // namespace mivo::io
