// The "binary io stream" error category and the stream error built on it; the
// category messages are part of every what() text a stream failure produces.
#include "binaryio/BinaryFailure.h"

namespace mivo { namespace binaryio {

namespace {

// Turns the integer inside an error code back into text; it holds no state, so one shared instance
// is enough.
class StreamErrorCategory : public boost::system::error_category {
public:
    const char* name() const noexcept override { return "binary io stream"; }

    std::string message(int value) const override {
        switch (value) {
        case StreamError::success: return "Success";
        case StreamError::unspecified: return "Unspecified stream error";
        case StreamError::positionOutOfBounds: return "Binary position out of bounds";
        case StreamError::unexpectedMagic: return "Unexpected magic number";
        case StreamError::emptyVersion: return "Empty version number";
        case StreamError::unexpectedVersion: return "Unexpected version number";
        case StreamError::endOfStream: return "End of stream";
        case StreamError::invalidOperation: return "Invalid operation";
        // A code can be built from any integer, so numbers outside the enum still get a text.
        default: return "Unknown stream error";
        }
    }
};

} // namespace

// Boost normally tells categories apart by address, so stream codes must all refer to this one
// object. Being a function-local static, it is built on first use, even when that happens during
// another file's static initialization.
const boost::system::error_category& stream_error_category() {
    static const StreamErrorCategory category;
    return category;
}

boost::system::error_code make_error_code(StreamError::type e) {
    return boost::system::error_code(static_cast<int>(e), stream_error_category());
}

// The base class joins the message and the code's own text: "Read failed" with endOfStream gives a
// what() that begins "Read failed: End of stream".
BinaryFailure::BinaryFailure(const std::string& message, boost::system::error_code code)
    : boost::system::system_error(code, message) {}

BinaryFailure::BinaryFailure(const char* message, boost::system::error_code code)
    : boost::system::system_error(code, message) {}

// Without a code the failure counts as unspecified, so what() also carries "Unspecified stream
// error".
BinaryFailure::BinaryFailure(const char* message)
    : boost::system::system_error(make_error_code(StreamError::unspecified), message) {}

}} // namespace mivo::binaryio
