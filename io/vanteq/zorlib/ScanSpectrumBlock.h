// The profile spectrum block of the main raw file: one vector of intensities, stored raw
// or compressed, read in full (raw values of a mapped file are kept in place) and handed
// out converted to the element type asked for.
#pragma once

#include "io/vanteq/compression/ICompressor.h"

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace mivo { namespace io { class ZORBlockedReader; } }

namespace MIVO { namespace io { namespace ZOR {

// Element type codes of the raw format.
enum ZorDataType : std::uint8_t {
    ZOR_INT32 = 5,
    ZOR_UINT32 = 6,
    ZOR_INT64 = 7,
    ZOR_FLOAT = 9,
    ZOR_DOUBLE = 10,
    ZOR_TEXT = 11,
};

// The values of one element type: decompressed or read into values, or in place in the
// mapped file; data is their first byte (not aligned for T in the file) and byteCount
// their size.
template <class T>
struct DataVectorBlock {
    std::vector<T> values;
    const std::uint8_t* data = nullptr;
    std::uint32_t byteCount = 0;

    // Decompresses bytes into the values; a failing compressor raises VanteqFileFormatError
    // "Decompression failed; std::exception::what() = " with its text.
    void AcceptForDecompression(const std::vector<std::uint8_t>& bytes,
                                const boost::shared_ptr<mivo::compression::ICompressor>& compressor);
    void clear();
};

class ScanSpectrumBlock {
public:
    static const std::uint64_t HEAD_SIZE = 44;

    // Reads head and data of the block at the reader's position, decompressing when the
    // compressor (null allowed) supports the block's source data type. The data must lie
    // inside the block; a raw block's element size byte must match its data type.
    void Read(mivo::io::ZORBlockedReader& reader,
              const boost::shared_ptr<mivo::compression::ICompressor>& compressor);
    // The same, but raw values of a mapped file stay where they lie: the block then reads
    // the reader's memory and must not be used after the reader is gone.
    void ReadInPlace(mivo::io::ZORBlockedReader& reader,
                     const boost::shared_ptr<mivo::compression::ICompressor>& compressor);

    // The number of values read.
    int GetNumberOfEntries() const;

    // The values converted to T (unsigned 32-bit, float or double).
    template <class T>
    void GetScanDataSave(std::vector<T>& out) const;
    // The same into out, which has room for GetNumberOfEntries() values.
    template <class T>
    void CopyScanData(T* out) const;

    std::uint8_t dataType() const { return head_[20]; }
    std::uint8_t elementSize() const { return head_[21]; }
    std::uint8_t sourceDataType() const { return head_[22]; }
    std::uint32_t dataSize() const;
    std::uint64_t storedByteCount() const { return storedBytes_; }
    std::uint64_t valueByteCount() const { return valueBytes_; }

private:
    void clear();
    // Empties the values of every element type but the given one.
    void clearAllBut(std::uint8_t type);
    void readOrClear(mivo::io::ZORBlockedReader& reader,
                     const boost::shared_ptr<mivo::compression::ICompressor>& compressor, bool inPlace);
    void readBlock(mivo::io::ZORBlockedReader& reader,
                   const boost::shared_ptr<mivo::compression::ICompressor>& compressor, bool inPlace);
    void setDataSize(std::uint32_t size);

    std::uint8_t head_[HEAD_SIZE] = {};
    std::uint64_t storedBytes_ = 0;
    std::uint64_t valueBytes_ = 0;
    DataVectorBlock<std::int32_t> int32_;
    DataVectorBlock<std::uint32_t> uint32_;
    DataVectorBlock<std::int64_t> int64_;
    DataVectorBlock<float> float_;
    DataVectorBlock<double> double_;
    // Room for the compressed bytes of a block, kept from block to block.
    std::vector<std::uint8_t> packed_;
};

// A float or double as unsigned 32-bit: truncated toward zero to 64 bits, the low 32 bits
// kept; NaN, infinities and values outside the signed 64-bit range give 0.
std::uint32_t toUInt32(double v);

// The element conversion of every array read in another type than the stored one:
// floating values to unsigned 32-bit through toUInt32, everything else the numeric
// conversion; n elements of S at in (any alignment, as they lie in a file) in one pass,
// a plain copy when the types agree.
template <class T, class S>
void convertStoredElements(const std::uint8_t* in, std::size_t n, T* out) {
    if constexpr (std::is_same<T, S>::value) {
        if (n != 0)
            std::memcpy(out, in, n * sizeof(T));
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            S v;
            std::memcpy(&v, in + i * sizeof(S), sizeof(S));
            if constexpr (std::is_same<T, std::uint32_t>::value && std::is_floating_point<S>::value)
                out[i] = toUInt32(v);
            else
                out[i] = static_cast<T>(v);
        }
    }
}

template <class T, class S>
void convertElements(const S* in, std::size_t n, T* out) {
    convertStoredElements<T, S>(reinterpret_cast<const std::uint8_t*>(in), n, out);
}

}}} // namespace MIVO::io::ZOR
