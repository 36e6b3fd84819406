// Status records of "Calibrator.ami": how each calibration was obtained (texts, polarity,
// calibrators involved, numeric data, a quality check). They are read to get past them
// and kept as read; nothing in the system interprets their values.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "io/calibrator-ami-reader/AmiObjectStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace io {

class CalibrationQualityCheck {
public:
    mivo::calibration::ICalibrationTransformatorPtr calibrator; // the calibrator under test
    std::vector<double> p, q;
    double r = 0.0;
    std::vector<double> s, t, u, v;
};

class CCalibrationStatus {
public:
    class CalibrationData {
    public:
        std::vector<double> a, b, c;
        std::vector<float> d;
        std::vector<double> e, f;
        double g = 0.0, h = 0.0, i = 0.0;
    };

    // Fields the record's version does not carry keep their values.
    void ExtractFromBlob(AmiObjectStream& in);

    std::uint32_t firstWord = 0;
    std::string description;
    std::string spectrumDescription;
    std::vector<std::uint32_t> words;
    std::string spectrumId;
    std::string chromatogramId;
    std::uint32_t polarity = 0xFFFFFFFFu;
    std::uint32_t msmsType = 0;
    std::uint32_t thirdWord = 65535;
    std::string furtherText;
    mivo::calibration::ICalibrationTransformatorPtr firstCalibrator, secondCalibrator;
    mivo::calibration::ICalibrationTransformatorPtr firstReferenceCalibrator, secondReferenceCalibrator;
    std::vector<CalibrationData> calibrationData;
    CalibrationQualityCheck qualityCheck;
};

AmiObjectStream& operator>>(AmiObjectStream& in, CCalibrationStatus::CalibrationData& data);
AmiObjectStream& operator>>(AmiObjectStream& in, CalibrationQualityCheck& check);

// The status records of a reference calibrator list or a lock-mass manager.
class CCalibrationContainer {
public:
    // Replaces the records only when the whole container was read.
    void ExtractFromBlob(AmiObjectStream& in);

    const std::vector<CCalibrationStatus>& records() const { return records_; }

private:
    std::vector<CCalibrationStatus> records_;
};

AmiObjectStream& operator>>(AmiObjectStream& in, CCalibrationContainer& container);

}} // namespace mivo::io
