// Stand-ins for the TOF and TOF2 models in the tests of the factory and the
// serializer: a factory that records which model it chose and builds a
// FakeTransformator, and a transformator that writes the TOF1 and TOF2 blocks
// as the models do (the test-side twin of the block readers in
// calibration-core/legacycalibration/CalibrationBlocks.h).
#pragma once

#include "FakeTransformator.h"

#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/serialization/TransformatorText.h"
#include "calibration-core/constants/tof2/ICalibrationConstantsFunctionalTOF2.h"
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <vector>

namespace mivo { namespace test {

// Writes the block its constants and mode info call for, with the type id the models give.
class BlockWritingTransformator : public FakeTransformator {
public:
    using FakeTransformator::FakeTransformator;

    boost::shared_ptr<calibration::ICloneable> Clone() const override {
        return boost::make_shared<BlockWritingTransformator>(*this);
    }

    unsigned short GetBlobTypeId() const override {
        const bool compensated = compensatedConstants() != nullptr;
        const bool reference = static_cast<bool>(GetMeasurementModeInfo());
        if (tof2())
            return reference ? (compensated ? 12 : 11) : (compensated ? 10 : 9);
        return reference ? (compensated ? 2 : 4) : (compensated ? 3 : 1);
    }

    void SerializeToBlob(std::vector<unsigned char>& blob) const override {
        namespace CAL = wyrlegacy::CALIBRATION;
        const calibration::ICalibrationTransformatorConstPtr self = shared_from_this();
        CAL::CalibBlobWriteAccess access(blob);
        switch (GetBlobTypeId()) {
        case 1: writeFixed<CAL::TOFCalibrationBlock>(access, self); break;
        case 2: writeFixed<CAL::TOFCORRCalibrationRefBlock>(access, self); break;
        case 3: writeFixed<CAL::TOFCORRCalibrationBlock>(access, self); break;
        case 4: writeFixed<CAL::TOFCalibrationRefBlock>(access, self); break;
        case 9: writeFixed<CAL::TOF2CalibrationBlock>(access, self); break;
        case 11: writeFixed<CAL::TOF2CalibrationRefBlock>(access, self); break;
        case 10: {
            CAL::Tof2TempCorrCalibrationBlock block;
            calibration::CCOConversionUtil::MapCCO2ZOR(block, self);
            typedef CAL::Tof2TempCorrCalibrationBlock::Head H;
            const auto n = static_cast<std::uint16_t>(block.temperatures.size());
            block.head.setU32(H::TEMPERATURES_OFFSET, n ? 68u : 0u);
            block.head.setU16(H::TEMPERATURES_COUNT, n);
            CAL::CalibratorUtil::WriteAndThrow(access, block.head.bytes, H::SIZE);
            CAL::WriteDoubleArray(access, block.temperatures);
            break;
        }
        case 12: {
            CAL::Tof2TempCorrCalibrationRefBlock block;
            calibration::CCOConversionUtil::MapCCO2ZOR(block, self);
            typedef CAL::Tof2TempCorrCalibrationRefBlock::Head H;
            const auto p = static_cast<std::uint16_t>(block.temperatures.size());
            const auto q = static_cast<std::uint16_t>(block.correctionFactors.size());
            block.head.setU32(H::TEMPERATURES_OFFSET, p ? 80u : 0u);
            block.head.setU32(H::FACTORS_OFFSET, q ? 80u + 8u * p : 0u);
            block.head.setU16(H::TEMPERATURES_COUNT, p);
            block.head.setU16(H::FACTORS_COUNT, q);
            CAL::CalibratorUtil::WriteAndThrow(access, block.head.bytes, H::SIZE);
            CAL::WriteDoubleArray(access, block.temperatures);
            CAL::WriteDoubleArray(access, block.correctionFactors);
            break;
        }
        }
    }

    // The text face of the models: the standard data part, written twice.
    std::string GetSerializationPrefix() const override {
        return tof2() ? "V1.0CTOF2CalibrationConstants" : "V3.0CTOFCalibrationConstants";
    }
    void SerializeDataToString(std::string& text) const override {
        for (int copy = 0; copy < 2; ++copy) {
            text += GetSerializationPrefix() + " ";
            boost::dynamic_pointer_cast<calibration::ICalibrationSerializationConstants>(GetPhysicalConstants())
                ->Serialize(text);
            boost::dynamic_pointer_cast<calibration::ICalibrationSerializationConstants>(GetFunctionalConstants())
                ->Serialize(text);
        }
        text += " ";
    }
    void SerializeToString(std::string& text) const override {
        calibration::Transformation::SerializeTransformatorTemplate(shared_from_this(), text);
    }

private:
    template <class Block>
    static void writeFixed(wyrlegacy::CALIBRATION::CalibBlobWriteAccess& access,
                           const calibration::ICalibrationTransformatorConstPtr& self) {
        Block block;
        calibration::CCOConversionUtil::MapCCO2ZOR(block, self);
        wyrlegacy::CALIBRATION::CalibratorUtil::WriteAndThrow(access, block.bytes, Block::SIZE);
    }
    bool tof2() const {
        return static_cast<bool>(
            boost::dynamic_pointer_cast<calibration::ICalibrationConstantsFunctionalTOF2>(GetFunctionalConstants()));
    }
    boost::shared_ptr<calibration::ICalibrationConstantsFunctionalTemperatureCompensation> compensatedConstants() const {
        return boost::dynamic_pointer_cast<calibration::ICalibrationConstantsFunctionalTemperatureCompensation>(
            GetFunctionalConstants());
    }
};

// Builds stand-ins and remembers the model of its last choice.
class RecordingFactory : public calibration::Transformation::CalibrationTransformatorFactory {
public:
    typedef calibration::Transformation::TransformatorModel Model;

    boost::shared_ptr<calibration::ICloneable> Clone() const override { return boost::make_shared<RecordingFactory>(); }

    mutable Model lastModel = Model::Linear;
    mutable int choices = 0;

protected:
    calibration::ICalibrationTransformatorPtr createModel(Model model,
                                                          const calibration::ICalibrationConstantsFunctionalPtr& f,
                                                          const calibration::ICalibrationConstantsPhysicalPtr& p) const override {
        lastModel = model;
        ++choices;
        return boost::make_shared<BlockWritingTransformator>(f, p);
    }
    calibration::ICalibrationTransformatorPtr createDecorator(calibration::Transformation::TransformatorDecorator,
                                                              const calibration::ICalibrationTransformatorPtr& t,
                                                              const calibration::ICalibrationPolynomialPtr&) const override {
        ++decorations;
        return t;
    }

public:
    mutable int decorations = 0;
};

}} // namespace mivo::test
