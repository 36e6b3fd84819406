// Parser of the calibration block and the head of a calibration blob.
#include "io/vanteq/zorlib/CalibrationBlock.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/zorlib/BlockCursor.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"

#include <string>

namespace MIVO { namespace io { namespace ZOR {

namespace {
// Copies the payload of a calibration block out as raw bytes, and separately decodes the two
// leading fields of such a payload; the remaining bytes are not interpreted here.
constexpr uint64_t CALIBRATION_HEAD_SIZE = 12;
}

void CalibrationBlock::Read(mivo::io::ZORBlockedReader& r) {
    BlockCursor c = BlockCursor::openBlock(r, header, CALIBRATION_HEAD_SIZE, "Calibration block",
                                           RESTYPE_CALIBRATION, true);
    headWord8 = c.u16("Calibration head");
    headWord10 = c.u16("Calibration head");
    // Takes whatever the header's size leaves after the head: size 20 gives 8 bytes, and size 12
    // gives an empty blob, for which readCalibrationBlobHead returns none.
    data = c.bytes(c.remaining(), "Calibration data");
    r.seek(c.end());
}

boost::optional<CalibrationBlobHead> readCalibrationBlobHead(const std::vector<uint8_t>& blob) {
    if (blob.empty()) return boost::none;
    if (blob.size() < CALIBRATION_BLOB_HEAD_SIZE)
        MIVO_THROW(mivo::io::VanteqFileFormatError("Error reading ZOR files. Calibration blob of " +
                                                   std::to_string(blob.size()) +
                                                   " bytes is shorter than its 4-byte head."));
    CalibrationBlobHead head;
    // Low byte first: a blob starting 02 00 01 00 gives typeId 2 and highPrecision 1.
    head.typeId = static_cast<uint16_t>(blob[0] | (blob[1] << 8));
    head.highPrecision = static_cast<uint16_t>(blob[2] | (blob[3] << 8));
    return head;
}

}}} // namespace MIVO::io::ZOR
