// The writer of "Calibrator.ami" test files; its twin reader is io/calibrator-ami-reader/.
#include "tests/support/CalibratorAmiWriter.h"

#include <cstring>

namespace mivo { namespace test {

// Each byte is XORed into a 16-bit state, which is then rotated left by one bit. The state lands
// in bits 4 to 19 below the fixed 0xBFA prefix, and the name's length is XORed in last. For "A",
// 0x41 becomes 0x82, then 0xBFA00820, and with length 1 the tag is 0xBFA00821.
std::uint32_t amiMagic(const std::string& name) {
    std::uint32_t h = 0;
    for (const unsigned char b : name) {
        const std::uint32_t v = h ^ b;
        // The top bit of the 16 comes back in as bit 0, so 0x8001 becomes 3 and h never exceeds
        // 0xFFFF.
        h = v >= 0x8000 ? ((v & 0x7FFF) * 2) + 1 : v * 2;
    }
    return (0xBFA00000u | (h * 16)) ^ static_cast<std::uint32_t>(name.size());
}

// Returns the object itself, as the other writers do, so that a record can be written as one chain
// in file order.
AmiBytes& AmiBytes::u8(std::uint8_t value) {
    bytes.push_back(static_cast<char>(value));
    return *this;
}

// The low byte goes first, so 0x1234 is stored as 34 12. The wider integers and the floating-point
// writers build on this, which makes the output little-endian on any host.
AmiBytes& AmiBytes::u16(std::uint16_t value) { return u8(value & 0xFF).u8(value >> 8); }

AmiBytes& AmiBytes::u32(std::uint32_t value) { return u16(value & 0xFFFF).u16(value >> 16); }

AmiBytes& AmiBytes::f64(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return u32(static_cast<std::uint32_t>(bits)).u32(static_cast<std::uint32_t>(bits >> 32));
}

AmiBytes& AmiBytes::f32(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return u32(bits);
}

// The count includes the terminating NUL, so "ab" is written with count 3 and an empty text with
// count 1.
AmiBytes& AmiBytes::text(const std::string& value) {
    tag("CString-ASCII").u32(static_cast<std::uint32_t>(value.size() + 1));
    bytes += value;
    return u8(0);
}

// Unlike text(), this counts only the characters and writes no NUL: "ab" has count 2.
AmiBytes& AmiBytes::stdText(const std::string& value) {
    tag("std_string_ascii").u32(static_cast<std::uint32_t>(value.size()));
    bytes += value;
    return *this;
}

// The count is stored in 32 bits although the parameter is wider, so larger counts would lose
// their upper half.
AmiBytes& AmiBytes::arrayHead(std::uint64_t count) { return tag(0xBFA00001u).u32(static_cast<std::uint32_t>(count)); }

AmiBytes& AmiBytes::byteArray(const std::string& values) {
    arrayHead(values.size());
    bytes += values;
    return *this;
}

AmiBytes& AmiBytes::f64Array(const std::vector<double>& values) {
    arrayHead(values.size());
    for (const double v : values)
        f64(v);
    return *this;
}

AmiBytes& AmiBytes::f32Array(const std::vector<float>& values) {
    arrayHead(values.size());
    for (const float v : values)
        f32(v);
    return *this;
}

AmiBytes& AmiBytes::wordArray(const std::vector<std::uint32_t>& values) {
    arrayHead(values.size());
    for (const std::uint32_t v : values)
        u32(v);
    return *this;
}

// The elements are already encoded and follow one another without separators or lengths, so a
// reader finds the next one only by parsing the current one completely.
AmiBytes& AmiBytes::records(const std::vector<AmiBytes>& elements) {
    arrayHead(elements.size());
    for (const AmiBytes& e : elements)
        append(e);
    return *this;
}

AmiBytes amiEmbeddedReference(std::uint16_t major, std::uint16_t minor, const std::string& payload) {
    AmiBytes b;
    b.head("ReferenceCalibrator", major, minor);
    if (major == 1 && minor == 0)
        b.byteArray(payload);
    else if (major == 0 && minor == 2)
        b.text(payload);
    return b;
}

AmiBytes amiReferenceEntry(std::uint32_t polarity, std::uint32_t msmstype, const AmiBytes& calibrator,
                           std::uint16_t minor) {
    return AmiBytes().head("ReferenceCalibrator", 0, minor).u32(polarity).u32(msmstype).append(calibrator);
}

AmiBytes amiStatusContainer(const std::vector<AmiBytes>& statusRecords) {
    return AmiBytes().head("CCalibrationStati", 0, 1).records(statusRecords);
}

// Below minor version 2 the statusContainer argument is ignored.
AmiBytes amiReferenceList(std::uint16_t minor, const std::vector<AmiBytes>& entries, const AmiBytes& statusContainer) {
    AmiBytes b;
    b.head("CReferenceCalibrators", 0, minor).records(entries);
    if (minor >= 2)
        b.append(statusContainer);
    return b;
}

AmiBytes amiDateTimePair() {
    return AmiBytes()
        .head("CDateTimeTZI", 1, 0)
        .head("CDateTime", 1, 0)
        .u16(2026)
        .u8(12)
        .u8(26)
        .u8(13)
        .u8(45)
        .u16(500)
        .flag(true)
        .u16(60);
}

AmiBytes amiCalibrationData(std::uint16_t major, std::uint16_t minor) {
    AmiBytes b;
    b.head("CalibrationData", major, minor).f64Array({1.0}).f64Array({2.0, 2.5}).f64Array({}).f64Array({4.0});
    // Up to 0.2 the fifth array holds doubles, from 0.3 on floats, so the element size changes and
    // not just the values.
    if (major == 0 && minor < 3)
        b.f64Array({0.1, 5.5});
    else
        b.f32Array({0.25f});
    b.f64Array({6.0}).f64(7.0);
    // Version 1.0 thus ends in three single doubles, 7, 8 and 9, where the 0.x versions end in
    // one.
    if (major >= 1)
        b.f64(8.0).f64(9.0);
    return b;
}

AmiBytes amiQualityCheck(std::uint16_t minor) {
    AmiBytes b;
    b.head("CalibrationQualityCheck", 0, minor);
    // Minor version 1 consists of a single text; the others get the byte array and the numbers
    // below instead.
    if (minor == 1)
        return b.text("calibrator text");
    return b.byteArray("").f64Array({1.0}).f64Array({}).f64(3.0).f64Array({}).f64Array({4.0}).f64Array({}).f64Array(
        {5.0, 6.0});
}

AmiBytes amiStatus(std::uint16_t major, std::uint16_t minor) {
    // Compares major first and minor only on a tie. Version 1.0 therefore passes from(0, 3) but
    // not from(1, 1): it has the number and the description, yet ends after the word array.
    const auto from = [major, minor](std::uint16_t ma, std::uint16_t mi) {
        return major > ma || (major == ma && minor >= mi);
    };
    AmiBytes b;
    b.head("CCalibrationStatus", major, minor);
    if (from(0, 3))
        b.u32(7).text("description");
    b.text("spectrum description").wordArray({1, 2, 3});
    if (!from(1, 1))
        return b;
    b.byteArray("").byteArray("").u32(3).text("further").records({amiCalibrationData(1, 0)}).append(amiDateTimePair());
    if (from(1, 2))
        b.append(amiDateTimePair());
    b.u32(1).u32(2).append(amiQualityCheck(2)).append(amiEmbeddedReference(1, 1)).append(amiEmbeddedReference(1, 1));
    if (from(1, 3))
        b.text("spectrum id").text("chromatogram id");
    return b;
}

// The entries follow a plain count without an array tag. Entry 1 is "mass 1", 101.0 and 1, and
// from major version 1 also "note 1". A negative count is written as given, with no entries after
// it.
AmiBytes amiReferenceMassList(std::uint16_t major, std::uint16_t minor, std::int32_t count) {
    AmiBytes b;
    b.head("CReferenceMassList", major, minor).text("first").text("second").i32(count);
    for (std::int32_t i = 0; i < count; ++i) {
        b.text("mass " + std::to_string(i)).f64(100.0 + i).u32(static_cast<std::uint32_t>(i));
        if (major >= 1)
            b.text("note " + std::to_string(i));
    }
    return b;
}

AmiBytes amiLockMassParameters(std::uint16_t major, std::uint16_t minor) {
    AmiBytes b;
    b.tag(0xBFA25436u).version(major, minor).f64(0.5).append(amiReferenceMassList(1, 0, 1));
    // The flag exists in 0.2 and 0.3 only, while the double and the word below start at 0.3 and
    // stay in 1.x. Version 0.3 is the one that carries both.
    if (major == 0 && (minor == 2 || minor == 3))
        b.flag(true);
    if (major >= 1 || minor >= 3)
        b.f64(250.0).u32(9);
    return b;
}

AmiBytes amiLockMassCalibration(std::uint16_t minor, const boost::optional<std::string>& blob,
                                const boost::optional<AmiBytes>& status) {
    AmiBytes b;
    // Each optional part is announced by a 32-bit 1 or 0. The blob is a text in minor version 0
    // and a byte array later; from minor version 3 the status and its marker are both left out.
    b.head("CLockMassCalibrationMgr::CCalibrationData", 1, minor).u32(blob ? 1 : 0);
    if (blob) {
        if (minor == 0)
            b.text(*blob);
        else
            b.byteArray(*blob);
    }
    if (minor < 3) {
        b.u32(status ? 1 : 0);
        if (status)
            b.append(*status);
    }
    return b;
}

AmiBytes amiLockMassManager(std::uint16_t minor, const std::vector<AmiBytes>& calibrations,
                            const boost::optional<AmiBytes>& parameters, const AmiBytes& statusContainer) {
    AmiBytes b;
    // The flag must agree with what follows, since a reader has nothing else here to tell
    // parameters from the calibration array.
    b.head("CLockMassCalibrationMgr", 1, minor).flag(static_cast<bool>(parameters));
    if (parameters)
        b.append(*parameters);
    b.records(calibrations);
    if (minor >= 1)
        b.append(statusContainer);
    return b;
}

// The two version conditions overlap: minor 0 writes the calibrator manager without the final
// flag, minor 1 writes both, and minor 2 only the flag.
AmiBytes AmiOrganizer::bytes() const {
    AmiBytes b;
    b.head("CDataFileCalibrationOrganizer", 1, minor).flag(static_cast<bool>(referenceCalibrators));
    if (referenceCalibrators)
        b.append(*referenceCalibrators);
    b.append(lockMass);
    if (minor <= 1)
        b.append(calibratorManager);
    if (minor >= 1)
        b.flag(useLockMass);
    return b;
}

// Three 32-bit words precede the blob, the third being its length in bytes, so the blob starts at
// offset 12.
std::string amiFile(const AmiBytes& blob, std::uint32_t version, std::uint32_t secondWord) {
    return AmiBytes().u32(version).u32(secondWord).u32(static_cast<std::uint32_t>(blob.bytes.size())).bytes +
           blob.bytes;
}

}} // namespace mivo::test
