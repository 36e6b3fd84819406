// Reading the variable parts of the TOF2 temperature blocks and the extension
// blocks, and writing the extension blocks, all through the bounded cursor.
#include "calibration-core/legacycalibration/CalibrationBlocks.h"

#include "diagnostics/ThrowHelpers.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace mivo { namespace wyrlegacy { namespace CALIBRATION {

namespace {

// Moves calibration blocks between a blob cursor and structs made of a packed head plus vectors of
// doubles. Readers load the head, then use its offsets and counts to fetch each array through
// ReadDoubleArray, which checks the count against the bytes left. Writers work the other way: they
// derive counts and offsets from the vectors, store them in the head, and only then write the head
// followed by the arrays. The arrays must go out in the order in which their offsets were
// assigned, since nothing is repositioned while writing.
[[noreturn]] void shortRead() {
    MIVO_THROW(std::runtime_error(
        "ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false: CWYRBaseException::READ_NUMBER_OF_BYTES"));
}

// An extension block's magic; the message names the expected and the read number.
void checkMagic(std::uint16_t magic, std::uint16_t expected, const char* what) {
    if (magic != expected)
        MIVO_THROW(std::runtime_error(std::string(what) + " Expected " + std::to_string(expected) +
                                      " but m_Data.stHeader.usMagicNumber = " + std::to_string(magic)));
}

} // namespace

// The old content is dropped first, so an absent array or a failed read leaves the vector empty,
// not stale. For an absent array the cursor does not move.
void ReadDoubleArray(CalibBlobReadAccess& access, std::int64_t blockStart, std::uint32_t offset, std::uint16_t count,
                     std::vector<double>& values) {
    values.clear();
    if (offset == 0 || count == 0)
        return;
    access.Seek(blockStart + static_cast<std::int64_t>(offset));
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 8u;
    // Checked after the seek, so the bytes left are those from the array's start, and before the
    // allocation, so a false count costs no memory.
    if (bytes > access.GetRemaining())
        shortRead();
    std::vector<double> read(count);
    for (double& value : read) {
        PackedBlock<8> raw;
        ReadBlock(access, raw);
        value = raw.f64(0);
    }
    // Values arrive in a local vector, so the caller never sees a partly filled array.
    values.swap(read);
}

// Writes bare values with no length, so the head written before them must already carry the count.
// An empty vector writes nothing.
void WriteDoubleArray(CalibBlobWriteAccess& access, const std::vector<double>& values) {
    for (double value : values) {
        PackedBlock<8> raw;
        raw.setF64(0, value);
        CalibratorUtil::WriteAndThrow(access, raw.bytes, 8);
    }
}

// Without the check the cast would wrap: 65536 values would be stored as count 0 and read back as
// no array.
std::uint16_t checkedArrayCount(const std::vector<double>& values, const char* what) {
    if (values.size() > std::numeric_limits<std::uint16_t>::max())
        MIVO_THROW(std::invalid_argument(std::string("Calibration block cannot hold ") + std::to_string(values.size()) +
                                         " " + what + ": at most 65535 fit."));
    return static_cast<std::uint16_t>(values.size());
}

void ReadBlock(CalibBlobReadAccess& access, Tof2TempCorrCalibrationBlock& block) {
    typedef Tof2TempCorrCalibrationBlock::Head H;
    const std::int64_t start = access.GetSize();
    ReadBlock(access, block.head);
    ReadDoubleArray(access, start, block.head.u32(H::TEMPERATURES_OFFSET), block.head.u16(H::TEMPERATURES_COUNT),
                    block.temperatures);
}

// The two arrays have separate counts, which are not compared here; a consumer that needs lists of
// equal length must check that itself.
void ReadBlock(CalibBlobReadAccess& access, Tof2TempCorrCalibrationRefBlock& block) {
    typedef Tof2TempCorrCalibrationRefBlock::Head H;
    const std::int64_t start = access.GetSize();
    ReadBlock(access, block.head);
    ReadDoubleArray(access, start, block.head.u32(H::TEMPERATURES_OFFSET), block.head.u16(H::TEMPERATURES_COUNT),
                    block.temperatures);
    ReadDoubleArray(access, start, block.head.u32(H::FACTORS_OFFSET), block.head.u16(H::FACTORS_COUNT),
                    block.correctionFactors);
}

void ReadBlock(CalibBlobReadAccess& access, TofTempCorrCalibrationExtensionBlock& block) {
    typedef TofTempCorrCalibrationExtensionBlock::Head H;
    const std::int64_t start = access.GetSize();
    ReadBlock(access, block.head);
    // Checked before any offset is used, so the fields of a different kind of block are not taken
    // for array positions.
    checkMagic(block.head.u16(H::MAGIC), TOF_COR_CALIB_EXTENSION_BLOCK_MAGIC,
               "VerifyExtensionInfoHeader(const CALIB_EXTENSION_BLOCK_INFO& header): Magic number is not "
               "TOF_COR_CALIB_EXTENSION_BLOCK_MAGIC.");
    ReadDoubleArray(access, start, block.head.u32(H::TEMPERATURES_OFFSET), block.head.u16(H::TEMPERATURES_COUNT),
                    block.temperatures);
    // The size field, not the last array read, decides where the next read begins. This also skips
    // bytes in the block that no array covers.
    access.Seek(start + static_cast<std::int64_t>(block.head.u32(H::SIZE_FIELD)));
}

void ReadBlock(CalibBlobReadAccess& access, TofTempCorrCalibrationRefExtensionBlock& block) {
    typedef TofTempCorrCalibrationRefExtensionBlock::Head H;
    const std::int64_t start = access.GetSize();
    ReadBlock(access, block.head);
    checkMagic(block.head.u16(H::MAGIC), TOF_COR_CALIB_REF_EXTENSION_BLOCK_MAGIC,
               "Read(FileAccessPolicy& FileAccess): Magic number is not TOF_COR_CALIB_REF_EXTENSION_BLOCK_MAGIC.");
    ReadDoubleArray(access, start, block.head.u32(H::TEMPERATURES_OFFSET), block.head.u16(H::TEMPERATURES_COUNT),
                    block.temperatures);
    ReadDoubleArray(access, start, block.head.u32(H::FACTORS_OFFSET), block.head.u16(H::FACTORS_COUNT),
                    block.correctionFactors);
    access.Seek(start + static_cast<std::int64_t>(block.head.u32(H::SIZE_FIELD)));
}

// The arrays are located independently, so any of them may be absent. The cursor ends behind the
// last one present in this reading order, or behind the head if there is none.
void ReadBlock(CalibBlobReadAccess& access, PSDCalibrationBlock& block) {
    typedef PSDCalibrationBlock::Head H;
    const std::int64_t start = access.GetSize();
    ReadBlock(access, block.head);
    ReadDoubleArray(access, start, block.head.u32(H::FIRST_OFFSET), block.head.u16(H::FIRST_COUNT), block.first);
    ReadDoubleArray(access, start, block.head.u32(H::SPC_OFFSET), block.head.u16(H::SPC_COUNT), block.spc);
    ReadDoubleArray(access, start, block.head.u32(H::OCP_OFFSET), block.head.u16(H::OCP_COUNT), block.ocp);
}

void ReadBlock(CalibBlobReadAccess& access, HPCCalibrationBlock& block) {
    typedef HPCCalibrationBlock::Head H;
    const std::int64_t start = access.GetSize();
    ReadBlock(access, block.head);
    // The coefficients follow the fixed part; its size field is not read.
    ReadDoubleArray(access, start, static_cast<std::uint32_t>(H::SIZE), block.head.u16(H::COUNT), block.coefficients);
}

// The offset counts from this record's own start, not from the enclosing block, so a record reads
// the same wherever it lies.
void ReadBlock(CalibBlobReadAccess& access, CCalibPolynomial& record) {
    typedef CCalibPolynomial::Head H;
    const std::int64_t start = access.GetSize();
    ReadBlock(access, record.head);
    ReadDoubleArray(access, start, record.head.u32(H::OFFSET), record.head.u16(H::COUNT), record.coefficients);
}

void ReadBlock(CalibBlobReadAccess& access, Telm2CalibrationBlock& block) {
    typedef Telm2CalibrationBlock::Head H;
    const std::int64_t start = access.GetSize();
    ReadBlock(access, block.head);
    access.Seek(start + static_cast<std::int64_t>(block.head.u32(H::GLOBAL_OFFSET)));
    ReadBlock(access, block.global);
    block.parents.clear();
    const std::uint16_t count = block.head.u16(H::PARENT_COUNT);
    if (count != 0) {
        access.Seek(start + static_cast<std::int64_t>(block.head.u32(H::PARENTS_OFFSET)));
        // Every record needs its fixed part: a count the blob cannot back allocates nothing.
        if (static_cast<std::uint64_t>(count) * CCalibPolynomial::Head::SIZE > access.GetRemaining())
            shortRead();
        std::vector<CCalibPolynomial> parents(count);
        // Only the first record is located by an offset. Each further one starts where the
        // previous read ended, so the records must follow each other without gaps.
        for (CCalibPolynomial& parent : parents)
            ReadBlock(access, parent);
        block.parents.swap(parents);
    }
    ReadDoubleArray(access, start, block.head.u32(H::VC0_OFFSET), block.head.u16(H::VC0_COUNT), block.vc0);
}

// The head's mode is left as the caller set it. Three temperatures give offset 20 and size 20 + 24
// = 44.
void WriteBlock(CalibBlobWriteAccess& access, TofTempCorrCalibrationExtensionBlock& block) {
    typedef TofTempCorrCalibrationExtensionBlock::Head H;
    const std::uint16_t n = checkedArrayCount(block.temperatures, "temperatures");
    block.head.setU16(H::MAGIC, TOF_COR_CALIB_EXTENSION_BLOCK_MAGIC);
    block.head.setU32(H::SIZE_FIELD, static_cast<std::uint32_t>(H::SIZE + 8u * n));
    // Offset 0 marks an absent array, which ReadDoubleArray skips.
    block.head.setU32(H::TEMPERATURES_OFFSET, n > 0 ? static_cast<std::uint32_t>(H::SIZE) : 0u);
    block.head.setU16(H::TEMPERATURES_COUNT, n);
    CalibratorUtil::WriteAndThrow(access, block.head.bytes, H::SIZE);
    WriteDoubleArray(access, block.temperatures);
}

// Two temperatures and one factor give temperatures at 28, factors at 28 + 16 = 44 and size 52.
// Both counts are checked before the first byte goes out.
void WriteBlock(CalibBlobWriteAccess& access, TofTempCorrCalibrationRefExtensionBlock& block) {
    typedef TofTempCorrCalibrationRefExtensionBlock::Head H;
    const std::uint16_t t = checkedArrayCount(block.temperatures, "temperatures");
    const std::uint16_t c = checkedArrayCount(block.correctionFactors, "correction factors");
    block.head.setU16(H::MAGIC, TOF_COR_CALIB_REF_EXTENSION_BLOCK_MAGIC);
    block.head.setU32(H::SIZE_FIELD, static_cast<std::uint32_t>(H::SIZE + 8u * (t + c)));
    block.head.setU32(H::TEMPERATURES_OFFSET, t > 0 ? static_cast<std::uint32_t>(H::SIZE) : 0u);
    block.head.setU32(H::FACTORS_OFFSET, c > 0 ? static_cast<std::uint32_t>(H::SIZE + 8u * t) : 0u);
    block.head.setU16(H::TEMPERATURES_COUNT, t);
    block.head.setU16(H::FACTORS_COUNT, c);
    CalibratorUtil::WriteAndThrow(access, block.head.bytes, H::SIZE);
    WriteDoubleArray(access, block.temperatures);
    WriteDoubleArray(access, block.correctionFactors);
}

void WriteBlock(CalibBlobWriteAccess& access, PSDCalibrationBlock& block) {
    typedef PSDCalibrationBlock::Head H;
    const std::vector<double>* const arrays[] = {&block.first, &block.spc, &block.ocp};
    const std::size_t offsets[] = {H::FIRST_OFFSET, H::SPC_OFFSET, H::OCP_OFFSET};
    const std::size_t counts[] = {H::FIRST_COUNT, H::SPC_COUNT, H::OCP_COUNT};
    // Running offset of the next array. With an empty first array, two SPC and three OCP values,
    // the offsets become 0, 104 and 120.
    std::uint32_t next = static_cast<std::uint32_t>(H::SIZE);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint16_t n = checkedArrayCount(*arrays[i], "PSD coefficients");
        block.head.setU32(offsets[i], n > 0 ? next : 0u);
        block.head.setU16(counts[i], n);
        next += 8u * n;
    }
    CalibratorUtil::WriteAndThrow(access, block.head.bytes, H::SIZE);
    for (const std::vector<double>* values : arrays)
        WriteDoubleArray(access, *values);
}

void WriteBlock(CalibBlobWriteAccess& access, HPCCalibrationBlock& block) {
    typedef HPCCalibrationBlock::Head H;
    block.head.setU16(H::COUNT, checkedArrayCount(block.coefficients, "HPC coefficients"));
    // Covers the fixed part only, whatever the number of coefficients; the reader finds their
    // extent from the count.
    block.head.setU32(H::SIZE_FIELD, static_cast<std::uint32_t>(H::SIZE));
    CalibratorUtil::WriteAndThrow(access, block.head.bytes, H::SIZE);
    WriteDoubleArray(access, block.coefficients);
}

void WriteBlock(CalibBlobWriteAccess& access, TelmCalibrationBlock& block) {
    typedef TelmCalibrationBlock::Head H;
    block.head.setU32(H::COEFFICIENTS_OFFSET, static_cast<std::uint32_t>(H::SIZE));
    block.head.setU16(H::COEFFICIENTS_COUNT, checkedArrayCount(block.coefficients, "TELM coefficients"));
    CalibratorUtil::WriteAndThrow(access, block.head.bytes, H::SIZE);
    WriteDoubleArray(access, block.coefficients);
}

namespace {

// Besides returning the record's length, this fills in its count and offset. It must run on each
// record before writeRecord, which writes the head as it stands. Four coefficients give 32 + 32 =
// 64 bytes.
std::uint32_t recordSize(CCalibPolynomial& record) {
    typedef CCalibPolynomial::Head H;
    const std::uint16_t n = checkedArrayCount(record.coefficients, "polynomial coefficients");
    record.head.setU16(H::COUNT, n);
    record.head.setU32(H::OFFSET, static_cast<std::uint32_t>(H::SIZE));
    return static_cast<std::uint32_t>(H::SIZE + 8u * n);
}

void writeRecord(CalibBlobWriteAccess& access, const CCalibPolynomial& record) {
    CalibratorUtil::WriteAndThrow(access, record.head.bytes, CCalibPolynomial::Head::SIZE);
    WriteDoubleArray(access, record.coefficients);
}

} // namespace

// First pass sizes the records and sets offsets, second pass writes. A global record with three
// coefficients takes 56 bytes, so the parents start at 156; two parents with two coefficients each
// take 96, which puts VC0 at 252.
void WriteBlock(CalibBlobWriteAccess& access, Telm2CalibrationBlock& block) {
    typedef Telm2CalibrationBlock::Head H;
    if (block.parents.size() > std::numeric_limits<std::uint16_t>::max())
        MIVO_THROW(std::invalid_argument("Calibration block cannot hold " + std::to_string(block.parents.size()) +
                                         " parent polynomials: at most 65535 fit."));
    const std::uint16_t vc0 = checkedArrayCount(block.vc0, "VC0 coefficients");
    // 64-bit sums: only the offsets written must fit 32 bits.
    std::uint64_t next = H::SIZE;
    block.head.setU32(H::GLOBAL_OFFSET, static_cast<std::uint32_t>(next));
    next += recordSize(block.global);
    block.head.setU32(H::PARENTS_OFFSET, block.parents.empty() ? 0u : static_cast<std::uint32_t>(next));
    for (CCalibPolynomial& parent : block.parents)
        next += recordSize(parent);
    // VC0 has the largest offset, so testing it covers the others. It comes before any write, so a
    // refused block adds no bytes, though its heads have already been changed.
    if (next > std::numeric_limits<std::uint32_t>::max())
        MIVO_THROW(std::invalid_argument("Calibration block too large for its 32-bit offsets."));
    block.head.setU32(H::VC0_OFFSET, vc0 > 0 ? static_cast<std::uint32_t>(next) : 0u);
    block.head.setU16(H::PARENT_COUNT, static_cast<std::uint16_t>(block.parents.size()));
    block.head.setU16(H::VC0_COUNT, vc0);
    CalibratorUtil::WriteAndThrow(access, block.head.bytes, H::SIZE);
    writeRecord(access, block.global);
    for (const CCalibPolynomial& parent : block.parents)
        writeRecord(access, parent);
    WriteDoubleArray(access, block.vc0);
}

}}} // namespace mivo::wyrlegacy::CALIBRATION
