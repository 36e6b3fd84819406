// A calibration block of the raw files: the serialized calibration of one
// spectrum or one reference calibration, kept as the blob bytes that the
// calibration deserializer takes, and the head of such a blob.
// Test-side encoder: tests/support/ZorAnalysisWriter.h.
#pragma once

#include "io/vanteq/zorlib/ZORResource.h"

#include <boost/optional.hpp>
#include <cstdint>
#include <vector>

namespace mivo { namespace io { class ZORBlockedReader; } }

namespace MIVO { namespace io { namespace ZOR {

class CalibrationBlock {
public:
    _RESOURCE_HEADER header = {0, RESTYPE_CALIBRATION, ZOR_BLOCK_VERSION};
    uint16_t headWord8 = 16;  // not interpreted
    uint16_t headWord10 = 0;  // not interpreted
    std::vector<uint8_t> data;  // the calibration blob, everything after the 12-byte head

    // Reads the block at the reader's position; leaves the stream at the block's end.
    void Read(mivo::io::ZORBlockedReader& r);
};

// What precedes the calibration bytes of a blob: the calibration model's type id and the
// high-precision flag, both little-endian u16.
struct CalibrationBlobHead {
    uint16_t typeId = 0;
    uint16_t highPrecision = 0;
};
constexpr uint64_t CALIBRATION_BLOB_HEAD_SIZE = 4;

// The head of a blob; none for an empty blob. A blob of 1 to 3 bytes raises VanteqFileFormatError.
boost::optional<CalibrationBlobHead> readCalibrationBlobHead(const std::vector<uint8_t>& blob);

}}} // namespace MIVO::io::ZOR
