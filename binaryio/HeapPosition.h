// Position arithmetic shared by the memory streams: where a seek lands, computed
// without any signed or unsigned overflow so that a hostile offset cannot wrap.
#pragma once

#include "binaryio/BinaryBase.h"

#include <boost/numeric/conversion/cast.hpp>

#include <cstdint>

namespace mivo { namespace binaryio { namespace detail {

enum class SeekResult { moved, outOfBounds, ignored };

// Candidate position for (from, offset) against [0, size]; an unknown origin is ignored.
inline SeekResult seekTarget(std::uint64_t position, std::uint64_t size, origin::type from,
                             std::int64_t offset, std::uint64_t& target) {
    // Magnitude of a negative offset, valid for INT64_MIN as well.
    const std::uint64_t magnitude =
        offset < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(offset) : static_cast<std::uint64_t>(offset);
    switch (from) {
    case origin::begin:
        if (offset < 0 || magnitude > size)
            return SeekResult::outOfBounds;
        target = magnitude;
        return SeekResult::moved;
    case origin::current:
        if (offset >= 0) {
            if (magnitude > size - position)
                return SeekResult::outOfBounds;
            target = position + magnitude;
        } else {
            if (magnitude > position)
                return SeekResult::outOfBounds;
            target = position - magnitude;
        }
        return SeekResult::moved;
    case origin::end:
        if (offset < 0 || magnitude > size)
            return SeekResult::outOfBounds;
        target = size - magnitude;
        return SeekResult::moved;
    }
    return SeekResult::ignored;
}

// Positions and sizes leave the streams as signed 64-bit values or not at all.
inline std::int64_t asSigned(std::uint64_t value) { return boost::numeric_cast<std::int64_t>(value); }

}}} // namespace mivo::binaryio::detail
