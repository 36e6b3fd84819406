// Bounds of the blob read cursor and the vector writer.
#include "calibration-core/legacycalibration/serialization/CalibratorUtil.h"

#include <cstring>

namespace mivo { namespace wyrlegacy { namespace CALIBRATION {

// The cursor is a signed offset from the start that Read advances and Seek sets unchecked, so the
// accessors test for a negative value before the cast to unsigned, which would turn it into a huge
// number.
CalibBlobReadAccess::CalibBlobReadAccess(const unsigned char* begin, const unsigned char* cursor,
                                         const unsigned char* end)
    : m_begin(begin), m_length(static_cast<std::uint64_t>(end - begin)), m_position(cursor - begin) {}

std::uint64_t CalibBlobReadAccess::GetRemaining() const {
    if (m_position < 0 || static_cast<std::uint64_t>(m_position) >= m_length)
        return 0;
    return m_length - static_cast<std::uint64_t>(m_position);
}

const unsigned char* CalibBlobReadAccess::GetPosition() const {
    if (m_position < 0 || static_cast<std::uint64_t>(m_position) > m_length)
        return nullptr;
    return m_begin + m_position;
}

bool CalibBlobReadAccess::Read(void* destination, std::int64_t n) {
    if (n < 0 || m_position < 0 || static_cast<std::uint64_t>(m_position) > m_length)
        return false;
    // Compares n with the bytes left instead of adding it to the position, so the test cannot
    // overflow. With length 10 and position 8, n = 2 passes and ends at 10, n = 3 fails.
    if (static_cast<std::uint64_t>(n) > m_length - static_cast<std::uint64_t>(m_position))
        return false;
    // A read of zero bytes succeeds without memcpy, which may not be given a null pointer even for
    // a zero count.
    if (n > 0)
        std::memcpy(destination, m_begin + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return true;
}

void CalibBlobReadAccess::Seek(std::int64_t position) { m_position = position; }

bool CalibBlobWriteAccess::Write(const void* source, std::size_t n) {
    const unsigned char* bytes = static_cast<const unsigned char*>(source);
    m_blob.insert(m_blob.end(), bytes, bytes + n);
    return true;
}

}}} // namespace mivo::wyrlegacy::CALIBRATION
