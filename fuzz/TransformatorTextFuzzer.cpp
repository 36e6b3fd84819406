// Fuzz target of the transformator text reader: the input is the whole text form.
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "fuzz/FuzzTarget.h"

#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const mivo::calibration::Transformation::CalibrationTransformatorFactorySerialization serializer;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto transformator = serializer.DeserializeFromString(text);
        if (transformator) {
            std::string again;
            serializer.SerializeToString(transformator, again);
        }
    } catch (const std::exception& e) {
        // A damaged text's defined error.
        mivo::fuzz::rejected(e);
    }
    return 0;
}
