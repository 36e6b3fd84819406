// Test-side stand-ins for what the re-calibration reader asks of the calibration core:
// transformators that carry constants and a strategy, blobs and texts that name one of
// them, and a factory and compensator that record how they were called.
#pragma once

#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsPhysical.h"
#include "io/calibrator-ami-reader/TransformatorServices.h"
#include "tests/support/PartialTransformator.h"

#include <boost/make_shared.hpp>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace mivo { namespace test {

// A transformator that knows its strategy and constants and nothing else.
class ConstantsTransformator : public PartialTransformator {
public:
    ConstantsTransformator(int strategy, mivo::calibration::ICalibrationConstantsFunctionalPtr functional,
                           mivo::calibration::ICalibrationConstantsPhysicalPtr physical, std::string name = std::string())
        : PartialTransformator("ConstantsTransformator: not used by the reader"), strategy_(strategy),
          functional_(std::move(functional)), physical_(std::move(physical)), name_(std::move(name)) {}

    boost::shared_ptr<mivo::calibration::ICloneable> Clone() const override {
        return boost::make_shared<ConstantsTransformator>(*this);
    }
    int GetCalibrationStrategy() const override { return strategy_; }
    mivo::calibration::ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override { return functional_; }
    mivo::calibration::ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const override { return physical_; }
    std::string ToString() const override { return name_; }

private:
    int strategy_;
    mivo::calibration::ICalibrationConstantsFunctionalPtr functional_;
    mivo::calibration::ICalibrationConstantsPhysicalPtr physical_;
    std::string name_;
};

inline mivo::calibration::ICalibrationTransformatorPtr model(int strategy, const std::string& name = std::string(),
                                                        mivo::calibration::ICalibrationConstantsFunctionalPtr f = {},
                                                        mivo::calibration::ICalibrationConstantsPhysicalPtr p = {}) {
    return boost::make_shared<ConstantsTransformator>(strategy, f, p, name);
}

class FakeServices : public io::TransformatorServices {
public:
    // Blobs and texts "bad" raise; the others name a registered transformator (or none).
    std::map<std::string, TransformatorPtr> blobs, texts;
    // The compensation raises this message when set.
    std::string compensationFailure;

    mutable std::vector<TransformatorPtr> compensatedReferences, compensatedMeasured;
    mutable int factoryCalls = 0;

    TransformatorPtr fromBlob(const std::vector<unsigned char>& blob) const override {
        const std::string key(blob.begin(), blob.end());
        if (key == "bad")
            throw std::runtime_error("blob refused");
        const auto it = blobs.find(key);
        return it != blobs.end() ? it->second : TransformatorPtr();
    }

    TransformatorPtr fromText(const std::string& text) const override {
        if (text == "bad")
            throw std::runtime_error("text refused");
        const auto it = texts.find(text);
        return it != texts.end() ? it->second : TransformatorPtr();
    }

    // The strategy of the functional constants, both constants kept; empty ones refused.
    TransformatorPtr fromConstants(const mivo::calibration::ICalibrationConstantsFunctionalPtr& functional,
                                   const mivo::calibration::ICalibrationConstantsPhysicalPtr& physical) const override {
        ++factoryCalls;
        if (!functional || !physical)
            throw std::runtime_error("CalibrationTransformatorFactory::createTransformator: invalid transformator: "
                                     "type unknown");
        return model(functional->GetCalibrationStrategy(), "from constants", functional, physical);
    }

    Compensation compensationTo(const TransformatorPtr& reference) const override {
        compensatedReferences.push_back(reference);
        const std::string failure = compensationFailure;
        return [this, failure, reference](const TransformatorPtr& measured) -> TransformatorPtr {
            compensatedMeasured.push_back(measured);
            if (!failure.empty())
                throw std::invalid_argument(failure);
            return model(reference->GetCalibrationStrategy(), "compensated", reference->GetFunctionalConstants(),
                         measured->GetPhysicalConstants());
        };
    }
};

}} // namespace mivo::test

#include "io/calibrator-ami-reader/AmiObjectStream.h"
#include "tests/support/CalibratorAmiWriter.h"
#include "tests/support/CapturedOutput.h"

#include <functional>

namespace mivo { namespace test {

// The console output (every logger at TRACE in these tests) while f runs; f's exception
// is caught and its message returned in failure.
inline std::string logOf(const std::function<void()>& f, std::string* failure = nullptr) {
    CapturedOutput out(1);
    try {
        f();
    } catch (const std::exception& e) {
        if (!failure)
            throw;
        *failure = e.what();
    }
    return out.finish();
}

// A record's bytes as the object stream the reader parses.
struct AmiStream {
    AmiStream(const AmiBytes& b, const io::TransformatorServices& services)
        : bytes(b.bytes.begin(), b.bytes.end()), in(bytes.data(), bytes.size(), services) {}

    std::uint64_t position() const { return static_cast<std::uint64_t>(in.getReadPos()); }

    std::vector<unsigned char> bytes;
    io::AmiObjectStream in;
};

// The message of what read raises on the record's bytes, or "no failure".
template <class Read>
std::string failureOf(const AmiBytes& bytes, const FakeServices& services, Read read) {
    AmiStream s(bytes, services);
    try {
        read(s.in);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no failure";
}

}} // namespace mivo::test

namespace mivo { namespace test {

// One log line as the console writes it after date, time and thread.
inline std::string logLine(const std::string& level, const std::string& logger, const std::string& text) {
    std::string padded = level;
    padded.resize(5, ' ');
    return "[" + padded + "] " + logger + ": " + text + "\n";
}

}} // namespace mivo::test
