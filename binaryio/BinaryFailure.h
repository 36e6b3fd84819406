// The single error type of the binary streams: a system error whose code lies in
// the "binary io stream" category, so callers can tell bounds, tag and version
// failures apart while still catching a plain std::runtime_error.
#pragma once

#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <string>

namespace mivo { namespace binaryio {

struct StreamError {
    enum type {
        success = 0,
        unspecified = 1,
        positionOutOfBounds = 2,
        unexpectedMagic = 3,
        emptyVersion = 4,
        unexpectedVersion = 5,
        endOfStream = 6,
        invalidOperation = 7
    };
};

// Process-wide category object, created on first use.
const boost::system::error_category& stream_error_category();

boost::system::error_code make_error_code(StreamError::type e);

class BinaryFailure : public boost::system::system_error {
public:
    BinaryFailure(const std::string& message, boost::system::error_code code);
    BinaryFailure(const char* message, boost::system::error_code code);
    explicit BinaryFailure(const char* message);
};

}} // namespace mivo::binaryio

namespace boost { namespace system {
template <>
struct is_error_code_enum<mivo::binaryio::StreamError::type> {
    static const bool value = true;
};
}} // namespace boost::system
