// The bounded read cursor and the appending writer through which every legacy
// calibration block of a blob is read and written, with the helpers that turn a
// short read or a failed append into the format's error.
#pragma once

#include "diagnostics/ThrowHelpers.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace mivo { namespace wyrlegacy { namespace CALIBRATION {

// A cursor over bytes it does not own. The position is kept in 64 bits apart
// from the pointers, so a damaged offset can move it anywhere (even before the
// start) without pointer arithmetic: every read from outside [begin, end) fails.
class CalibBlobReadAccess {
public:
    CalibBlobReadAccess(const unsigned char* begin, const unsigned char* cursor, const unsigned char* end);

    // False, with nothing copied and the cursor unmoved, when fewer than n bytes are left.
    bool Read(void* destination, std::int64_t n);
    // No check here; the next Read refuses a position outside the blob.
    void Seek(std::int64_t position);
    // Bytes before the cursor: the start of the block read next.
    std::int64_t GetSize() const { return m_position; }
    // The cursor, for a reader that goes on behind the block just read; null
    // when a damaged offset has moved it outside [begin, end].
    const unsigned char* GetPosition() const;
    // Bytes from the cursor to the end; 0 when the cursor stands outside the blob.
    std::uint64_t GetRemaining() const;
    // Exactly at the end: a cursor moved past the end or before the start is not.
    bool AtEnd() const { return m_position >= 0 && static_cast<std::uint64_t>(m_position) == m_length; }

private:
    const unsigned char* m_begin;
    std::uint64_t m_length;
    std::int64_t m_position;
};

// Appends to the caller's vector.
class CalibBlobWriteAccess {
public:
    explicit CalibBlobWriteAccess(std::vector<unsigned char>& blob) : m_blob(blob) {}
    bool Write(const void* source, std::size_t n);

private:
    std::vector<unsigned char>& m_blob;
};

class CalibratorUtil {
public:
    template <class Access>
    static void ReadAndThrow(Access& access, unsigned char* buffer, std::int64_t bytes) {
        if (!access.Read(buffer, bytes))
            MIVO_THROW(std::runtime_error(
                "ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false: CWYRBaseException::READ_NUMBER_OF_BYTES"));
    }

    template <class Access>
    static void WriteAndThrow(Access& access, const unsigned char* buffer, std::int64_t bytes) {
        if (bytes < 0 || !access.Write(buffer, static_cast<std::size_t>(bytes)))
            MIVO_THROW(std::runtime_error(
                "WriteAndThrow: fileAccess.Write(pBuffer, Bytes) is false: CWYRBaseException::WRITE_NUMBER_OF_BYTES"));
    }
};

}}} // namespace mivo::wyrlegacy::CALIBRATION
