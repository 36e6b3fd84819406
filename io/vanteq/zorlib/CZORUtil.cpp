// Resource header reading and verification, and the text fixes of stored texts.
#include "io/vanteq/zorlib/CZORUtil.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"

#include <algorithm>
#include <sstream>

namespace MIVO { namespace io { namespace ZOR {

void CZORUtil::BlockVerify(const _RESOURCE_HEADER& h, _RESOURCE_TYPE expected, const uint64_t& offset,
                           _VERSION expectedVersion) {
    if (h.type == expected && h.version == ZOR_BLOCK_VERSION) return;
    std::ostringstream s;
    s << "ZOR: expected resource type: " << static_cast<int>(expected) << ", got: " << h.type
      << " current offset: " << offset << "; expected version: " << static_cast<int>(expectedVersion)
      << ", got: " << h.version;
    MIVO_THROW(mivo::io::VanteqFileFormatError(s.str()));
}

_RESOURCE_HEADER readResourceHeader(mivo::io::ZORBlockedReader& reader) {
    unsigned char b[RESOURCE_HEADER_SIZE];
    reader.read(reinterpret_cast<char*>(b), sizeof b);
    _RESOURCE_HEADER h;
    h.size = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
             (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    h.type = static_cast<uint16_t>(b[4] | (b[5] << 8));
    h.version = static_cast<uint16_t>(b[6] | (b[7] << 8));
    return h;
}

void trimTrailingNuls(std::string& s) {
    const auto last = s.find_last_not_of('\0');
    s.erase(last == std::string::npos ? 0 : last + 1);
}

void splitStringValues(std::vector<std::string>& out, const std::vector<uint8_t>& bytes, char separator,
                       size_t reserve) {
    out.clear();
    // Every piece ends with a separator byte, so no more pieces than bytes can come; a count from a
    // damaged file must not reserve beyond that.
    out.reserve(std::min(reserve, bytes.size()));
    size_t pieceStart = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<char>(bytes[i]) != separator) continue;
        out.emplace_back(reinterpret_cast<const char*>(bytes.data()) + pieceStart, i - pieceStart);
        pieceStart = i + 1;
    }
}

}}} // namespace MIVO::io::ZOR
