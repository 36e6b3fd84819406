// Lock-mass calibrations of "Calibrator.ami" (one per spectrum), the acquisition method's
// lock-mass parameters with their reference mass lists, and the calibrator manager records
// of older files, which are read and dropped.
#pragma once

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "io/calibrator-ami-reader/AmiObjectStream.h"
#include "io/calibrator-ami-reader/CalibrationStatus.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace io {

class CReferenceMassList {
public:
    struct Entry {
        std::string name;
        double mass = 0.0;
        std::uint32_t word = 0;
        std::string text; // absent in version 0.1
    };

    void ExtractFromBlob(AmiObjectStream& in);

    std::string firstText = "ESI";
    std::string secondText = "<not set>";
    std::vector<Entry> entries;
    bool set = false;
};

class CKXMethodMSLockMassRecalibrationParams {
public:
    virtual ~CKXMethodMSLockMassRecalibrationParams() = default;

    void ExtractFromBlob(AmiObjectStream& in);

    CReferenceMassList firstMassList;
    CReferenceMassList secondMassList;
    double firstValue = 0.1;
    double secondValue = 100.0;
};

class ICalibratorManager {
public:
    virtual ~ICalibratorManager() = default;
    virtual void ExtractFromBlobClean(AmiObjectStream& in) = 0;
    virtual bool IsMultiCalibrator() const = 0;
};

class CSingleCalibratorManager : public ICalibratorManager {
public:
    void ExtractFromBlobClean(AmiObjectStream& in) override;
    bool IsMultiCalibrator() const override { return false; }
};

class CMultiCalibratorManager : public ICalibratorManager {
public:
    void ExtractFromBlobClean(AmiObjectStream& in) override;
    bool IsMultiCalibrator() const override { return true; }
};

class CLockMassCalibrationMgr {
public:
    class CCalibrationData {
    public:
        void ExtractFromBlob(AmiObjectStream& in);

        mivo::calibration::ICalibrationTransformatorPtr calibration; // empty: no calibration for the spectrum
    };

    // Replaces the calibrations; the parameters only when the file has them, the status
    // data only from version 1.1.
    void ExtractFromBlob(AmiObjectStream& in);

    // The stored pointer of the 0-based spectrum, possibly empty; std::out_of_range
    // "Spectrum number out of range." when there is no record for it.
    const mivo::calibration::ICalibrationTransformatorPtr& GetCalibrationPtr(std::uint64_t spectrum) const;
    // True when at least one record was read, empty ones included.
    bool HasCalibrations() const { return !calibrations_.empty(); }

private:
    boost::shared_ptr<CKXMethodMSLockMassRecalibrationParams> parameters_;
    std::vector<CCalibrationData> calibrations_;
    CCalibrationContainer statusData_;
};

}} // namespace mivo::io
