// Lays out synthetic analyses in the raw format, block by block, from the
// format's layouts. Decoder: io/vanteq/zorlib/ (ZORBlockedReader and the block parsers).
#include "tests/support/ZorAnalysisWriter.h"

#include "tests/support/TempDir.h"

#include <boost/uuid/string_generator.hpp>

#include <cstring>
#include <map>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace mivo { namespace test {

namespace {

// Turns plain descriptions of an analysis into the bytes of a main, an index and an extra file.
// The encode functions build single blocks, composite nests them, and spans recording where each
// block lies are shifted at each level until FileBuilder makes them file offsets. write() walks
// the blocks in order and notes each one's offset in the main file before adding it, since the
// index entry needs that number. The functions at the end prepare raw block bodies, which get
// their header only in write().
constexpr uint16_t VERSION = 0xBFA0;

// A growing little-endian byte string.
class Bytes {
public:
    // Values are cut to the width of the field, here to the low byte: 300 is stored as 44. The
    // wider writers cut in the same way.
    Bytes& u8(uint64_t v) { s_.push_back(static_cast<char>(v & 0xFF)); return *this; }
    Bytes& u16(uint64_t v) { return le(v, 2); }
    Bytes& u32(uint64_t v) { return le(v, 4); }
    Bytes& u64(uint64_t v) { return le(v, 8); }
    Bytes& f32(float v) { uint32_t b; std::memcpy(&b, &v, 4); return u32(b); }
    Bytes& f64(double v) { uint64_t b; std::memcpy(&b, &v, 8); return u64(b); }
    Bytes& str(const std::string& v) { s_ += v; return *this; }
    Bytes& zeros(size_t n) { s_.append(n, '\0'); return *this; }
    // A resource header whose size is filled in by close().
    Bytes& header(uint16_t type) { return u32(0).u16(type).u16(VERSION); }
    // Overwrites bytes already present and never grows the string, so the field must have been
    // reserved first. setLE(0, 0x1234, 2) leaves 34 12.
    void setLE(size_t at, uint64_t v, int width) {
        for (int i = 0; i < width; ++i) s_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    // Must come last, on a string begun with header(): the size covers what has been appended so
    // far and replaces the first four bytes. The reference returned lives only as long as this
    // object.
    const std::string& close() { setLE(0, s_.size(), 4); return s_; }
    size_t size() const { return s_.size(); }
    const std::string& str() const { return s_; }

private:
    Bytes& le(uint64_t v, int width) {
        for (int i = 0; i < width; ++i) u8(v >> (8 * i));
        return *this;
    }
    std::string s_;
};

// These types carry a four-byte key between table head and entries; their entries are laid out
// like those of the plain types they share a case with in encodeEntry.
bool isExtended(uint16_t type) { return type == 0x0D || type == 0x0E || (type >= 0x21 && type <= 0x23); }

// The table type alone decides which fields of the entry are read; values held in the others are
// dropped without an error.
std::string encodeEntry(uint16_t type, const ZorTableEntry& e) {
    Bytes b;
    switch (type) {
    case 0x01: case 0x0D:
        b.u16(e.variableIndex);
        // The four zero bytes pad an integer to the width of a double, so every entry of these
        // tables takes 10 bytes.
        if (e.isInt) b.u32(static_cast<uint32_t>(e.intValue)).u32(0);
        else b.f64(e.doubleValue);
        return b.str();
    case 0x02: case 0x0E:
        // The first word is the size of the whole entry, 8 head bytes plus the text: "abc" gives
        // 11, the index, 3 and 0. No terminator is added.
        b.u16(8 + e.text.size()).u16(e.variableIndex).u16(e.text.size()).u16(0).str(e.text);
        return b.str();
    case 0x11: case 0x21:
        // valueCount replaces only the stored count, so a test can make it disagree with the data;
        // the entry size still follows the real values, 20 for three integers.
        b.u16(8 + 4 * e.ints.size()).u16(e.variableIndex).u16(e.valueCount.value_or(e.ints.size())).u16(0);
        for (int32_t v : e.ints) b.u32(static_cast<uint32_t>(v));
        return b.str();
    case 0x12: case 0x22:
        b.u16(8 + 8 * e.doubles.size()).u16(e.variableIndex).u16(e.valueCount.value_or(e.doubles.size())).u16(0);
        for (double v : e.doubles) b.f64(v);
        return b.str();
    case 0x13: case 0x23: {
        std::string bytes;
        // rawBytes goes in as it is, in place of the joined texts. Otherwise each text gets a NUL:
        // "ab" and "c" make 5 bytes and an entry size of 13.
        if (e.rawBytes) bytes = *e.rawBytes;
        else
            for (const auto& t : e.texts) bytes += t + '\0';
        b.u16(8 + bytes.size()).u16(e.variableIndex).u16(e.valueCount.value_or(e.texts.size())).u16(0).str(bytes);
        return b.str();
    }
    default:
        // Reached only through an entry: a table of another type without entries is still encoded,
        // as a bare head.
        throw std::invalid_argument("not a variable table type: " + std::to_string(type));
    }
}

// Blocks with their spans relative to the block start, for the written analysis's span lists.
struct Encoded {
    std::string bytes;
    std::vector<ZorSpan> spans;  // the block itself first
};

// The span starts at 0 and is not top-level; composite and FileBuilder::add adjust it once the
// block's place is known.
Encoded leaf(uint16_t type, const std::string& bytes) { return Encoded{bytes, {ZorSpan{0, bytes.size(), type, false}}}; }

// A composite block: its head, then the sub-blocks packed to the end.
Encoded composite(uint16_t type, Bytes head, size_t subBlockOffsetField, boost::optional<uint32_t> storedOffset,
                  const std::vector<Encoded>& subs) {
    // Taken before anything is appended, because it is the base for every sub-block position.
    const size_t headSize = head.size();
    std::vector<ZorSpan> spans;
    std::string tail;
    for (const auto& s : subs) {
        for (ZorSpan sp : s.spans) {
            // Moves a span from its sub-block's start to this block's start. With a 20-byte head
            // and a first sub-block of 30 bytes, the second one begins at 50.
            sp.offset += headSize + tail.size();
            spans.push_back(sp);
        }
        tail += s.bytes;
    }
    // The field holds the head size, or 0 without sub-blocks. A stored offset given by the test
    // wins over both, but the sub-blocks are packed right behind the head all the same.
    head.setLE(subBlockOffsetField, storedOffset.value_or(subs.empty() ? 0 : headSize), 4);
    head.str(tail);
    Encoded out;
    out.bytes = head.close();
    // The block's own span goes in front of its sub-blocks' spans, since FileBuilder::add marks
    // the first one as top-level.
    out.spans.push_back(ZorSpan{0, out.bytes.size(), type, false});
    out.spans.insert(out.spans.end(), spans.begin(), spans.end());
    return out;
}

Encoded encodeSegment(const ZorSegment& s) {
    Bytes head;
    // A 20-byte head; the word at offset 8 is the one composite fills with the sub-block offset.
    head.header(0x2001).u32(0).u32(0).u32(s.number);
    std::vector<Encoded> subs;
    for (const auto& t : s.tables) subs.push_back(leaf(t.type, ZorAnalysisWriter::encodeTable(t)));
    return composite(0x2001, head, 8, s.subBlockOffset, subs);
}

Encoded encodeSpectrum(const ZorSpectrum& s) {
    Bytes head;
    // The head is 40 bytes long, with the sub-block offset again at 8. Sub-blocks follow as
    // tables, calibration, then the word list.
    head.header(0x2002).u32(0).u32(s.segment).u32(s.number).zeros(20);
    std::vector<Encoded> subs;
    for (const auto& t : s.tables) subs.push_back(leaf(t.type, ZorAnalysisWriter::encodeTable(t)));
    if (s.calibration) subs.push_back(leaf(0x06, ZorAnalysisWriter::encodeCalibrationBlock(*s.calibration)));
    if (s.msmsWords) {
        Bytes m;
        // The words start at 16, after the header and two four-byte fields. An empty list still
        // produces a block, with offset 0, while an absent one produces none.
        m.header(0x05).u32(s.msmsWords->empty() ? 0 : 16).u32(s.msmsWords->size());
        for (uint32_t w : *s.msmsWords) m.u32(w);
        subs.push_back(leaf(0x05, m.close()));
    }
    return composite(0x2002, head, 8, boost::none, subs);
}

// Texts packed after a head, located by an offset list (0 for an empty text).
void packTexts(Bytes& b, size_t listAt, int fieldWidth, const std::string* texts, size_t n) {
    // The offset list must already be in b as zeros. Each offset is the size of b just before its
    // text is appended, so it counts from the start of b, and texts carry no terminator.
    for (size_t i = 0; i < n; ++i) {
        if (texts[i].empty()) continue;
        b.setLE(listAt + i * fieldWidth, b.size(), fieldWidth);
        b.str(texts[i]);
    }
}

std::string encodeDescription(const ZorDescription& d) {
    Bytes b;
    // The 40 zero bytes from offset 8 are the list of four-byte text offsets, with room for ten.
    // The fixed part ends at 64, where the first text that is not empty lands.
    b.header(0x3003).zeros(40).zeros(2).u8(d.sourceType).u8(0).u16(d.family).zeros(2).f32(d.serialNumber)
        .u8(d.revision).zeros(3);
    packTexts(b, 8, 4, d.texts.data(), d.texts.size());
    return b.close();
}

std::string encodeCatalogue(const std::vector<ZorVariableDescription>& vars) {
    Bytes b;
    // The entries begin at 12, behind the 8-byte header and these two words.
    b.header(0x3002).u16(12).u16(vars.size());
    for (const auto& v : vars) {
        Bytes e;
        // Each entry is built in its own byte string so that its text offsets count from the
        // entry. They are two bytes wide and fill the 12 zero bytes from offset 8, so texts start
        // at 20.
        e.u16(0).u16(v.variableIndex).u8(v.typeCode).u8(0).u8(v.vectorFlag).u8(0).zeros(12);
        packTexts(e, 8, 2, v.texts.data(), v.texts.size());
        // The size can be known only after the texts are packed. It is two bytes wide, so close()
        // would not do: its four bytes would overwrite the variable index.
        e.setLE(0, e.size(), 2);
        b.str(e.str());
    }
    return b.close();
}

Encoded encodeHeader(const ZorHeader& h) {
    Bytes head;
    // These fields add up to 60 bytes, which is why the text offset at 12 is 60 when there is a
    // text. The sub-block offset sits at 16, and sub-blocks follow the text.
    head.header(0x3001).u32(0).u32(h.text.empty() ? 0 : 60).u32(0).u32(0).u16(h.text.size()).zeros(6)
        .u32(h.timebase).zeros(12).u8(h.day).u8(h.month).u16(h.year).u16(static_cast<uint16_t>(h.utcOffsetMinutes))
        .u16(h.milliseconds).u8(h.second).u8(h.minute).u8(h.hour).u8(0).str(h.text);
    std::vector<Encoded> subs;
    if (h.description) subs.push_back(leaf(0x3003, encodeDescription(*h.description)));
    if (h.variables) subs.push_back(leaf(0x3002, encodeCatalogue(*h.variables)));
    for (const auto& c : h.referenceCalibrations) subs.push_back(leaf(0x06, ZorAnalysisWriter::encodeCalibrationBlock(c)));
    return composite(0x3001, head, 16, boost::none, subs);
}

std::string encodeInstrumentInfo(const ZorInstrumentInfo& info) {
    Bytes b;
    // The head is 40 bytes: text offsets from 16, the entry offset at 28, then three text lengths
    // and the entry count.
    b.header(0x24).zeros(8).zeros(16).u16(info.texts[0].size()).u16(info.texts[1].size())
        .u16(info.texts[2].size()).u16(info.entryCount);
    packTexts(b, 16, 4, info.texts.data(), info.texts.size());
    // Has to follow packTexts, because the entries lie behind the texts; without entries the field
    // stays 0.
    if (info.entryCount) b.setLE(28, b.size(), 4);
    for (uint16_t i = 0; i < info.entryCount; ++i) b.u16(24).zeros(22);
    return b.close();
}

std::string encodeCompression(const std::vector<ZorCompressionEntry>& entries) {
    Bytes b;
    b.header(0x4003).u16(12).u8(entries.size()).u8(0);
    // The 24 counts two sizes, four zero bytes and a 16-byte GUID, the length storedCompressorGuid
    // returns.
    for (const auto& e : entries) b.u16(24 + e.name.size()).u16(e.name.size()).u32(0).str(e.guid).str(e.name);
    return b.close();
}

std::string encodeQuickInfo(const ZorQuickInfo& q, uint32_t spectrumNumber) {
    // The fixed part of the record is 60 bytes, followed by four-byte precursors and then the
    // calibration. Two precursors and 10 calibration bytes put them at 60 and 68 in a record of
    // 78. The offset of an empty part is stored as 0.
    const size_t precursorsAt = q.precursors.empty() ? 0 : 60;
    const size_t calibrationAt = 60 + 4 * q.precursors.size();
    const size_t recordSize = calibrationAt + q.calibration.size();
    Bytes b;
    b.u16(recordSize).u16(precursorsAt).u16(q.calibration.empty() ? 0 : calibrationAt).u16(0)
        .u64(q.retentionTime).u32(0).u32(q.spectrumNumber.value_or(spectrumNumber)).u32(0)
        .f32(q.lowerIndex).f32(q.upperIndex).u32(0).f32(q.maximumIntensity).f32(q.summedIntensity)
        .u8(q.key.polarity).u8(q.key.acquisitionMode).u8(q.key.msLevel).u8(q.key.scanMode).u32(0)
        .u16(q.calibrationTypeId).u16(q.highPrecisionFlag);
    for (float m : q.precursors) b.f32(m);
    b.str(q.calibration);
    return b.str();
}

// A container entry: header, entry size, then the body at offset 12.
std::string containerEntry(const std::string& body) {
    Bytes b;
    b.header(0x5001).u32(12 + body.size()).str(body);
    b.setLE(0, 0, 4);  // the header's own size is not used by readers
    return b.str();
}

class FileBuilder {
public:
    void add(const Encoded& e) {
        for (size_t i = 0; i < e.spans.size(); ++i) {
            ZorSpan sp = e.spans[i];
            // Uses the length before this block is appended, so spans become file offsets; the
            // bytes must be added after the loop.
            sp.offset += bytes_.size();
            sp.topLevel = i == 0;
            spans_.push_back(sp);
        }
        bytes_ += e.bytes;
    }
    void addEntry(const std::string& body) {
        const std::string e = containerEntry(body);
        spans_.push_back(ZorSpan{bytes_.size(), e.size(), 0x5001, true});
        bytes_ += e;
    }
    void addEmpty(uint16_t type) {
        // Such a block is its 8-byte header alone, storing 8 as its size.
        Bytes b;
        add(leaf(type, b.header(type).close()));
    }
    uint64_t size() const { return bytes_.size(); }
    void writeTo(const fs::path& p, std::vector<ZorSpan>& spans) const {
        writeFile(p, bytes_);
        spans = spans_;
    }

private:
    std::string bytes_;
    std::vector<ZorSpan> spans_;
};

} // namespace

// The text form lists bytes in reading order, so the first three groups are reversed and the last
// eight bytes stay: 00112233-4455-6677 is stored as 33 22 11 00 55 44 77 66. Malformed text makes
// the generator throw.
std::string storedCompressorGuid(const std::string& uuidText) {
    const boost::uuids::uuid id = boost::uuids::string_generator()(uuidText);
    std::string b(id.begin(), id.end());
    // Data1, Data2 and Data3 are little-endian in the stored form.
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
    std::swap(b[4], b[5]);
    std::swap(b[6], b[7]);
    return b;
}

ZorTableEntry ZorTableEntry::ofInt(uint16_t index, int32_t v) {
    ZorTableEntry e;
    e.variableIndex = index;
    // This flag makes encodeEntry write the integer instead of the double in the scalar tables.
    e.isInt = true;
    e.intValue = v;
    return e;
}
ZorTableEntry ZorTableEntry::ofDouble(uint16_t index, double v) {
    ZorTableEntry e;
    e.variableIndex = index;
    e.doubleValue = v;
    return e;
}
ZorTableEntry ZorTableEntry::ofText(uint16_t index, std::string s) {
    ZorTableEntry e;
    e.variableIndex = index;
    e.text = std::move(s);
    return e;
}
ZorTableEntry ZorTableEntry::ofInts(uint16_t index, std::vector<int32_t> v) {
    ZorTableEntry e;
    e.variableIndex = index;
    e.ints = std::move(v);
    return e;
}
ZorTableEntry ZorTableEntry::ofDoubles(uint16_t index, std::vector<double> v) {
    ZorTableEntry e;
    e.variableIndex = index;
    e.doubles = std::move(v);
    return e;
}
ZorTableEntry ZorTableEntry::ofTexts(uint16_t index, std::vector<std::string> v) {
    ZorTableEntry e;
    e.variableIndex = index;
    e.texts = std::move(v);
    return e;
}

std::string ZorAnalysisWriter::encodeTable(const ZorTable& table) {
    Bytes b;
    const bool extended = isExtended(table.type);
    // The first number is where the entries start: 16 after header, offset and count, or 20 when
    // the four key bytes follow.
    b.header(table.type).u32(extended ? 20 : 16).u32(table.entries.size());
    if (extended) b.u8(table.key.polarity).u8(table.key.acquisitionMode).u8(table.key.msLevel).u8(table.key.scanMode);
    for (const auto& e : table.entries) b.str(encodeEntry(table.type, e));
    return b.close();
}

std::string ZorAnalysisWriter::encodeCalibrationBlock(const std::string& blob) {
    Bytes b;
    // The blob begins at 12, yet the stored offset is 16: a blob from calibrationBlob opens with
    // two words, type id and precision flag, and the offset points past them to its payload.
    return b.header(0x06).u16(16).u16(0).str(blob).close();
}

std::string ZorAnalysisWriter::calibrationBlob(uint16_t typeId, uint16_t highPrecision, const std::string& bytes) {
    Bytes b;
    return b.u16(typeId).u16(highPrecision).str(bytes).str();
}

// The directory must exist, since nothing here creates it. All three files are laid out in memory
// first, so an encoding error leaves none of them written.
ZorWrittenAnalysis ZorAnalysisWriter::write(const ZorAnalysis& a, const fs::path& dir) {
    ZorWrittenAnalysis out;
    out.directory = dir;
    out.main = dir / "analysis.zor";
    out.index = dir / "analysis.zor_idx";
    out.extra = dir / "analysis.zor_xtr";

    FileBuilder main, index, extra;
    index.addEmpty(0x4001);
    index.addEmpty(0x7001);
    index.addEmpty(0x7002);
    extra.addEmpty(0x4001);
    extra.addEmpty(0x7003);
    extra.addEmpty(0x7004);

    main.add(encodeHeader(a.header));
    if (a.instrumentInfo) main.add(leaf(0x24, encodeInstrumentInfo(*a.instrumentInfo)));
    if (a.compression) main.add(leaf(0x4003, encodeCompression(*a.compression)));

    uint32_t segments = 0;
    // Raw blocks are counted per type from 0, a new key in the map starting at 0.
    std::map<uint16_t, uint32_t> rawCounts;  // running number of the raw blocks of each type
    auto indexEntry = [&](uint16_t type, uint32_t number, uint64_t offset) {
        Bytes e;
        // The body is 36 bytes, which the container head brings to 48 per index entry.
        e.u16(type).zeros(10).u32(number).u64(offset).zeros(12);
        index.addEntry(e.str());
    };
    for (const auto& block : a.blocks) {
        // Read before the block is added, so it is the block's first byte; blockOffsets thus runs
        // parallel to a.blocks.
        const uint64_t offset = main.size();
        out.blockOffsets.push_back(offset);
        if (const auto* seg = std::get_if<ZorSegment>(&block)) {
            main.add(encodeSegment(*seg));
            indexEntry(0x2001, segments++, offset);
        } else if (const auto* spec = std::get_if<ZorSpectrum>(&block)) {
            main.add(encodeSpectrum(*spec));
            // Spectrum numbers count from 1 and index entries from 0. The number comes from the
            // spectrum itself, not from its position among the blocks.
            indexEntry(0x2002, spec->number - 1, offset);
            if (spec->quickInfo) {
                Bytes head;
                // Twelve bytes in front of the record, matching the 12 stored in them.
                head.u32(0).u16(12).zeros(6);
                extra.addEntry(head.str() + encodeQuickInfo(*spec->quickInfo, spec->number));
            }
        } else {
            const auto& raw = std::get<ZorRawBlock>(block);
            Bytes b;
            // The body starts at offset 8 of the finished block, which matters for the offsets
            // inside line spectra.
            main.add(leaf(raw.type, b.header(raw.type).str(raw.body).close()));
            indexEntry(raw.type, rawCounts[raw.type]++, offset);
        }
    }
    // Added after the loop so that this block closes both files, behind all entries.
    index.addEmpty(0x5003);
    extra.addEmpty(0x5003);

    main.writeTo(out.main, out.mainSpans);
    index.writeTo(out.index, out.indexSpans);
    extra.writeTo(out.extra, out.extraSpans);
    return out;
}

void ZorAnalysisWriter::patch(const fs::path& file, uint64_t offset, uint64_t value, int width) {
    std::string bytes = readFile(file);
    // Checked before any byte changes, so a refused patch leaves the file as it was. In a file of
    // 100 bytes a four-byte patch fits at 96 but not at 97. The length never changes, so spans
    // from write() stay valid.
    if (offset + static_cast<uint64_t>(width) > bytes.size()) throw std::out_of_range("patch beyond the file");
    for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    writeFile(file, bytes);
}

namespace {

void putValue(Bytes& b, uint8_t type, double v) {
    switch (type) {
    // Going through the signed type keeps negative values: -1 becomes FF FF FF FF, whereas
    // converting a negative double directly to unsigned is undefined.
    case 5: b.u32(static_cast<uint32_t>(static_cast<int32_t>(v))); break;
    case 6: b.u32(static_cast<uint32_t>(v)); break;
    case 7: b.u64(static_cast<uint64_t>(static_cast<int64_t>(v))); break;
    case 9: b.f32(static_cast<float>(v)); break;
    case 10: b.f64(v); break;
    default: throw std::invalid_argument("no profile data type");
    }
}

} // namespace

ZorProfileSpectrum ZorProfileSpectrum::raw(uint8_t type, const std::vector<double>& v) {
    ZorProfileSpectrum p;
    p.dataType = type;
    p.elementSize = (type == 7 || type == 10) ? 8 : 4;
    // For raw data this is the number of elements, while compressed() stores the number of bytes.
    p.dataSize = static_cast<uint32_t>(v.size());
    Bytes b;
    for (double x : v) putValue(b, type, x);
    p.data = b.str();
    return p;
}

ZorProfileSpectrum ZorProfileSpectrum::compressed(uint8_t sourceType, const std::string& bytes) {
    ZorProfileSpectrum p;
    p.dataType = sourceType;
    p.sourceDataType = sourceType;
    p.dataSize = static_cast<uint32_t>(bytes.size());
    p.data = bytes;
    return p;
}

ZorRawBlock profileSpectrumBlock(const ZorProfileSpectrum& p) {
    Bytes b;
    // These 36 bytes and the header added by write() put the data at offset 44 of the block.
    b.zeros(12).u8(p.dataType).u8(p.elementSize).u8(p.sourceDataType).u8(0).u32(p.dataSize).zeros(16).str(p.data);
    return ZorRawBlock{0x1001, b.str()};
}

ZorRawBlock lineSpectrumBlock(const ZorLineSpectrum& l) {
    const bool wide = l.layout == 2;
    // Field offsets count from the zero word written after the first 44 body bytes, not from the
    // block start. From there come that word, six offsets, 8 zero bytes and a closing double or
    // float: 44 or 40.
    const uint32_t headSize = wide ? 44 : 40;
    uint32_t lines = 0;
    // The last field present sets the count, so fields are expected to be equally long; lineCount
    // overrides it.
    for (const auto& f : l.fields)
        if (f) lines = static_cast<uint32_t>(f->size());
    Bytes data;
    uint32_t offsets[6] = {};
    for (int i = 0; i < 6; ++i) {
        if (!l.fields[i]) continue;
        // An absent field keeps offset 0. In layout 3 with three lines, field 0 lies at 40 and,
        // being doubles, pushes field 1 to 64.
        offsets[i] = headSize + static_cast<uint32_t>(data.size());
        const bool isDouble = wide || (l.layout == 3 && i == 0);
        for (double v : *l.fields[i]) putValue(data, isDouble ? 10 : 9, v);
    }
    Bytes b;
    b.zeros(12).u32(l.layout).u32(l.lineCount ? *l.lineCount : lines).zeros(24);
    b.u32(0);
    // A given offset replaces only the stored number; the data stays where it was packed.
    for (int i = 0; i < 6; ++i) b.u32(l.offsets[i] ? *l.offsets[i] : offsets[i]);
    b.zeros(8);
    // The width of this value is what makes the two head sizes differ, so it must stay in step
    // with headSize.
    if (wide) b.f64(-1.0); else b.f32(-1.0f);
    b.str(data.str());
    return ZorRawBlock{0x1002, b.str()};
}

}} // namespace mivo::test
