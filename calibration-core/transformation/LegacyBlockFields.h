// Little-endian field writers for the fixed-layout legacy calibration blocks of
// the ion-trap, linear and FTMS models (packed, so a double may sit at an odd
// offset), and the append of a finished block to a blob.
#pragma once

#include "calibration-core/transformation/TOFCalibrationBlobWriters.h"

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace mivo { namespace calibration { namespace Transformation { namespace blockbytes {

inline void putI32(unsigned char* at, std::int32_t v) { putU32(at, static_cast<std::uint32_t>(v)); }
inline void putF64(unsigned char* at, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    putU32(at, static_cast<std::uint32_t>(bits));
    putU32(at + 4, static_cast<std::uint32_t>(bits >> 32));
}
// std::invalid_argument with message: the transformator's constants cannot fill the block.
[[noreturn]] void throwBlockSourceMismatch(const std::string& message);

// The constants in the view a block needs, or the block's error.
template <class View, class Constants>
boost::shared_ptr<View> constantsAs(const boost::shared_ptr<Constants>& constants, const std::string& message) {
    const boost::shared_ptr<View> view = boost::dynamic_pointer_cast<View>(constants);
    if (!view)
        throwBlockSourceMismatch(message);
    return view;
}

// The block is filled completely before anything reaches the blob, so a
// failed fill leaves the caller's bytes as they were.
template <std::size_t N>
void appendBlock(std::vector<unsigned char>& blob, const unsigned char (&block)[N]) {
    blob.insert(blob.end(), block, block + N);
}

}}}} // namespace mivo::calibration::Transformation::blockbytes
