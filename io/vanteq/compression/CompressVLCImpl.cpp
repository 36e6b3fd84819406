// Encoder and bounded decoder of the DPCM/VLC format: an 8-byte head (magic, count), then
// the first value escaped, each further value as the difference to its predecessor, and
// an end code. The decoder trusts nothing in the stream: counts, code lengths and the end
// code are checked against the bytes it was given, by a fast loop that only runs where no
// code can reach past them and by a checked one for the rest.
#include "io/vanteq/compression/CompressVLCImpl.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq/compression/BitStream.h"

#include <limits>
#include <stdexcept>

namespace mivo { namespace compression {

namespace {

const std::uint32_t kMagicSigned = 0xBCA3;
const std::uint32_t kMagicUnsigned = 0xBCA2;
const std::uint64_t kHeadBytes = kCodeStreamHeadBytes;

// Lower bound of the magnitudes of difference class k (0 to 6); 2032 and more are escaped.
const std::uint32_t kClassBase[7] = {0, 16, 48, 112, 240, 496, 1008};
const std::uint32_t kEscapeMagnitude = 2032;

const unsigned kEscapeBits = 40; // 0x01 in 8 bits, then the value in 32
const unsigned kEndBits = 16;    // 0x00, 0x01
const unsigned kShortestCode = 6;

template <class T>
void encode(const T* src, std::uint32_t count, std::uint32_t magic, std::vector<std::uint8_t>& out,
            std::uint8_t** dst, std::uint32_t* dstBytes) {
    // The escape code (5 bytes) is the longest per value.
    startCodeStream(out, magic, count);
    std::uint64_t total = kHeadBytes;
    if (count > 0) {
        BitWriter bits(out.data() + kHeadBytes);
        std::uint32_t previous = static_cast<std::uint32_t>(src[0]);
        bits.put(0x01, 8);
        bits.put(previous, 32);
        for (std::uint32_t i = 1; i < count; ++i) {
            const std::uint32_t value = static_cast<std::uint32_t>(src[i]);
            const std::uint32_t d = value - previous;
            previous = value;
            const bool negative = (d >> 31) != 0;
            const std::uint32_t m = negative ? 0u - d : d;
            if (m >= kEscapeMagnitude) {
                bits.put(0x01, 8);
                bits.put(value, 32);
                continue;
            }
            // Class k holds magnitudes 16 * (2^k - 1) to 16 * (2^(k+1) - 1) - 1.
            const unsigned k = static_cast<unsigned>(31 - __builtin_clz(m + 16)) - 4;
            const unsigned n = 4 + k;
            const std::uint32_t code = (((m - kClassBase[k]) | (1u << n)) << 1) | (negative ? 1u : 0u);
            bits.put(code, 2 * n - 2);
        }
        bits.put(0x00, 8);
        bits.put(0x01, 8);
        bits.flush();
        total += (bits.bitsWritten() + 7) / 8;
    }
    if (total > std::numeric_limits<std::uint32_t>::max())
        MIVO_THROW(std::length_error("vlc compressor: compressed data exceed 4 GiB"));
    *dst = out.data();
    *dstBytes = static_cast<std::uint32_t>(total);
}

[[noreturn]] void countMismatch() {
    MIVO_THROW(std::runtime_error("!(originalSize == *integerInDestination)"));
}

using Cursor = DecodeCursor;

// The checked decoder: every code is checked to lie inside the data and every value against
// the count before it is written. It decodes whole streams on the checked path and the last
// words (and whatever made the fast loop stop) after the fast one.
template <class T>
void decodeChecked(const BitReader& reader, std::uint32_t count, T* out, Cursor c) {
    const std::uint64_t available = reader.bits();
    std::uint64_t produced = c.produced;
    std::uint32_t running = c.running;
    std::uint64_t pos = c.pos;
    for (;;) {
        const std::uint32_t window = reader.peek32(pos);
        const unsigned zeros = window == 0 ? 32u : static_cast<unsigned>(__builtin_clz(window));
        unsigned length;
        if (zeros <= 6) {
            const unsigned n = 4 + zeros;
            length = 2 * n - 2;
            const std::uint32_t code = window >> (32 - length);
            const std::uint32_t m = ((code >> 1) & ((1u << n) - 1)) + kClassBase[zeros];
            running = (code & 1) ? running - m : running + m;
        } else if (zeros == 7) {
            length = kEscapeBits;
            if (pos + length <= available)
                running = reader.peek32(pos + 8);
        } else {
            length = kEndBits;
            if (pos + length > available)
                countMismatch(); // the data end without an end code
            if ((window >> 16) != 0x0001)
                MIVO_THROW(std::runtime_error("vlc compressor: malformed code stream"));
            break;
        }
        if (pos + length > available)
            countMismatch(); // the data end inside a code, before any end code
        pos += length;
        if (produced == count)
            countMismatch(); // more values than the head declares
        out[produced++] = static_cast<T>(running);
    }
    if (produced != count)
        countMismatch();
}

// Values a group of class codes may write: one 64-bit load shows at least 57 bits, and
// three codes of at most 18 bits always fit, longer groups only when their codes are short
// (nine of the 6-bit codes of a quiet baseline).
const unsigned kGroupValues = 8;
const unsigned kLongestClassCode = 18;

// The difference each class code stands for, indexed by the code without its leading zero
// bits: class k's codes are its leading one, 4 + k magnitude bits and the sign, so the
// classes fill the disjoint ranges [2^(5+k), 2^(6+k)) of one table of 4096 entries.
struct DifferenceTable {
    std::uint32_t d[4096];
    DifferenceTable() : d() {
        for (unsigned k = 0; k < 7; ++k) {
            const unsigned n = 4 + k;
            for (std::uint32_t field = 0; field < (1u << n); ++field)
                for (std::uint32_t sign = 0; sign < 2; ++sign) {
                    const std::uint32_t m = field + kClassBase[k];
                    d[(((1u << n) | field) << 1) | sign] = sign ? 0u - m : m;
                }
        }
    }
};
const DifferenceTable kDifferences;

// The fast loop: no check per code, because it runs only while an 8-byte load at the
// position stays inside the data (every code then lies inside it too) and while a whole
// group of values fits below the count. It stops at the first code that is neither a
// difference nor an escape, so end codes and damage are left to the checked decoder,
// which starts exactly where this one stopped.
inline __attribute__((always_inline)) void fastLoop(const std::uint8_t* code, std::uint64_t bytes,
                                                    std::uint32_t count, std::uint32_t* out, Cursor& c) {
    if (bytes < 8 || count < kGroupValues)
        return;
    const std::uint64_t lastLoad = bytes - 8;
    const std::uint64_t lastGroup = count - kGroupValues;
    std::uint64_t pos = c.pos;
    std::uint64_t produced = c.produced;
    std::uint32_t running = c.running;
    while (produced <= lastGroup && (pos >> 3) <= lastLoad) {
        std::uint64_t w = loadWindow(code, pos);
        unsigned zeros = static_cast<unsigned>(__builtin_clzll(w));
        if (zeros > 7)
            break;
        if (zeros == 7) {
            running = static_cast<std::uint32_t>(w >> 24);
            out[produced++] = running;
            pos += kEscapeBits;
            continue;
        }
        unsigned used = 0;
        for (unsigned k = 0; k < kGroupValues; ++k) {
            zeros = static_cast<unsigned>(__builtin_clzll(w));
            const unsigned length = 6 + 2 * zeros;
            if (zeros > 6 || (k >= 3 && used + length > kWindowBits))
                break;
            running += kDifferences.d[w >> (64 - length)];
            out[produced++] = running;
            w <<= length;
            used += length;
        }
        pos += used;
    }
    static_assert(3 * kLongestClassCode <= kWindowBits, "three codes fit one load");
    c.pos = pos;
    c.produced = produced;
    c.running = running;
}

MIVO_FAST_BIT_SCAN void fastLoopBitScan(const std::uint8_t* code, std::uint64_t bytes, std::uint32_t count,
                                        std::uint32_t* out, Cursor& c) {
    fastLoop(code, bytes, count, out, c);
}

void fastLoopBase(const std::uint8_t* code, std::uint64_t bytes, std::uint32_t count, std::uint32_t* out,
                  Cursor& c) {
    fastLoop(code, bytes, count, out, c);
}

// Decodes straight into dst, which never grows beyond the count of the head: that count
// is refused up front when the code stream is too short to hold it, so a hostile head
// cannot make the decoder allocate more than a small multiple of its input.
template <class T>
void decode(const std::vector<std::uint8_t>& src, std::vector<T>& dst, DecoderPath path) {
    if (src.size() < kHeadBytes)
        MIVO_THROW(std::runtime_error("!(bytesInSource >= g_compressionOffset)"));
    // Either magic is accepted by either operation: the signedness is the caller's.
    const std::uint32_t count = loadLittle32(src.data() + 4);
    const std::uint8_t* code = src.data() + kHeadBytes;
    const std::uint64_t codeBytes = src.size() - kHeadBytes;
    const BitReader reader(code, codeBytes);
    const std::uint64_t available = reader.bits();
    if (available < 2) {
        if (count != 0)
            countMismatch();
        dst.clear();
        return;
    }
    // Every value takes at least the shortest code; the running value starts at 0, so even the
    // first one may be a difference (the encoder escapes it, but the format does not require that).
    const std::uint64_t leastBits = kShortestCode * std::uint64_t(count) + kEndBits;
    if (leastBits > available)
        countMismatch();

    dst.resize(count);
    Cursor c;
    if (path != DecoderPath::checked) {
        // Signed and unsigned values are the same words; the loop writes them as unsigned.
        std::uint32_t* out = reinterpret_cast<std::uint32_t*>(dst.data());
        if (useFastBitScan(path))
            fastLoopBitScan(code, codeBytes, count, out, c);
        else
            fastLoopBase(code, codeBytes, count, out, c);
    }
    decodeChecked(reader, count, dst.data(), c);
}

} // namespace

std::string CompressVLCImpl::GetIdString() const { return "4F1EA0CB-5A6A-43ED-9562-D6D873034577"; }

std::string CompressVLCImpl::GetDescription() const { return "DPCM/VLC based compressor"; }

bool CompressVLCImpl::IsSupportedDataType(std::uint32_t dataType) const {
    return dataType == 5 || dataType == 6;
}

void CompressVLCImpl::CompressUInt32(const std::uint32_t* src, std::uint32_t count, std::uint8_t** dst,
                                     std::uint32_t* dstBytes) {
    if (src == nullptr || dst == nullptr || dstBytes == nullptr)
        MIVO_THROW(std::invalid_argument("vlc compressor - invalid uint32 compression input"));
    encode(src, count, kMagicUnsigned, output_, dst, dstBytes);
}

void CompressVLCImpl::CompressInt32(const std::int32_t* src, std::uint32_t count, std::uint8_t** dst,
                                    std::uint32_t* dstBytes) {
    if (src == nullptr || dst == nullptr || dstBytes == nullptr)
        MIVO_THROW(std::invalid_argument("vlc compressor - invalid int32 compression input"));
    encode(src, count, kMagicSigned, output_, dst, dstBytes);
}

void CompressVLCImpl::DecompressUInt32(const std::vector<std::uint8_t>& src, std::vector<std::uint32_t>& dst) {
    if (src.empty())
        MIVO_THROW(std::invalid_argument("vlc compressor: uint32_t decompression invalid source data"));
    if (src.data() == nullptr)
        MIVO_THROW(std::invalid_argument("vlc compressor - invalid uint32 decompression input"));
    decode(src, dst, decoderPath());
}

void CompressVLCImpl::DecompressInt32(const std::vector<std::uint8_t>& src, std::vector<std::int32_t>& dst) {
    if (src.empty())
        MIVO_THROW(std::invalid_argument("vlc compressor: int32_t decompression invalid source data"));
    if (src.data() == nullptr)
        MIVO_THROW(std::invalid_argument("vlc compressor - invalid int32 decompression input"));
    decode(src, dst, decoderPath());
}

}} // namespace mivo::compression
