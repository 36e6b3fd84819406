// Stand-ins for the TOF and TOF2 models in the tests of the factory and the
// serializer: a factory that records which model it chose and builds a
// FakeTransformator, and a transformator that writes its TOF1 or TOF2 block and
// its text data part as the models do.
#pragma once

#include "FakeTransformator.h"

#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"
#include "calibration-core/constants/ICalibrationSerializationConstants.h"
#include "calibration-core/constants/tof2/ICalibrationConstantsFunctionalTOF2.h"
#include "calibration-core/serialization/TransformatorText.h"
#include "calibration-core/transformation/conversion/CCOBlockCodec.h"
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
        const auto kind = calibration::Transformation::tofBlockKindOf(*this);
        return tof2() ? calibration::Transformation::tof2BlobTypeId(kind)
                      : calibration::Transformation::tofBlobTypeId(kind);
    }

    void SerializeToBlob(std::vector<unsigned char>& blob) const override {
        if (tof2())
            calibration::Transformation::writeTOF2CalibrationBlob(shared_from_this(), blob);
        else
            calibration::Transformation::writeTOFCalibrationBlob(shared_from_this(), blob);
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
    bool tof2() const {
        return static_cast<bool>(
            boost::dynamic_pointer_cast<calibration::ICalibrationConstantsFunctionalTOF2>(GetFunctionalConstants()));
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
    calibration::ICalibrationTransformatorPtr
    createModel(Model model, const calibration::ICalibrationConstantsFunctionalPtr& f,
                const calibration::ICalibrationConstantsPhysicalPtr& p, bool) const override {
        lastModel = model;
        ++choices;
        return boost::make_shared<BlockWritingTransformator>(f, p);
    }
    calibration::ICalibrationTransformatorPtr
    createDecorator(calibration::Transformation::TransformatorDecorator,
                    const calibration::ICalibrationTransformatorPtr& t,
                    const calibration::ICalibrationPolynomialPtr&) const override {
        ++decorations;
        return t;
    }

public:
    mutable int decorations = 0;
};

}} // namespace mivo::test
