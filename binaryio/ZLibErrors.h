// Error texts and initialisation failures shared by the two zlib stream adapters:
// the fixed text, then zlib's own message when it gave one, then a point.
#pragma once

#include "diagnostics/ThrowHelpers.h"

#include <zlib.h>

#include <new>
#include <stdexcept>
#include <string>

namespace mivo { namespace binaryio { namespace detail {

inline std::string zlibErrorText(const char* fixed, const z_stream& stream) {
    std::string text = fixed;
    if (stream.msg != nullptr) {
        text += ": ";
        text += stream.msg;
    }
    text += ".";
    return text;
}

[[noreturn]] inline void throwZlibError(const char* fixed, const z_stream& stream) {
    MIVO_THROW_LOCATED(std::runtime_error(zlibErrorText(fixed, stream)));
}

// The failure of inflateInit or deflateInit other than Z_OK.
[[noreturn]] inline void throwInitError(int status, const z_stream& stream) {
    if (status == Z_MEM_ERROR)
        MIVO_THROW_LOCATED(std::bad_alloc());
    throwZlibError("Unknown error during ZLib initialization", stream);
}

}}} // namespace mivo::binaryio::detail
