// The temperature-compensation part that the TOF1 and TOF2 compensated
// constants share: measured temperatures, correction factors, compensation
// mode, and the pieces of adaptation, text form and dump built on them.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"

#include <string>
#include <vector>

namespace mivo { namespace calibration { namespace Constants {

class TemperatureCompensationData : public virtual ICalibrationConstantsFunctionalTemperatureCompensation {
public:
    std::vector<double> GetTemperatures() const override { return m_measTemp; }
    // Also sets the compensation mode to 2.
    void SetTemperatures(const std::vector<double>& temperatures) override;
    std::vector<double> GetCorrectionFactors() const override { return m_correctionFactors; }
    void SetCorrectionFactors(const std::vector<double>& correctionFactors) override {
        m_correctionFactors = correctionFactors;
    }
    bool IsCompensationModeOneOrThree() const override;
    ENUM_TEMPERATURE_COMPENSATION_MODE GetCompensationMode() const override { return m_compensationMode; }
    void SetCompensationMode(ENUM_TEMPERATURE_COMPENSATION_MODE mode) override { m_compensationMode = mode; }

protected:
    TemperatureCompensationData(const std::vector<double>& temperatures, const std::vector<double>& correctionFactors,
                                ENUM_TEMPERATURE_COMPENSATION_MODE mode);
    TemperatureCompensationData(const TemperatureCompensationData&) = default;

    // Mode 1 for one measured temperature, 3 for more.
    void markAdapted();
    bool matchesMeasured(const std::vector<double>& referenceTemperatures,
                         const std::vector<double>& temperatureFactors) const;
    // f = 1 + sum((reference - measured) * factor) / 1e6, the lists matching the
    // measured temperatures. A zero or non-finite f raises std::runtime_error
    // naming owner: nothing may be divided by it.
    double correctionFactor(const std::vector<double>& referenceTemperatures,
                            const std::vector<double>& temperatureFactors, const char* owner) const;

    // The compensation tail of the text form, after the TOF text of the class.
    void appendCompensationText(std::string& out,
                                const ICalibrationConstantsFunctionalComputationQuadratic& view) const;
    struct CompensationText {
        ENUM_TEMPERATURE_COMPENSATION_MODE mode;
        std::vector<double> temperatures;
        std::vector<double> correctionFactors;
        std::string rest;
    };
    static CompensationText readCompensationText(const std::string& text, const char* owner);
    void applyCompensationText(const CompensationText& read);

    // "\t<class>[ compensation mode = m<separator>temperatures: (...), correction factors: (...)] \n"
    std::string compensationDump(const char* className, const char* separator) const;

    std::vector<double> m_measTemp;
    std::vector<double> m_correctionFactors;
    ENUM_TEMPERATURE_COMPENSATION_MODE m_compensationMode;
};

}}} // namespace mivo::calibration::Constants
