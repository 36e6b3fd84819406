// Fuzz target of the calibration blob reader: the input is a blob as a spectrum or the
// analysis header stores it; what it reads back is written again.
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "fuzz/FuzzTarget.h"

#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const mivo::calibration::Transformation::CalibrationTransformatorFactorySerialization serializer;
    const std::vector<unsigned char> blob(data, data + size);
    try {
        const auto transformator = serializer.DeserializeFromBlob(blob);
        if (transformator) {
            std::vector<unsigned char> again;
            serializer.SerializeToBlob(transformator, again);
        }
    } catch (const std::exception& e) {
        // A damaged blob's defined error.
        mivo::fuzz::rejected(e);
    }
    return 0;
}
