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
void VariableCoder2::walk(const BitReader& reader, std::uint64_t pos, OnValue onValue, OnZeros onZeros) const {
    const std::uint64_t available = reader.bits();
    for (;;) {
        const std::uint32_t window = reader.peek32(pos);
        if (singleBitZero_ && (window >> 31) != 0) {
            // Bits past the data read as zero, so every one bit seen here is inside it.
            const unsigned ones = window == 0xFFFFFFFFu ? 32u : static_cast<unsigned>(__builtin_clz(~window));
            onZeros(ones, pos);
            pos += ones;
            continue;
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
            continue;
        case Code::end:
            return;
        case Code::invalid:
            MIVO_THROW(std::runtime_error("vli2 compressor: invalid prefix in code stream"));
        }
        onValue(d, pos);
        pos += length;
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
void VariableCoder2::decode(const BitReader& reader, std::uint32_t count, std::vector<T>& dst) const {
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
    walk(
        reader, start,
        [&](std::uint32_t d, std::uint64_t pos) {
            running += d;
            if (produced == dst.size())
                makeRoom(produced + 1, pos);
            dst[static_cast<std::size_t>(produced++)] = static_cast<T>(running);
        },
        [&](std::uint64_t zeros, std::uint64_t pos) {
            makeRoom(produced + zeros, pos);
            std::fill(dst.begin() + static_cast<std::ptrdiff_t>(produced),
                      dst.begin() + static_cast<std::ptrdiff_t>(produced + zeros), static_cast<T>(running));
            produced += zeros;
        });
    if (produced != count)
        countMismatch();
    dst.resize(static_cast<std::size_t>(produced));
}

template std::uint64_t VariableCoder2::encode<std::int32_t>(const std::int32_t*, std::uint32_t, std::uint8_t*);
template std::uint64_t VariableCoder2::encode<std::uint32_t>(const std::uint32_t*, std::uint32_t, std::uint8_t*);
template void VariableCoder2::decode<std::int32_t>(const BitReader&, std::uint32_t, std::vector<std::int32_t>&) const;
template void VariableCoder2::decode<std::uint32_t>(const BitReader&, std::uint32_t,
                                                    std::vector<std::uint32_t>&) const;

}} // namespace mivo::compression
