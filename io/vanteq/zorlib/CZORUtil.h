// Small helpers every block parser shares: reading and verifying a resource
// header, and the two text fixes of stored texts.
#pragma once

#include "io/vanteq/zorlib/ZORResource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace io { class ZORBlockedReader; } }

namespace MIVO { namespace io { namespace ZOR {

class CZORUtil {
public:
    // Succeeds when h has the expected type and the version 0xBFA0; expectedVersion is only printed.
    static void BlockVerify(const _RESOURCE_HEADER& h, _RESOURCE_TYPE expected, const uint64_t& offset,
                            _VERSION expectedVersion);
};

// The 8-byte header at the reader's position; the reader then stands after it.
_RESOURCE_HEADER readResourceHeader(mivo::io::ZORBlockedReader& reader);

// Removes all trailing NUL characters.
void trimTrailingNuls(std::string& s);

// Splits bytes into the pieces that end with the separator (separator removed); bytes after the
// last separator are dropped.
void splitStringValues(std::vector<std::string>& out, const std::vector<uint8_t>& bytes, char separator,
                       size_t reserve);

}}} // namespace MIVO::io::ZOR
