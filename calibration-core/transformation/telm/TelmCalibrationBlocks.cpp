// Writers of the TELM1 and TELM2 legacy blocks.
#include "calibration-core/transformation/telm/TelmCalibrationBlocks.h"

#include "calibration-core/constants/tof/ICalibrationConstantsPhysicalTOF.h"
#include "calibration-core/legacycalibration/LegacyBlockBytes.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

using wyrlegacy::CALIBRATION::LegacyBlockBytes;

// Serialises a TOF/TOF transformator into a fixed-size block followed by its variable-length
// arrays, appended to a byte vector the caller may already have filled. Both writers first cast
// the transformator's polynomial to the type they need, then put scalars at fixed byte offsets,
// take the leading 40 bytes from putTOFRecord and append the coefficients. The TELM2 writer also
// computes where each following part begins, so the sizes from recordSize have to agree with what
// appendPolynomialRecord really appends.
std::uint16_t checkedCount(std::size_t count, const char* what) {
    // A count of 65535 still passes and 65536 throws, because the cast below would otherwise wrap
    // it to 0 and the reader would miss the data.
    if (count > std::numeric_limits<std::uint16_t>::max())
        MIVO_THROW(std::invalid_argument(std::string("TOF/TOF calibration block: more ") + what +
                                         " than the block's 16-bit count holds."));
    return static_cast<std::uint16_t>(count);
}

// The TOF record: time delay and time base; c0, stored c1 and c2 as 0, 1, 0
// (the block does not carry the inner model's functional constants).
void putTOFRecord(const ICalibrationTransformator& transformator, LegacyBlockBytes& block) {
    // The cast comes before any put, so constants of another family, or none at all, end in the
    // exception below and no half-filled record results.
    const boost::shared_ptr<ICalibrationConstantsPhysicalTOF> tof =
        boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(transformator.GetPhysicalConstants());
    if (!tof)
        MIVO_THROW(std::invalid_argument("Physical constants not of type ICalibrationConstantsPhysicalTOF."));
    block.putF64(0, tof->GetTimeDelay());
    block.putF64(8, tof->GetTimeBase());
    block.putF64(16, 0.0);
    block.putF64(24, 1.0);
    block.putF64(32, 0.0);
}

// Gives the bytes one record takes in the blob, coefficients included: three coefficients make 32
// + 8 * 3 = 56. A change to the layout in appendPolynomialRecord has to be made here too, or the
// offsets in the TELM2 block point to the wrong place.
std::size_t recordSize(const ICalibrationPolynomial& polynomial) {
    return kPolynomialRecordFixedSize + 8 * polynomial.GetCoefficients().size();
}

// Record fields and its coefficients right behind them (offset 32).
void appendPolynomialRecord(const ICalibrationPolynomial& polynomial, std::vector<unsigned char>& blob) {
    const std::vector<double> coefficients = polynomial.GetCoefficients();
    LegacyBlockBytes record(kPolynomialRecordFixedSize);
    record.putF64(0, polynomial.GetParentMass());
    record.putF64(8, polynomial.GetMinArg());
    record.putF64(16, polynomial.GetMaxArg());
    // The count sits at 26, not directly behind the doubles that end at 24; the two bytes between
    // are not set here.
    record.putU16(26, checkedCount(coefficients.size(), "polynomial coefficients"));
    // The offset counts from the start of this record, not of the block, so it is the same 32 in
    // every record.
    record.putU32(28, static_cast<std::uint32_t>(kPolynomialRecordFixedSize));
    record.appendF64s(coefficients);
    record.appendTo(blob);
}

} // namespace

void appendTelmCalibrationBlock(const ICalibrationTransformatorTELM& transformator, std::vector<unsigned char>& blob) {
    const ICalibrationPolynomialTELM1Ptr polynomial =
        boost::dynamic_pointer_cast<ICalibrationPolynomialTELM1>(transformator.GetPolynomial());
    if (!polynomial)
        MIVO_THROW(std::invalid_argument("TELM calibration block: the transformator holds no TELM1 polynomial."));
    // One copy serves both the count and the appended doubles, so the two cannot disagree.
    const std::vector<double> coefficients = polynomial->GetTelmCoefficients();
    const std::uint16_t count = checkedCount(coefficients.size(), "TELM coefficients");
    // The puts below follow no offset order, which is harmless because each names its own
    // position. Together they cover bytes 0 to 103 except byte 97, which lies between the flag and
    // the 32-bit offset.
    LegacyBlockBytes block(kTelmBlockFixedSize);
    block.putU8(96, polynomial->GetIgnoreIndexBounds() ? 1 : 0);
    block.putF64(56, polynomial->GetMaxCalibTime());
    block.putF64(48, polynomial->GetMinCalibTime());
    block.putF64(40, polynomial->GetCalibrationParentMass());
    block.putF64(64, polynomial->GetParentMass());
    block.putF64(80, polynomial->GetCorrectionTime());
    block.putF64(72, polynomial->GetTelmTime());
    block.putI32(88, polynomial->GetMinIndex());
    block.putI32(92, polynomial->GetMaxIndex());
    putTOFRecord(transformator, block);
    // The coefficients start right behind the fixed part, at 104 from the block start. This field
    // begins at 98, so it is not aligned to four bytes.
    block.putU32(98, static_cast<std::uint32_t>(kTelmBlockFixedSize));
    block.putU16(102, count);
    block.appendF64s(coefficients);
    block.appendTo(blob);
}

void appendTelm2CalibrationBlock(const ICalibrationTransformatorTELM& transformator,
                                 std::vector<unsigned char>& blob) {
    const ICalibrationPolynomialTELM2Ptr polynomial =
        boost::dynamic_pointer_cast<ICalibrationPolynomialTELM2>(transformator.GetPolynomial());
    if (!polynomial)
        MIVO_THROW(std::invalid_argument("TELM2 calibration block: the transformator holds no TELM2 polynomial."));
    const ICalibrationPolynomialTELM2::PolynomialList& parents = polynomial->GetParentPolynomials();
    const std::vector<double> vc0 = polynomial->GetVC0Coefficients();
    LegacyBlockBytes block(kTelm2BlockFixedSize);
    block.putF64(40, polynomial->GetMeasuredParentMass());
    block.putF64(48, polynomial->GetTelmTime());
    block.putI32(72, polynomial->GetMinIndex());
    block.putI32(76, polynomial->GetMaxIndex());
    block.putU8(80, polynomial->GetIgnoreIndexBounds() ? 1 : 0);
    putTOFRecord(transformator, block);
    block.putI32(64, polynomial->GetInterpolationMode());
    block.putI32(68, transformator.GetCalibMode());
    block.putF64(56, polynomial->GetCorrectionTime());
    block.putU16(84, checkedCount(parents.size(), "parent polynomials"));
    block.putU16(86, checkedCount(vc0.size(), "VC0 coefficients"));

    // Offsets from the block start: the global record, the parent records, the VC0 doubles.
    const ICalibrationPolynomialSimplePtr global = polynomial->GetGlobalPolynomial();
    // Running position of the next part. With a global polynomial of three coefficients and two
    // parents of two each, the global record is at 100, the parents start at 100 + 56 = 156 and
    // the VC0 doubles at 156 + 48 + 48 = 252.
    std::size_t at = kTelm2BlockFixedSize;
    block.putU32(88, static_cast<std::uint32_t>(at));
    at += recordSize(*global);
    // Without parents the offset field is left unset, and the parent count of 0 tells that there
    // are none. The VC0 offset below is treated the same way.
    if (!parents.empty())
        block.putU32(92, static_cast<std::uint32_t>(at));
    for (const ICalibrationPolynomialSimplePtr& parent : parents)
        at += recordSize(*parent);
    if (!vc0.empty())
        block.putU32(96, static_cast<std::uint32_t>(at));
    // From here on the order of appends must be the order in which the offsets were summed: fixed
    // part, global record, parents, VC0 values.
    block.appendTo(blob);
    appendPolynomialRecord(*global, blob);
    for (const ICalibrationPolynomialSimplePtr& parent : parents)
        appendPolynomialRecord(*parent, blob);
    // A block with no fixed part is used only to encode the doubles the same way as the other
    // coefficients.
    LegacyBlockBytes vc0Bytes(0);
    vc0Bytes.appendF64s(vc0);
    vc0Bytes.appendTo(blob);
}

}}} // namespace mivo::calibration::Transformation
