// Reading of profile spectrum blocks: the head, then the data raw or through the
// analysis's compressor, with every size from the block checked against the block before
// anything is allocated; and the element conversions of the stored values.
#include "io/vanteq/zorlib/ScanSpectrumBlock.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/zorlib/BlockCursor.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"

#include <cstring>
#include <limits>
#include <exception>
#include <string>

namespace MIVO { namespace io { namespace ZOR {

namespace {

using mivo::compression::ICompressor;
using mivo::io::VanteqFileFormatError;

// 4 or 8 for the element types of profile data, 0 for any other code.
std::uint8_t elementSizeOf(std::uint8_t type) {
    switch (type) {
    case ZOR_INT32:
    case ZOR_UINT32:
    case ZOR_FLOAT:
        return 4;
    case ZOR_INT64:
    case ZOR_DOUBLE:
        return 8;
    // Callers use 0 as the test for an unknown type.
    default:
        return 0;
    }
}

// One overload per element type, so that the AcceptForDecompression template reaches the matching
// compressor method through the type of its vector.
void decompressInto(const std::vector<std::uint8_t>& b, const boost::shared_ptr<ICompressor>& c,
                    std::vector<std::int32_t>& v) {
    c->DecompressInt32(b, v);
}
void decompressInto(const std::vector<std::uint8_t>& b, const boost::shared_ptr<ICompressor>& c,
                    std::vector<std::uint32_t>& v) {
    c->DecompressUInt32(b, v);
}
void decompressInto(const std::vector<std::uint8_t>& b, const boost::shared_ptr<ICompressor>& c,
                    std::vector<std::int64_t>& v) {
    c->DecompressInt64(b, v);
}
void decompressInto(const std::vector<std::uint8_t>& b, const boost::shared_ptr<ICompressor>& c,
                    std::vector<float>& v) {
    c->DecompressFloat(b, v);
}
void decompressInto(const std::vector<std::uint8_t>& b, const boost::shared_ptr<ICompressor>& c,
                    std::vector<double>& v) {
    c->DecompressDouble(b, v);
}

template <class T>
const std::uint8_t* firstByte(const std::vector<T>& values) {
    // An empty vector gives a null pointer by rule, whatever data() would return for it.
    return values.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(values.data());
}

// Takes count little-endian values of T at the cursor in place when asked to and the file is
// mapped, else reads them into the block's values. The values of the previous block of this
// type are overwritten, not zeroed first: resize only initialises elements beyond the previous
// size, and the read fills every element or fails.
template <class T>
void readRaw(BlockCursor& cursor, std::uint64_t count, DataVectorBlock<T>& block, bool inPlace) {
    const std::uint64_t bytes = count * sizeof(T);
    // In place, data points into the mapped file and values is left unused; otherwise the null
    // result leads to the copying path below.
    block.data = inPlace ? cursor.view(bytes, "scan spectrum data") : nullptr;
    if (block.data == nullptr) {
        block.values.resize(static_cast<std::size_t>(count));
        cursor.read(block.values.data(), bytes, "scan spectrum data");
        block.data = firstByte(block.values);
    }
    block.byteCount = static_cast<std::uint32_t>(bytes);
}

[[noreturn]] void unknownScanDataType() {
    MIVO_THROW(VanteqFileFormatError("FAULT_BASE_UNKNOWN_DATA_TYPE, __FILE__,__LINE__, unknown scan data type"));
}

template <class T, class S>
void copyAll(const DataVectorBlock<S>& block, T* out) {
    // The element count comes from the stored type, not the target type: 24 bytes of double are 3
    // elements, whatever T is.
    convertStoredElements<T, S>(block.data, block.byteCount / sizeof(S), out);
}

} // namespace

// Truncates toward zero and keeps the low 32 bits. Going through a signed 64-bit integer keeps
// negative and large values defined, where a direct cast to 32 bits would be undefined behaviour.
std::uint32_t toUInt32(double v) {
    // Both bounds are exact doubles; the signed 64-bit range is [-2^63, 2^63).
    const double lo = -9223372036854775808.0;
    const double hi = 9223372036854775808.0;
    if (!(v >= lo && v < hi)) // also false for NaN
        return 0;
    // -1.0 becomes 4294967295, 4294967297.0 becomes 1 and 2.9 becomes 2.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(v)));
}

template <class T>
void DataVectorBlock<T>::AcceptForDecompression(const std::vector<std::uint8_t>& bytes,
                                                const boost::shared_ptr<ICompressor>& compressor) {
    // Any standard exception from the compressor is turned into a file format error that keeps its
    // message, so callers have one type to handle for undecodable data.
    try {
        decompressInto(bytes, compressor, values);
    } catch (const std::exception& e) {
        MIVO_THROW(VanteqFileFormatError(std::string("Decompression failed; std::exception::what() = ") + e.what()));
    }
    // Multiplied in 64 bits so that the check below sees the true size: 536870912 doubles make
    // 4294967296 bytes, one more than byteCount can hold.
    const std::uint64_t size = std::uint64_t(values.size()) * sizeof(T);
    if (size > std::numeric_limits<std::uint32_t>::max())
        MIVO_THROW(VanteqFileFormatError("reading scan: decompressed data exceed 4 GiB"));
    // Set only after decompression, since filling the vector may move its storage.
    data = firstByte(values);
    byteCount = static_cast<std::uint32_t>(size);
}

template <class T>
void DataVectorBlock<T>::clear() {
    // The vector keeps its capacity for the next block. The pointer has to go as well, as it may
    // refer to these elements or to the mapped file.
    values.clear();
    data = nullptr;
    byteCount = 0;
}

// The member templates are defined in this source file only, so each element type used elsewhere
// needs its instantiation here.
template struct DataVectorBlock<std::int32_t>;
template struct DataVectorBlock<std::uint32_t>;
template struct DataVectorBlock<std::int64_t>;
template struct DataVectorBlock<float>;
template struct DataVectorBlock<double>;

// Bytes 24 to 27 of the head. In a raw block they count elements; in a compressed one they give
// the packed size in bytes, which readBlock replaces with the decompressed size in bytes.
std::uint32_t ScanSpectrumBlock::dataSize() const {
    std::uint32_t v;
    std::memcpy(&v, head_ + 24, 4);
    return v; // the raw files and this host are both little-endian
}

void ScanSpectrumBlock::setDataSize(std::uint32_t size) { std::memcpy(head_ + 24, &size, 4); }

void ScanSpectrumBlock::clear() {
    std::memset(head_, 0, sizeof head_);
    storedBytes_ = 0;
    valueBytes_ = 0;
    int32_.clear();
    uint32_.clear();
    int64_.clear();
    float_.clear();
    double_.clear();
}

// Empties the vectors of the other types, so that at most one holds values. A code that matches
// none of the five empties them all.
void ScanSpectrumBlock::clearAllBut(std::uint8_t type) {
    if (type != ZOR_INT32) int32_.clear();
    if (type != ZOR_UINT32) uint32_.clear();
    if (type != ZOR_INT64) int64_.clear();
    if (type != ZOR_FLOAT) float_.clear();
    if (type != ZOR_DOUBLE) double_.clear();
}

// Raw values are copied into the block's own vectors, so they do not depend on the file staying
// mapped.
void ScanSpectrumBlock::Read(mivo::io::ZORBlockedReader& reader, const boost::shared_ptr<ICompressor>& compressor) {
    readOrClear(reader, compressor, false);
}

// Raw values may stay in the mapped file, in which case the block's data pointers are valid only
// as long as the mapping. Compressed data still ends up in the block's own vectors.
void ScanSpectrumBlock::ReadInPlace(mivo::io::ZORBlockedReader& reader,
                                    const boost::shared_ptr<ICompressor>& compressor) {
    readOrClear(reader, compressor, true);
}

void ScanSpectrumBlock::readOrClear(mivo::io::ZORBlockedReader& reader, const boost::shared_ptr<ICompressor>& compressor,
                                    bool inPlace) {
    // A failed read leaves no half of the previous or of this block behind.
    try {
        readBlock(reader, compressor, inPlace);
    } catch (...) {
        clear();
        throw;
    }
}

void ScanSpectrumBlock::readBlock(mivo::io::ZORBlockedReader& reader,
                                  const boost::shared_ptr<ICompressor>& compressor, bool inPlace) {
    // Until the block is complete nothing of it counts: every byte count is 0. The values of
    // the type read raw keep their elements for readRaw to overwrite.
    std::memset(head_, 0, sizeof head_);
    storedBytes_ = 0;
    valueBytes_ = 0;
    int32_.data = nullptr;
    int32_.byteCount = 0;
    uint32_.data = nullptr;
    uint32_.byteCount = 0;
    int64_.data = nullptr;
    int64_.byteCount = 0;
    float_.data = nullptr;
    float_.byteCount = 0;
    double_.data = nullptr;
    double_.byteCount = 0;
    _RESOURCE_HEADER header;
    BlockCursor cursor =
        BlockCursor::openBlock(reader, header, HEAD_SIZE, "Scan spectrum block", RESTYPE_SCAN_SPECTRUM, true);
    // openBlock has already consumed the 8 header bytes, so they are put back from the parsed
    // fields; head_ then mirrors the stored head at its original offsets.
    std::memcpy(head_, &header.size, 4);
    std::memcpy(head_ + 4, &header.type, 2);
    std::memcpy(head_ + 6, &header.version, 2);
    cursor.read(head_ + 8, HEAD_SIZE - 8, "scan spectrum head");

    // The compressor decides the path: without one, or with one that does not support the source
    // type, the data is taken as raw.
    if (compressor && compressor->IsSupportedDataType(sourceDataType())) {
        clearAllBut(0xff);
        // Has to come before the switch on dataType(), which selects the vector to decompress
        // into.
        head_[20] = head_[22];
        const std::uint32_t size = dataSize();
        storedBytes_ = size;
        // Checked before the resize, so a damaged size fails here instead of causing an allocation
        // of up to 4 GiB.
        cursor.requireRoom(size, 1, "scan spectrum data size");
        // packed_ is a member, so its storage is reused from block to block.
        packed_.resize(size);
        cursor.read(packed_.data(), size, "scan spectrum data");
        const std::vector<std::uint8_t>& bytes = packed_;
        std::uint32_t decompressed = 0;
        switch (dataType()) {
        case ZOR_INT32:
            int32_.AcceptForDecompression(bytes, compressor);
            decompressed = int32_.byteCount;
            break;
        case ZOR_UINT32:
            uint32_.AcceptForDecompression(bytes, compressor);
            decompressed = uint32_.byteCount;
            break;
        case ZOR_INT64:
            int64_.AcceptForDecompression(bytes, compressor);
            decompressed = int64_.byteCount;
            break;
        case ZOR_FLOAT:
            float_.AcceptForDecompression(bytes, compressor);
            decompressed = float_.byteCount;
            break;
        case ZOR_DOUBLE:
            double_.AcceptForDecompression(bytes, compressor);
            decompressed = double_.byteCount;
            break;
        // Reached when the compressor accepts a type for which this block has no vector.
        default:
            MIVO_THROW(VanteqFileFormatError("DATA_TYPE, __FILE__,__LINE__, reading scan: unknown data type for intensities"));
        }
        // From here on the head describes the unpacked values: 100 floats leave an element size of
        // 4 and a data size of 400.
        head_[21] = elementSizeOf(dataType());
        setDataSize(decompressed);
        valueBytes_ = decompressed;
    } else {
        const std::uint8_t size = elementSizeOf(dataType());
        if (size == 0)
            MIVO_THROW(VanteqFileFormatError(
                "FAULT_BASE_UNKNOWN_DATA_TYPE, __FILE__,__LINE__, reading scan: unknown data type for intensities"));
        // The element size follows from the type; the byte that repeats it is only checked.
        if (elementSize() != size)
            reader.formatError("Scan spectrum block at offset " + std::to_string(cursor.begin()) + " has element size " +
                               std::to_string(elementSize()) + " for data type " + std::to_string(dataType()) + ".");
        // A count of elements, not bytes: 1000 doubles need 8000 bytes of room in the block. It is
        // widened to 64 bits so that the products with the element size cannot wrap.
        const std::uint64_t count = dataSize();
        cursor.requireRoom(count, size, "scan spectrum value count");
        // Spares the vector of the current type, whose old elements readRaw overwrites without
        // zeroing them first.
        clearAllBut(dataType());
        switch (dataType()) {
        case ZOR_INT32: readRaw(cursor, count, int32_, inPlace); break;
        case ZOR_UINT32: readRaw(cursor, count, uint32_, inPlace); break;
        case ZOR_INT64: readRaw(cursor, count, int64_, inPlace); break;
        case ZOR_FLOAT: readRaw(cursor, count, float_, inPlace); break;
        // Only double can get here, because the element size check above has thrown for unknown
        // codes.
        default: readRaw(cursor, count, double_, inPlace); break;
        }
        valueBytes_ = count * size;
    }
    storedBytes_ = valueBytes_;
}

// Derived from the byte count of the current type's vector block, so it holds for raw, in-place
// and decompressed data alike. The largest result, 4294967295 / 4 = 1073741823, fits an int.
int ScanSpectrumBlock::GetNumberOfEntries() const {
    switch (dataType()) {
    case ZOR_INT32: return static_cast<int>(int32_.byteCount / 4);
    case ZOR_UINT32: return static_cast<int>(uint32_.byteCount / 4);
    case ZOR_FLOAT: return static_cast<int>(float_.byteCount / 4);
    case ZOR_INT64: return static_cast<int>(int64_.byteCount / 8);
    case ZOR_DOUBLE: return static_cast<int>(double_.byteCount / 8);
    default:
        MIVO_THROW(VanteqFileFormatError(
            "FAULT_BASE_UNKNOWN_DATA_TYPE, __FILE__,__LINE__, ScanSpectrumBlock::GetNumberOfEntries"));
    }
}

// Converts each stored value to T. The caller must provide room for GetNumberOfEntries() elements,
// as nothing here knows the size of out.
template <class T>
void ScanSpectrumBlock::CopyScanData(T* out) const {
    switch (dataType()) {
    case ZOR_INT32: copyAll(int32_, out); break;
    case ZOR_UINT32: copyAll(uint32_, out); break;
    case ZOR_INT64: copyAll(int64_, out); break;
    case ZOR_FLOAT: copyAll(float_, out); break;
    case ZOR_DOUBLE: copyAll(double_, out); break;
    default: unknownScanDataType();
    }
}

template <class T>
void ScanSpectrumBlock::GetScanDataSave(std::vector<T>& out) const {
    // Tested before out is touched, so an unknown type leaves the caller's vector as it was.
    if (elementSizeOf(dataType()) == 0)
        unknownScanDataType();
    // Sizes the vector to exactly what CopyScanData writes. A block without values gives an empty
    // vector and a copy of zero elements.
    out.resize(static_cast<std::size_t>(GetNumberOfEntries()));
    CopyScanData(out.data());
}

// The target types callers can link against; a further one needs a line here for both templates.
template void ScanSpectrumBlock::GetScanDataSave<std::uint32_t>(std::vector<std::uint32_t>&) const;
template void ScanSpectrumBlock::GetScanDataSave<float>(std::vector<float>&) const;
template void ScanSpectrumBlock::GetScanDataSave<double>(std::vector<double>&) const;
template void ScanSpectrumBlock::CopyScanData<std::uint32_t>(std::uint32_t*) const;
template void ScanSpectrumBlock::CopyScanData<float>(float*) const;
template void ScanSpectrumBlock::CopyScanData<double>(double*) const;

}}} // namespace MIVO::io::ZOR
