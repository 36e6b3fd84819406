// The reference calibrators of "Calibrator.ami": calibrations marked with a polarity and
// an MS/MS type, to which the calibrations of the analysis are adapted; read from the
// file with a clean-up pass and looked up by polarity.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "io/calibrator-ami-reader/AmiObjectStream.h"
#include "io/calibrator-ami-reader/CalibrationStatus.h"

#include <cstdint>
#include <vector>

namespace mivo { namespace io {

// 0 and 1 are the two polarities (1 negative), 2 any polarity; other stored values are kept.
enum EPolarity : std::uint32_t { POSITIVE_POLARITY = 0, NEGATIVE_POLARITY = 1, ANY_POLARITY = 2 };

struct CMSMSInfo {
    // Stored and logged, never compared; the reader's lookups ask with 0.
    enum EMSMSType : std::uint32_t {};
};

class CReferenceCalibrator {
public:
    void ExtractFromBlob(AmiObjectStream& in);

    EPolarity polarity = POSITIVE_POLARITY;
    CMSMSInfo::EMSMSType msmstype = CMSMSInfo::EMSMSType(0);
    mivo::calibration::ICalibrationTransformatorPtr calibrator;
};

class IReferenceCalibrators {
public:
    virtual ~IReferenceCalibrators() = default;
    virtual void Add(const EPolarity& polarity, const CMSMSInfo::EMSMSType& msmstype,
                     const mivo::calibration::ICalibrationTransformatorPtr& calibrator) = 0;
    // found points at the stored pointer of the first entry that matches the polarity (either
    // side may be ANY_POLARITY); it stays valid while the collection is not changed.
    virtual bool Find(const EPolarity& polarity, const CMSMSInfo::EMSMSType& msmstype,
                      const mivo::calibration::ICalibrationTransformatorPtr*& found) const = 0;
    // Takes over the entries of another CReferenceCalibrators while this one is empty.
    virtual bool Append(const IReferenceCalibrators& other) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void ExtractFromBlob(AmiObjectStream& in) = 0;
    virtual bool IsEmpty() const = 0;
    virtual const CCalibrationContainer& GetCalibrationStatusData() const = 0;
    virtual CCalibrationContainer& GetCalibrationStatusData() = 0;
};

class CReferenceCalibrators : public IReferenceCalibrators {
public:
    void Add(const EPolarity& polarity, const CMSMSInfo::EMSMSType& msmstype,
             const mivo::calibration::ICalibrationTransformatorPtr& calibrator) override;
    bool Find(const EPolarity& polarity, const CMSMSInfo::EMSMSType& msmstype,
              const mivo::calibration::ICalibrationTransformatorPtr*& found) const override;
    bool Append(const IReferenceCalibrators& other) override;
    bool IsEnabled() const override { return enabled_; }
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    // Replaces the entries (and from version 0.2 the status data); entries of any polarity
    // or without a calibrator are dropped after reading.
    void ExtractFromBlob(AmiObjectStream& in) override;
    bool IsEmpty() const override { return entries_.empty(); }
    const CCalibrationContainer& GetCalibrationStatusData() const override { return statusData_; }
    CCalibrationContainer& GetCalibrationStatusData() override { return statusData_; }

    const std::vector<CReferenceCalibrator>& entries() const { return entries_; }

private:
    std::vector<CReferenceCalibrator> entries_;
    bool enabled_ = true;
    CCalibrationContainer statusData_;
};

// Keys of trap analyses would need their scan modes compared, which the file does not carry:
// refuses always.
bool CompareKeys(const CReferenceCalibrator& first, const CReferenceCalibrator& second);

}} // namespace mivo::io
