// Encoder and bounded decoder of VLI2 code streams. Every code is checked to lie inside
// the data before it is used, and runs of zeros may not reach past the declared count.
#include "io/vanteq/compression/VariableCoder2.h"

#include "diagnostics/ThrowHelpers.h"

#include <algorithm>
#include <stdexcept>

namespace mivo { namespace compression {

namespace {

const unsigned kEndPrefixLength = 16;

[[noreturn]] void countMismatch() {
    MIVO_THROW(std::runtime_error("!(originalSize == *integerInDestination)"));
}

[[noreturn]] void endedEarly() {
    MIVO_THROW(std::runtime_error("vli2 compressor: code stream ends before its end code"));
}

// Differences of up to 28 bits make groups of at least two codes per load.
const unsigned kFastValueBits = 28;
const unsigned kGroupValues = 7;
// The lengths of the difference codes of the first prefixes, five bits each (0: not one).
const unsigned kPackedLengths = 12;
// The widest difference code looked up whole (a table of 2^13 entries).
const unsigned kMostTableWidth = 11;

using FastEntry = VariableCoder2::FastEntry;
using Cursor = DecodeCursor;

// The fast loop: no check per code, because it runs only while an 8-byte load at the
// position stays inside the data (every code it takes then lies inside it too) and while
// a whole group of values fits in out. It stops at any code its table leaves to the
// checked walk (the end code, unknown prefixes, zero runs past out), which then goes on
// from exactly there.
inline __attribute__((always_inline)) void fastLoop(const FastEntry* table, std::uint64_t lengths,
                                                    const std::uint32_t* differences, const std::uint8_t* code,
                                                    std::uint64_t bytes, std::uint32_t* out,
                                                    std::uint64_t capacity, Cursor& c) {
    if (bytes < 8 || capacity < kGroupValues)
        return;
    const std::uint64_t lastLoad = bytes - 8;
    const std::uint64_t lastGroup = capacity - kGroupValues;
    std::uint64_t pos = c.pos;
    std::uint64_t produced = c.produced;
    std::uint32_t running = c.running;
    while (produced <= lastGroup && (pos >> 3) <= lastLoad) {
        std::uint64_t w = loadWindow(code, pos);
        unsigned zeros = static_cast<unsigned>(__builtin_clzll(w));
        const FastEntry& first = table[zeros];
        if (first.kind == FastEntry::raw) {
            running += static_cast<std::uint32_t>((w << (zeros + 1)) >> 32);
            out[produced++] = running;
            pos += first.length;
            continue;
        }
        if (first.kind == FastEntry::zeroRun) {
            const std::uint32_t run = static_cast<std::uint32_t>((w << (zeros + 1)) >> 32);
            if (run > capacity - produced)
                break;
            std::fill(out + produced, out + produced + run, running);
            produced += run;
            pos += first.length;
            continue;
        }
        if (first.kind != FastEntry::value)
            break;
        unsigned used = 0;
        for (unsigned k = 0; k < kGroupValues; ++k) {
            zeros = static_cast<unsigned>(__builtin_clzll(w));
            // The length from a register rather than the table: it is what the next code waits for.
            const unsigned length = zeros < kPackedLengths ? (lengths >> (5 * zeros)) & 31u : 0u;
            if (length == 0 || used + length > kWindowBits)
                break;
            running += differences[w >> (64 - length)];
            out[produced++] = running;
            w <<= length;
            used += length;
        }
        pos += used;
    }
    c.pos = pos;
    c.produced = produced;
    c.running = running;
}

MIVO_FAST_BIT_SCAN void fastLoopBitScan(const FastEntry* table, std::uint64_t lengths,
                                        const std::uint32_t* differences, const std::uint8_t* code,
                                        std::uint64_t bytes, std::uint32_t* out, std::uint64_t capacity, Cursor& c) {
    fastLoop(table, lengths, differences, code, bytes, out, capacity, c);
}

void fastLoopBase(const FastEntry* table, std::uint64_t lengths, const std::uint32_t* differences,
                  const std::uint8_t* code, std::uint64_t bytes, std::uint32_t* out, std::uint64_t capacity,
                  Cursor& c) {
    fastLoop(table, lengths, differences, code, bytes, out, capacity, c);
}

} // namespace

VariableCoder2::VariableCoder2(const SpecialZeroTable& table)
    : table_(table), storedTable_(table.serialized()),
      singleBitZero_(table.classOfPrefix(1) >= 0 && table.width(table.classOfPrefix(1)) == 0) {
    for (std::size_t cls = 0; cls < table_.classCount(); ++cls) {
        const unsigned p = table_.prefixLength(cls);
        if (p == 0 || p > 32)
            continue;
        const unsigned width = table_.width(cls);
        prefixes_[p].code = width == 0 ? Code::zero : (width >= 32 ? Code::raw : Code::value);
        prefixes_[p].width = static_cast<std::uint8_t>(width);
        prefixes_[p].base = table_.base(cls);
    }
    if (table_.zeroRunPrefixLength() >= 1 && table_.zeroRunPrefixLength() <= 32)
        prefixes_[table_.zeroRunPrefixLength()].code = Code::zeroRun;
    prefixes_[kEndPrefixLength].code = Code::end;
    // The fast loop sees at least 57 bits of the stream; only codes that fit there with room
    // for the shortest group are its own.
    for (unsigned p = 1; p <= 32; ++p) {
        const PrefixEntry& entry = prefixes_[p];
        FastEntry& f = fast_[p - 1];
        switch (entry.code) {
        case Code::zero:
            f = {FastEntry::value, static_cast<std::uint8_t>(p), 0, 0};
            break;
        case Code::value:
            if (p + entry.width + 1 <= kFastValueBits)
                f = {FastEntry::value, static_cast<std::uint8_t>(p + entry.width + 1), entry.width, entry.base};
            break;
        case Code::raw:
            if (p + 32 <= kWindowBits)
                f = {FastEntry::raw, static_cast<std::uint8_t>(p + 32), 32, 0};
            break;
        case Code::zeroRun:
            if (p + 32 <= kWindowBits)
                f = {FastEntry::zeroRun, static_cast<std::uint8_t>(p + 32), 32, 0};
            break;
        default:
            break;
        }
    }
    // Without its leading zeros a difference code of width w is a number in [2^(w+1), 2^(w+2))
    // and a single zero is 1: with distinct widths every code indexes its own entry of one
    // table of differences. A class that would share entries stays with the first loop.
    fastDifferences_.assign(std::size_t(1) << (kMostTableWidth + 2), 0);
    std::vector<bool> taken(fastDifferences_.size(), false);
    for (unsigned z = 0; z < kPackedLengths; ++z) {
        const FastEntry& f = fast_[z];
        if (f.kind != FastEntry::value || f.width > kMostTableWidth)
            continue;
        const std::uint32_t first = f.length == z + 1 ? 1u : 2u << f.width;
        const std::uint32_t end = f.length == z + 1 ? 2u : 4u << f.width;
        if (std::find(taken.begin() + first, taken.begin() + end, true) != taken.begin() + end)
            continue;
        for (std::uint32_t bits = first; bits < end; ++bits) {
            taken[bits] = true;
            const std::uint32_t m = f.length == z + 1 ? 0u : ((bits >> 1) & ((1u << f.width) - 1)) + f.base;
            fastDifferences_[bits] = (bits & 1) && f.length != z + 1 ? 0u - m : m;
        }
        fastLengths_ |= std::uint64_t(f.length) << (5 * z);
    }
}

void VariableCoder2::writeZeroRun(std::uint64_t run) {
    if (run == 0)
        return;
    const unsigned zeroPrefix = table_.prefixLength(0);
    const std::uint64_t singleCost = zeroPrefix + table_.width(0);
    if (singleCost * run >= table_.zeroRunPrefixLength() + 32) {
        writer_.put(1, table_.zeroRunPrefixLength());
        writer_.put(static_cast<std::uint32_t>(run), 32);
        return;
    }
    if (singleBitZero_) {
        for (; run >= 32; run -= 32)
            writer_.put(0xFFFFFFFFu, 32);
        if (run > 0)
            writer_.put((1u << run) - 1, static_cast<unsigned>(run));
        return;
    }
    for (; run > 0; --run) {
        writer_.put(1, zeroPrefix);
        if (table_.width(0) > 0)
            writer_.put(0, table_.width(0) + 1);
    }
}

template <class T>
std::uint64_t VariableCoder2::encode(const T* values, std::uint32_t count, std::uint8_t* out) {
    writer_.reset(out);
    writer_.put(static_cast<std::uint32_t>(storedTable_.size()), 32);
    for (std::uint8_t b : storedTable_)
        writer_.put(b, 8);
    std::uint32_t previous = 0;
    std::uint64_t run = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t value = static_cast<std::uint32_t>(values[i]);
        const std::uint32_t d = value - previous;
        previous = value;
        if (d == 0) {
            ++run;
            continue;
        }
        writeZeroRun(run);
        run = 0;
        const bool negative = (d >> 31) != 0;
        const std::uint32_t m = negative ? 0u - d : d;
        const std::size_t cls = table_.classOfMagnitude(m);
        writer_.put(1, table_.prefixLength(cls));
        const unsigned width = table_.width(cls);
        if (width >= 32)
            writer_.put(d, 32);
        else
            writer_.put(((m - table_.base(cls)) << 1) | (negative ? 1u : 0u), width + 1);
    }
    writeZeroRun(run);
    writer_.put(1, kEndPrefixLength);
    writer_.flush();
    return writer_.wordsWritten();
}

template <class OnValue, class OnZeros>
bool VariableCoder2::step(const BitReader& reader, std::uint64_t& pos, OnValue onValue, OnZeros onZeros) const {
    const std::uint64_t available = reader.bits();
    const std::uint32_t window = reader.peek32(pos);
    if (singleBitZero_ && (window >> 31) != 0) {
        // Bits past the data read as zero, so every one bit seen here is inside it.
        const unsigned ones = window == 0xFFFFFFFFu ? 32u : static_cast<unsigned>(__builtin_clz(~window));
        onZeros(ones, pos);
        pos += ones;
        return true;
    }
    if (window == 0) {
        if (pos + kEndPrefixLength > available)
            endedEarly();
        MIVO_THROW(std::runtime_error("vli2 compressor: invalid prefix in code stream"));
    }
    const unsigned prefix = static_cast<unsigned>(__builtin_clz(window)) + 1;
    if (pos + prefix > available)
        endedEarly();
    const PrefixEntry& entry = prefixes_[prefix];
    std::uint64_t length = prefix;
    std::uint32_t d = 0;
    switch (entry.code) {
    case Code::value: {
        const unsigned width = entry.width;
        length += width + 1;
        if (pos + length > available)
            endedEarly();
        const std::uint32_t v = length <= 32 ? (window << prefix) >> (31 - width)
                                             : reader.peek32(pos + prefix) >> (31 - width);
        const std::uint32_t m = (v >> 1) + entry.base;
        d = (v & 1) ? 0u - m : m;
        break;
    }
    case Code::zero:
        break;
    case Code::raw:
        length += 32;
        if (pos + length > available)
            endedEarly();
        d = reader.peek32(pos + prefix);
        break;
    case Code::zeroRun:
        if (pos + prefix + 32 > available)
            endedEarly();
        onZeros(reader.peek32(pos + prefix), pos);
        pos += prefix + 32;
        return true;
    case Code::end:
        return false;
    case Code::invalid:
        MIVO_THROW(std::runtime_error("vli2 compressor: invalid prefix in code stream"));
    }
    onValue(d, pos);
    pos += length;
    return true;
}

template <class OnValue, class OnZeros>
void VariableCoder2::walk(const BitReader& reader, std::uint64_t pos, OnValue onValue, OnZeros onZeros) const {
    while (step(reader, pos, onValue, onZeros)) {
    }
}

void VariableCoder2::checkCount(const BitReader& reader, std::uint64_t pos, std::uint64_t produced,
                                std::uint32_t count) const {
    std::uint64_t total = produced;
    walk(
        reader, pos,
        [&](std::uint32_t, std::uint64_t) {
            if (total == count)
                countMismatch();
            ++total;
        },
        [&](std::uint64_t zeros, std::uint64_t) {
            if (zeros > count - total)
                countMismatch();
            total += zeros;
        });
    if (total != count)
        countMismatch();
}

template <class T>
void VariableCoder2::decode(const BitReader& reader, std::uint32_t count, std::vector<T>& dst,
                            DecoderPath path) const {
    const std::uint64_t available = reader.bits();
    if (available < 32)
        endedEarly();
    const std::uint64_t tableBytes = reader.peek32(0);
    const std::uint64_t start = 32 + 8 * tableBytes;
    if (start > available)
        MIVO_THROW(std::runtime_error("vli2 compressor: table length past the data"));

    // Every code but a zero run takes at least one bit for one value, so the bits left
    // bound the values until runs declare more. Before the buffer grows past that bound,
    // the rest of the stream is walked once without storing: only a stream that really
    // yields the count of the head makes the decoder allocate for it.
    dst.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, available - start)));
    bool checked = dst.size() == count;
    std::uint64_t produced = 0;
    std::uint32_t running = 0;
    auto makeRoom = [&](std::uint64_t needed, std::uint64_t pos) {
        if (needed > count)
            countMismatch();
        if (needed > dst.size()) {
            if (!checked) {
                checkCount(reader, pos, produced, count);
                checked = true;
            }
            dst.resize(count);
        }
    };
    auto onValue = [&](std::uint32_t d, std::uint64_t pos) {
        running += d;
        if (produced == dst.size())
            makeRoom(produced + 1, pos);
        dst[static_cast<std::size_t>(produced++)] = static_cast<T>(running);
    };
    auto onZeros = [&](std::uint64_t zeros, std::uint64_t pos) {
        makeRoom(produced + zeros, pos);
        std::fill(dst.begin() + static_cast<std::ptrdiff_t>(produced),
                  dst.begin() + static_cast<std::ptrdiff_t>(produced + zeros), static_cast<T>(running));
        produced += zeros;
    };
    if (path == DecoderPath::checked) {
        walk(reader, start, onValue, onZeros);
    } else {
        // The fast loop and one checked code in turn: whatever stopped the loop (the end code,
        // damage, a zero run that needs the room check, the last words) is the checked walk's.
        const bool bitScan = useFastBitScan(path);
        Cursor c{start, 0, 0};
        for (;;) {
            // Signed and unsigned values are the same words; the loop writes them as unsigned.
            std::uint32_t* out = reinterpret_cast<std::uint32_t*>(dst.data());
            if (bitScan)
                fastLoopBitScan(fast_, fastLengths_, fastDifferences_.data(), reader.data(), reader.size(), out,
                                dst.size(), c);
            else
                fastLoopBase(fast_, fastLengths_, fastDifferences_.data(), reader.data(), reader.size(), out,
                             dst.size(), c);
            produced = c.produced;
            running = c.running;
            if (!step(reader, c.pos, onValue, onZeros))
                break;
            c.produced = produced;
            c.running = running;
        }
    }
    if (produced != count)
        countMismatch();
    dst.resize(static_cast<std::size_t>(produced));
}

template std::uint64_t VariableCoder2::encode<std::int32_t>(const std::int32_t*, std::uint32_t, std::uint8_t*);
template std::uint64_t VariableCoder2::encode<std::uint32_t>(const std::uint32_t*, std::uint32_t, std::uint8_t*);
template void VariableCoder2::decode<std::int32_t>(const BitReader&, std::uint32_t, std::vector<std::int32_t>&,
                                                   DecoderPath) const;
template void VariableCoder2::decode<std::uint32_t>(const BitReader&, std::uint32_t, std::vector<std::uint32_t>&,
                                                    DecoderPath) const;

}} // namespace mivo::compression
