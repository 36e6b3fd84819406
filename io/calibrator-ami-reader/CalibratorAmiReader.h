// The reader of an analysis's re-calibration file "Calibrator.ami": opened once, then
// asked per spectrum which transformator to use in place of the spectrum's own.
#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace mivo { namespace calibration { class ICalibrationTransformator; } }

namespace mivo { namespace io {

class CalibratorAmiReader {
public:
    // 0 and 1 are the two polarities (1 negative), 2 any polarity.
    enum EPolarity { Positive = 0, Negative = 1, AnyPolarity = 2 };

    CalibratorAmiReader();
    ~CalibratorAmiReader();
    CalibratorAmiReader(const CalibratorAmiReader&) = delete;
    CalibratorAmiReader& operator=(const CalibratorAmiReader&) = delete;

    // False when the file is missing, not a regular file or cannot be opened.
    // Reading the file's contents is not built yet: a regular file raises
    // std::runtime_error saying so, so that an analysis never silently loses its
    // re-calibration.
    bool open(const boost::filesystem::path& path);

    // Replaces or adapts trafo for the zero-based spectrum; whether it did so is the result.
    // Raises std::runtime_error "No Calibrator.ami opened." before a successful open.
    bool getCalibrator(uint64_t spectrum, EPolarity polarity,
                       boost::shared_ptr<mivo::calibration::ICalibrationTransformator>& trafo) const;

private:
    bool opened_ = false;
};

}} // namespace mivo::io
