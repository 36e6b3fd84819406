// The serializer of transformators: blob and text forms written and read with
// one shared transformator factory. Its table of blob types and its text data
// sections list the models the system can read; a blob type it does not list
// deserializes to nothing, so the caller carries on without that calibration.
#pragma once

#include "calibration-core/legacycalibration/ICalibSerializationFactory.h"
#include "calibration-core/legacycalibration/serialization/CalibratorUtil.h"
#include "calibration-core/serialization/ICalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/ICalibrationTransformatorFactory.h"

#include <map>
#include <mutex>
#include <sstream>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class CalibrationTransformatorFactorySerialization : public virtual ICalibrationTransformatorFactorySerialization,
                                                     public virtual wyrlegacy::ICalibSerializationFactory,
                                                     public virtual wyrlegacy::IRefCalibKeyFactory {
public:
    CalibrationTransformatorFactorySerialization();
    explicit CalibrationTransformatorFactorySerialization(ICalibrationTransformatorFactoryPtr factory);

    // A new serializer sharing the factory.
    boost::shared_ptr<ICloneable> Clone() const override;

    void SerializeToBlob(ICalibrationTransformatorPtr transformator, std::vector<unsigned char>& blob) const override;
    void SerializeRefToBlob(ICalibrationTransformatorPtr transformator, std::vector<unsigned char>& blob,
                            unsigned char polarity, unsigned char acquisitionMode, unsigned char scanMode,
                            unsigned char msmsLevel) const override;
    void SetAuxiliaryObjects(boost::shared_ptr<void>, boost::shared_ptr<void>) const override {}
    ICalibrationTransformatorPtr DeserializeFromBlob(const std::vector<unsigned char>& blob) const override;

    void SerializeToString(ICalibrationTransformatorPtr transformator, std::string& text) const override;
    ICalibrationTransformatorPtr DeserializeFromString(const std::string& text) const override;
    int GetStringVersionNumberOfStringPrefix(const std::string& token) const override;

    // The data section of a strategy, after the text's header and HPC block.
    ICalibrationTransformatorPtr DeserializeFromString(std::istringstream& is, int strategy) const;

    // The TOF/TOF block of blob type 7 at the cursor: its fixed part, then the
    // coefficients at the stored offset, or right behind the fixed part when the
    // offset is 0 and the count is not.
    static ICalibrationTransformatorPtr DeserializeBlobTelm(wyrlegacy::CALIBRATION::CalibBlobReadAccess& access,
                                                            const ICalibrationTransformatorFactoryPtr& factory);

    wyrlegacy::ICalibSerialization* CreateFromString(const std::string& text) override;
    wyrlegacy::ICalibSerialization* CreateFromBlob(const std::vector<unsigned char>& blob) override;
    void Release(wyrlegacy::ICalibSerialization* object) override;
    // Null for a blob without a transformator or without measurement mode info.
    wyrlegacy::IRefCalibKey* CreateRefCalibKey(const std::vector<unsigned char>& blob) override;
    void ReleaseRefCalibKey(wyrlegacy::IRefCalibKey* key) override;

private:
    typedef wyrlegacy::CALIBRATION::CalibBlobReadAccess ReadAccess;

    void DeserializeExtension(ReadAccess& access, const ICalibrationTransformatorPtr& transformator) const;
    void DeserializeRefExtension(ReadAccess& access, const ICalibrationTransformatorPtr& transformator) const;

    ICalibrationTransformatorPtr DeserializeFromStringTOF(std::istringstream& is) const;
    ICalibrationTransformatorPtr DeserializeFromStringTOFTempComp(std::istringstream& is) const;
    ICalibrationTransformatorPtr DeserializeFromStringVindrel(std::istringstream& is) const;
    ICalibrationTransformatorPtr DeserializeFromStringFTMS(std::istringstream& is) const;
    ICalibrationTransformatorPtr DeserializeFromStringLinear(std::istringstream& is) const;
    ICalibrationTransformatorPtr DeserializeFromStringTOF2(std::istringstream& is) const;
    ICalibrationTransformatorPtr DeserializeFromStringTOF2TempComp(std::istringstream& is) const;
    ICalibrationTransformatorPtr DeserializeFromStringPSD(std::istringstream& is) const;
    // The TOF/TOF sections (telm/TelmTextSections.cpp); the TELM2 section reads
    // its TOF section with the variant, whose calib mode is a number truncated to int.
    ICalibrationTransformatorPtr DeserializeFromStringTELM(std::istringstream& is) const;
    ICalibrationTransformatorPtr DeserializeFromStringTELM2(std::istringstream& is) const;
    ICalibrationTransformatorPtr DeserializeFromStringTOFModifiedStream(std::istringstream& is) const;

    // The decorators the two forms can carry (high-precision correction, index
    // bounds); an empty result of decorateWithHPCRecord means no transformator.
    static ICalibrationTransformatorPtr decorateWithHPCRecord(ReadAccess& access,
                                                              const ICalibrationTransformatorPtr& transformator);
    static ICalibrationTransformatorPtr createHPCDecorator(const ICalibrationTransformatorPtr& transformator,
                                                           const std::vector<double>& coefficients, double c0,
                                                           double c2, double minMass, double maxMass, bool active);
    static ICalibrationTransformatorPtr createIndexBoundsChecker(double first, double last);

    // Keeps the transformator alive behind its legacy face until Release.
    wyrlegacy::ICalibSerialization* handOut(const ICalibrationTransformatorPtr& transformator);

    ICalibrationTransformatorFactoryPtr m_factory;
    // Objects handed out as raw pointers, kept alive until released.
    std::map<const wyrlegacy::ICalibSerialization*, boost::shared_ptr<ICalibrationTransformator>> m_handedOut;
    std::mutex m_handedOutMutex;
};

}}} // namespace mivo::calibration::Transformation
