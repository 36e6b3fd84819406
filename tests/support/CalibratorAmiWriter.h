// Test-side writer of "Calibrator.ami" files, record by record from the file's layout;
// the reader is io/calibrator-ami-reader/ (CalibratorAmiReader.h and its records).
#pragma once

#include <boost/optional.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace test {

// The record-tag hash, written here apart from the reader's so that each checks the other.
std::uint32_t amiMagic(const std::string& name);

// Bytes of the object stream, little-endian, appended in call order.
class AmiBytes {
public:
    AmiBytes& tag(const std::string& name) { return u32(amiMagic(name)); }
    AmiBytes& tag(std::uint32_t value) { return u32(value); }
    AmiBytes& version(std::uint16_t major, std::uint16_t minor) { return u16(major).u16(minor); }
    AmiBytes& head(const std::string& name, std::uint16_t major, std::uint16_t minor) {
        return tag(name).version(major, minor);
    }
    AmiBytes& flag(bool value) { return u8(value ? 1 : 0); }
    AmiBytes& u8(std::uint8_t value);
    AmiBytes& u16(std::uint16_t value);
    AmiBytes& u32(std::uint32_t value);
    AmiBytes& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    AmiBytes& f64(double value);
    AmiBytes& f32(float value);
    // "CString-ASCII" (count with terminator, characters, NUL) or "std_string_ascii".
    AmiBytes& text(const std::string& value);
    AmiBytes& stdText(const std::string& value);
    AmiBytes& arrayHead(std::uint64_t count);
    AmiBytes& byteArray(const std::string& bytes);
    AmiBytes& f64Array(const std::vector<double>& values);
    AmiBytes& f32Array(const std::vector<float>& values);
    AmiBytes& wordArray(const std::vector<std::uint32_t>& values);
    AmiBytes& records(const std::vector<AmiBytes>& elements);
    AmiBytes& append(const AmiBytes& other) {
        bytes += other.bytes;
        return *this;
    }
    AmiBytes& raw(const std::string& more) {
        bytes += more;
        return *this;
    }

    std::string bytes;
};

// An embedded reference transformator: version 1.0 carries a blob, 0.2 a text, others nothing.
AmiBytes amiEmbeddedReference(std::uint16_t major, std::uint16_t minor, const std::string& payload = std::string());
// A reference calibrator entry of version 0.3 unless given.
AmiBytes amiReferenceEntry(std::uint32_t polarity, std::uint32_t msmstype, const AmiBytes& calibrator,
                           std::uint16_t minor = 3);
AmiBytes amiStatusContainer(const std::vector<AmiBytes>& statusRecords = {});
// A reference calibrator list; from version 0.2 it ends with the status container.
AmiBytes amiReferenceList(std::uint16_t minor, const std::vector<AmiBytes>& entries,
                          const AmiBytes& statusContainer = amiStatusContainer());

AmiBytes amiDateTimePair();
AmiBytes amiCalibrationData(std::uint16_t major, std::uint16_t minor);
AmiBytes amiQualityCheck(std::uint16_t minor);
// A status record of the version with every field its version carries, texts named by the field.
AmiBytes amiStatus(std::uint16_t major, std::uint16_t minor);

AmiBytes amiReferenceMassList(std::uint16_t major, std::uint16_t minor, std::int32_t count);
AmiBytes amiLockMassParameters(std::uint16_t major, std::uint16_t minor);
// A lock-mass calibration record: present when blob is given; below 1.3 the has-status word
// (and, when status is given, the status record).
AmiBytes amiLockMassCalibration(std::uint16_t minor, const boost::optional<std::string>& blob,
                                const boost::optional<AmiBytes>& status = boost::none);
AmiBytes amiLockMassManager(std::uint16_t minor, const std::vector<AmiBytes>& calibrations = {},
                            const boost::optional<AmiBytes>& parameters = boost::none,
                            const AmiBytes& statusContainer = amiStatusContainer());

struct AmiOrganizer {
    std::uint16_t minor = 2;
    boost::optional<AmiBytes> referenceCalibrators;
    AmiBytes lockMass = amiLockMassManager(0);
    // Written for versions 1.0 and 1.1: the has-calibrator-manager flag and what follows it.
    AmiBytes calibratorManager = AmiBytes().flag(false);
    bool useLockMass = false;

    AmiBytes bytes() const;
};

// The file: version, second word, blob length, blob.
std::string amiFile(const AmiBytes& blob, std::uint32_t version = 2, std::uint32_t secondWord = 0);

}} // namespace mivo::test
