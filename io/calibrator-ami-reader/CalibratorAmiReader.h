// The reader of an analysis's re-calibration file "Calibrator.ami": opened once, then
// asked per spectrum which transformator to use in place of the spectrum's own.
#pragma once

#include "io/calibrator-ami-reader/TransformatorServices.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>

namespace mivo { namespace calibration { class ICalibrationTransformator; } }

namespace mivo { namespace io {

class CDataFileCalibrationOrganizer;

class CalibratorAmiReader {
public:
    // 0 and 1 are the two polarities (1 negative), 2 any polarity.
    enum EPolarity { Positive = 0, Negative = 1, AnyPolarity = 2 };

    // Reads transformators through the calibration model core.
    CalibratorAmiReader();
    // Reads them through the given services instead.
    explicit CalibratorAmiReader(TransformatorServicesPtr services);
    ~CalibratorAmiReader();
    CalibratorAmiReader(const CalibratorAmiReader&) = delete;
    CalibratorAmiReader& operator=(const CalibratorAmiReader&) = delete;

    // True when a file of version 2 was read completely; false (with an INFO line) when the
    // path is missing, not a regular file or not openable, and for versions other than 1
    // and 2. Version 1 and every error inside the blob raise; the reader then stays unopened.
    bool open(const boost::filesystem::path& path);

    // Replaces or adapts trafo for the zero-based spectrum; whether it did so is the result.
    // Raises std::runtime_error "No Calibrator.ami opened." before a successful open.
    bool getCalibrator(uint64_t spectrum, EPolarity polarity,
                       boost::shared_ptr<mivo::calibration::ICalibrationTransformator>& trafo) const;

private:
    TransformatorServicesPtr services_;
    std::unique_ptr<CDataFileCalibrationOrganizer> organizer_;
};

}} // namespace mivo::io
