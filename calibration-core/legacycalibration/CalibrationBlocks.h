// The fixed-layout calibration blocks of the raw format for the time-of-flight,
// ion-trap, linear and FTMS families, the blob head and the extension blocks behind a block: packed
// little-endian bytes with named field offsets, read and written field by field.
#pragma once

#include "calibration-core/legacycalibration/serialization/CalibratorUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mivo { namespace wyrlegacy { namespace CALIBRATION {

// N bytes, zero at first; fields are read and written at their offsets so no
// alignment or host byte order enters the layout.
template <std::size_t N>
struct PackedBlock {
    static constexpr std::size_t SIZE = N;
    unsigned char bytes[N] = {};

    double f64(std::size_t offset) const { return fromBits<double>(get(offset, 8)); }
    std::int32_t i32(std::size_t offset) const {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(get(offset, 4)));
    }
    std::uint32_t u32(std::size_t offset) const { return static_cast<std::uint32_t>(get(offset, 4)); }
    std::uint16_t u16(std::size_t offset) const { return static_cast<std::uint16_t>(get(offset, 2)); }
    std::uint8_t u8(std::size_t offset) const { return bytes[offset]; }

    void setF64(std::size_t offset, double value) { put(offset, 8, toBits(value)); }
    void setI32(std::size_t offset, std::int32_t value) { put(offset, 4, static_cast<std::uint32_t>(value)); }
    void setU32(std::size_t offset, std::uint32_t value) { put(offset, 4, value); }
    void setU16(std::size_t offset, std::uint16_t value) { put(offset, 2, value); }
    void setU8(std::size_t offset, std::uint8_t value) { bytes[offset] = value; }

private:
    std::uint64_t get(std::size_t offset, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value |= static_cast<std::uint64_t>(bytes[offset + i]) << (8 * i);
        return value;
    }
    void put(std::size_t offset, std::size_t width, std::uint64_t value) {
        for (std::size_t i = 0; i < width; ++i)
            bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
    }
    template <class T>
    static T fromBits(std::uint64_t bits) {
        T value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    static std::uint64_t toBits(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
};

// Head of every blob: type id, HPC flag.
struct CALIBRATION_CONTENT_HEADER : PackedBlock<4> {
    enum : std::size_t { TYPE_ID = 0, HPC_FLAG = 2 };
};

// The 4 reference-key bytes of a reference block, relative to the key.
enum : std::size_t { KEY_POLARITY = 0, KEY_ACQUISITION_MODE = 1, KEY_MSMS_LEVEL = 2, KEY_SCAN_MODE = 3 };

// The TOF fields shared by every TOF1 block (the first 40 bytes).
struct TOFFields {
    enum : std::size_t { TIME_DELAY = 0, TIME_BASE = 8, C0 = 16, C1 = 24, C2 = 32 };
};
// The TOF2 fields shared by every TOF2 block (the first 56 bytes).
struct TOF2Fields {
    enum : std::size_t { TIME_DELAY = 0, TIME_BASE = 8, C0 = 16, C1 = 24, C2 = 32, C3 = 40, DM = 48 };
};

struct TOFCalibrationBlock : PackedBlock<40>, TOFFields {};  // blob type 1
struct TOFCalibrationRefBlock : PackedBlock<44>, TOFFields { // blob type 4
    enum : std::size_t { KEY = 40 };
};
struct TOFCORRCalibrationBlock : PackedBlock<52>, TOFFields { // blob type 3
    enum : std::size_t { CORRECTION_TYPE = 40, TEMPERATURE = 44 };
};
struct TOFCORRCalibrationRefBlock : PackedBlock<64>, TOFFields { // blob type 2
    enum : std::size_t { CORRECTION_TYPE = 40, KEY = 44, TEMPERATURE = 48, CORRECTION_FACTOR = 56 };
};
struct TOF2CalibrationBlock : PackedBlock<56>, TOF2Fields {};  // blob type 9
struct TOF2CalibrationRefBlock : PackedBlock<60>, TOF2Fields { // blob type 11
    enum : std::size_t { KEY = 56 };
};

// _ION_TRAP_CAL_PARAM, blob type 4097: the Vindrel coefficients and grid.
struct IonTrapCalibrationBlock : PackedBlock<40> {
    enum : std::size_t { C0 = 0, C1 = 8, C2 = 16, BEGIN_RAW_MASS = 24, MEASUREMENTS_PER_RAW_MASS = 32 };
};
// _LINEAR_CAL_PARAM, blob type 4098: c0 and c1; the physical constants are not stored.
struct LINEARCalibrationBlock : PackedBlock<16> {
    enum : std::size_t { C0 = 0, C1 = 8 };
};
// _FTMS_CAL_PARAM, blob type 257: the functional calib and raw modes and
// coefficients, the physical band and size.
struct FTMSCalibrationBlock : PackedBlock<56> {
    enum : std::size_t {
        CALIB_MODE = 0,
        ALPHA = 4,
        BETA = 12,
        FREQ_HIGH = 20,
        QUADRATIC_FLAG = 28,
        SIZE_FIELD = 32,
        FTMS_RAW_MODE = 36,
        FREQ_LOW = 40,
        FREQ_WIDTH = 48
    };
};

// Blob type 10: the fixed part, then the temperatures.
struct Tof2TempCorrCalibrationBlock {
    struct Head : PackedBlock<68>, TOF2Fields {
        enum : std::size_t { MODE = 56, TEMPERATURES_OFFSET = 60, TEMPERATURES_COUNT = 64 };
    } head;
    std::vector<double> temperatures;
};

// Blob type 12: the fixed part, then temperatures and correction factors.
struct Tof2TempCorrCalibrationRefBlock {
    struct Head : PackedBlock<80>, TOF2Fields {
        enum : std::size_t {
            KEY = 56,
            CORRECTION_TYPE = 64,
            TEMPERATURES_OFFSET = 68,
            FACTORS_OFFSET = 72,
            TEMPERATURES_COUNT = 76,
            FACTORS_COUNT = 78
        };
    } head;
    std::vector<double> temperatures;
    std::vector<double> correctionFactors;
};

// Blob type 6, the post-source-decay block: the TOF part of the decorated model,
// the fast polynomial's numbers, then three arrays (the first unused, SPC, OCP).
struct PSDCalibrationBlock {
    struct Head : PackedBlock<104>, TOFFields {
        enum : std::size_t {
            U_REF_FULL = 40,
            U_SEGMENT = 48,
            PARENT_MASS = 56,
            CALIBRATION_MASS = 64,
            MIN_ARG = 72,
            MAX_ARG = 76,
            MODE = 80,
            FIRST_OFFSET = 84,
            SPC_OFFSET = 88,
            OCP_OFFSET = 92,
            FIRST_COUNT = 96,
            SPC_COUNT = 98,
            OCP_COUNT = 100
        };
    } head;
    std::vector<double> first;
    std::vector<double> spc;
    std::vector<double> ocp;
};

// The high-precision record behind a model block when the blob head's HPC flag
// is 1: the fixed part, then the coefficients directly behind it.
struct HPCCalibrationBlock {
    struct Head : PackedBlock<40> {
        enum : std::size_t { C0 = 0, C2 = 8, MIN_MASS = 16, MAX_MASS = 24, USE = 32, COUNT = 34, SIZE_FIELD = 36 };
    } head;
    std::vector<double> coefficients;
};

// Blob type 7, the first-generation TOF/TOF block: the TOF record (time delay
// and time base only), the polynomial's numbers, then the TELM coefficients;
// read by CalibrationTransformatorFactorySerialization::DeserializeBlobTelm.
struct TelmCalibrationBlock {
    struct Head : PackedBlock<104>, TOFFields {
        enum : std::size_t {
            CALIBRATION_PARENT_MASS = 40,
            MIN_CALIB_TIME = 48,
            MAX_CALIB_TIME = 56,
            PARENT_MASS = 64,
            TELM_TIME = 72,
            CORRECTION_TIME = 80,
            MIN_INDEX = 88,
            MAX_INDEX = 92,
            IGNORE_INDEX_BOUNDS = 96,
            COEFFICIENTS_OFFSET = 98,
            COEFFICIENTS_COUNT = 102
        };
    } head;
    std::vector<double> coefficients;
};

// The polynomial record of the second-generation block: its numbers, then its
// coefficients at the record's own offset.
struct CCalibPolynomial {
    struct Head : PackedBlock<32> {
        enum : std::size_t { PARENT_MASS = 0, MIN_ARG = 8, MAX_ARG = 16, COUNT = 26, OFFSET = 28 };
    } head;
    std::vector<double> coefficients;
};

// Blob type 8, the second-generation TOF/TOF block: the TOF record, the
// polynomial's numbers, the global record, the parent records one after the
// other, the VC0 coefficients.
struct Telm2CalibrationBlock {
    struct Head : PackedBlock<100>, TOFFields {
        enum : std::size_t {
            MEASURED_PARENT_MASS = 40,
            TELM_TIME = 48,
            CORRECTION_TIME = 56,
            INTERPOLATION_MODE = 64,
            CALIB_MODE = 68,
            MIN_INDEX = 72,
            MAX_INDEX = 76,
            IGNORE_INDEX_BOUNDS = 80,
            PARENT_COUNT = 84,
            VC0_COUNT = 86,
            GLOBAL_OFFSET = 88,
            PARENTS_OFFSET = 92,
            VC0_OFFSET = 96
        };
    } head;
    CCalibPolynomial global;
    std::vector<CCalibPolynomial> parents;
    std::vector<double> vc0;
};

const std::uint16_t CALIB_EXTENSION_BLOCK_INFO_MAGIC = 0xBFAC;
const std::uint16_t TOF_COR_CALIB_EXTENSION_BLOCK_MAGIC = 0xCFA0;
const std::uint16_t TOF_COR_CALIB_REF_EXTENSION_BLOCK_MAGIC = 0xCFA1;

struct CALIB_EXTENSION_BLOCK_INFO : PackedBlock<24> {
    enum : std::size_t { MAGIC = 0, CALIB_MODE = 4, DECORATED_CALIB_MODE = 8 };
};

struct TofTempCorrCalibrationExtensionBlock {
    struct Head : PackedBlock<20> {
        enum : std::size_t { MAGIC = 0, SIZE_FIELD = 4, MODE = 8, TEMPERATURES_OFFSET = 12, TEMPERATURES_COUNT = 16 };
    } head;
    std::vector<double> temperatures;
};

struct TofTempCorrCalibrationRefExtensionBlock {
    struct Head : PackedBlock<28> {
        enum : std::size_t {
            MAGIC = 0,
            SIZE_FIELD = 4,
            MODE_ONE_OR_THREE = 8,
            MODE = 12,
            TEMPERATURES_OFFSET = 16,
            FACTORS_OFFSET = 20,
            TEMPERATURES_COUNT = 24,
            FACTORS_COUNT = 26
        };
    } head;
    std::vector<double> temperatures;
    std::vector<double> correctionFactors;
};

// Reading: the fixed part at the cursor, then each array that has both a
// non-zero offset and a non-zero count, at block start + offset. A count is
// checked against the bytes left before anything is allocated; every shortfall
// raises the ReadAndThrow error. The cursor ends where the last read ended.
template <std::size_t N>
void ReadBlock(CalibBlobReadAccess& access, PackedBlock<N>& block) {
    CalibratorUtil::ReadAndThrow(access, block.bytes, static_cast<std::int64_t>(N));
}
void ReadBlock(CalibBlobReadAccess& access, Tof2TempCorrCalibrationBlock& block);
void ReadBlock(CalibBlobReadAccess& access, Tof2TempCorrCalibrationRefBlock& block);
void ReadBlock(CalibBlobReadAccess& access, PSDCalibrationBlock& block);
void ReadBlock(CalibBlobReadAccess& access, HPCCalibrationBlock& block);
// A record at the cursor; the cursor ends behind what was read last.
void ReadBlock(CalibBlobReadAccess& access, CCalibPolynomial& record);
// The global record is always read (at block start + its offset), the parent
// records only when their count is non-zero, the VC0 array as any array.
void ReadBlock(CalibBlobReadAccess& access, Telm2CalibrationBlock& block);
// The extension blocks: the cursor ends at block start + the block's size field.
void ReadBlock(CalibBlobReadAccess& access, TofTempCorrCalibrationExtensionBlock& block);
void ReadBlock(CalibBlobReadAccess& access, TofTempCorrCalibrationRefExtensionBlock& block);

// count doubles at block start + offset, when offset and count are both non-zero.
void ReadDoubleArray(CalibBlobReadAccess& access, std::int64_t blockStart, std::uint32_t offset, std::uint16_t count,
                     std::vector<double>& values);
// Appends the doubles little-endian through WriteAndThrow.
void WriteDoubleArray(CalibBlobWriteAccess& access, const std::vector<double>& values);

// Writing the serializer's own extension blocks: offsets, counts, size and magic
// are set here from the arrays; more than 65535 values in one array is refused.
void WriteBlock(CalibBlobWriteAccess& access, TofTempCorrCalibrationExtensionBlock& block);
void WriteBlock(CalibBlobWriteAccess& access, TofTempCorrCalibrationRefExtensionBlock& block);
// The PSD block's array offsets (the first non-empty array at 104, 0 for an empty
// one) and counts, and the HPC record's count and size field, are set here.
void WriteBlock(CalibBlobWriteAccess& access, PSDCalibrationBlock& block);
void WriteBlock(CalibBlobWriteAccess& access, HPCCalibrationBlock& block);
// The TELM coefficients at 104 (the offset is 104 also without coefficients).
void WriteBlock(CalibBlobWriteAccess& access, TelmCalibrationBlock& block);
// The global record at 100, the parent records behind it, each with its
// coefficients at 32, then the VC0 doubles; an empty part gets offset 0.
void WriteBlock(CalibBlobWriteAccess& access, Telm2CalibrationBlock& block);

// The largest count a u16 field holds; writers refuse more with std::invalid_argument.
std::uint16_t checkedArrayCount(const std::vector<double>& values, const char* what);

}}} // namespace mivo::wyrlegacy::CALIBRATION

namespace mivo { namespace wyrlegacy {
using CALIBRATION::CCalibPolynomial;
}} // namespace mivo::wyrlegacy
