// Field-by-field mapping of the TOF1 and TOF2 blocks (plain, reference,
// temperature-corrected), the ion-trap, linear, FTMS and PSD blocks, the HPC
// record and the extension blocks to and from calibration objects. Reference keys carry the MS/MS level before the scan mode.
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/NumberText.h"
#include "calibration-core/transformation/CalibrationObjectMakers.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "calibration-core/transformation/hpc/CalibrationTransformatorHPC.h"
#include "calibration-core/transformation/linear/CalibrationTransformatorLinear.h"
#include "calibration-core/transformation/psd/ICalibrationTransformatorPSD.h"
#include "diagnostics/ThrowHelpers.h"
#include "logger/LogRecord.h"
#include "logger/Logger.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration {

namespace CAL = wyrlegacy::CALIBRATION;

namespace {

// Translates between legacy calibration blocks and calibration objects, in both directions.
// Reading takes the numbers at a block's field offsets, builds functional and physical constants
// from them and joins these into a transformator, in most cases through a factory; reference
// blocks then get their measurement mode from the key. Writing casts the transformator's constants
// to the interface the block needs, throws if the cast fails, and sets the fields. The helpers in
// the unnamed namespaces hold the parts that several block types share. A write that throws may
// leave the block partly filled, so its content counts only after a normal return.
typedef ICalibrationConstantsFunctionalTemperatureCompensation TemperatureCompensation;
typedef boost::shared_ptr<TemperatureCompensation> TemperatureCompensationPtr;

// Makes the runs of spaces inside the exception texts. The callers pass different counts, so a
// changed count changes the text of that one message.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Being noreturn, it ends the path at a failed check: code after such a check may use the pointer
// without an else branch, and a switch default that calls it does not run on into the code below.
[[noreturn]] void invalid(const std::string& message) { MIVO_THROW(std::invalid_argument(message)); }

// Lets callers pass a null factory: they then get a new default one for this single conversion,
// while a given factory is used as it is.
ICalibrationTransformatorFactoryPtr orNewFactory(const ICalibrationTransformatorFactoryPtr& factory) {
    if (factory)
        return factory;
    return boost::make_shared<Transformation::CalibrationTransformatorFactory>();
}

// Here k is the byte offset at which the key starts in the block, and the KEY_ constants count
// from there. The key is attached after the transformator is built, because the factory call takes
// functional and physical constants but no measurement mode.
template <class Block>
void readKey(const Block& block, std::size_t k, const ICalibrationTransformatorPtr& transformator) {
    const IMeasurementModeInfoPtr mode = boost::make_shared<Transformation::MeasurementModeInfo>(
        block.u8(k + CAL::KEY_ACQUISITION_MODE), block.u8(k + CAL::KEY_POLARITY), block.u8(k + CAL::KEY_SCAN_MODE),
        block.u8(k + CAL::KEY_MSMS_LEVEL));
    transformator->SetMeasurementModeInfo(mode);
}

// Counterpart of readKey. The mode must not be null, which the callers check first because the
// missing key has its own error text. The offsets fix the place of each byte, so the order of
// these four calls does not matter.
template <class Block>
void writeKey(Block& block, std::size_t k, const IMeasurementModeInfoPtr& mode) {
    block.setU8(k + CAL::KEY_POLARITY, mode->GetPolarity());
    block.setU8(k + CAL::KEY_ACQUISITION_MODE, mode->GetAcquisitionMode());
    block.setU8(k + CAL::KEY_SCAN_MODE, mode->GetScanMode());
    block.setU8(k + CAL::KEY_MSMS_LEVEL, mode->GetMSMSLevel());
}

// Also called with TOF2 blocks and with the heads of the list-carrying blocks, though it uses the
// TOF1 field offsets. The TOF2 writers store the same two values through the TOF2 offsets, so both
// layouts must keep delay and time base at the same place.
template <class Block>
ICalibrationConstantsPhysicalPtr tofPhysical(const Block& block) {
    return createConstantsPhysicalTOF(block.f64(CAL::TOFFields::TIME_DELAY), block.f64(CAL::TOFFields::TIME_BASE));
}

// Shared by the plain block, the reference block and the head of the PSD block; anything with f64
// and the TOF1 fields at their usual offsets will do. The coefficients go into the constants as
// stored, with no conversion or range check at this point.
template <class Block>
ICalibrationTransformatorPtr tofFromBlock(const Block& block, const ICalibrationTransformatorFactoryPtr& factory) {
    typedef CAL::TOFFields F;
    return orNewFactory(factory)->createTransformatorKeeping(
        createConstantsFunctionalTOF1(block.f64(F::C0), block.f64(F::C1), block.f64(F::C2)), tofPhysical(block));
}

// The TOF2 form has two more functional values than TOF1, c3 and dm. The maker takes them by
// position, so the argument order must stay c0, c1, c2, c3, dm.
template <class Block>
ICalibrationTransformatorPtr tof2FromBlock(const Block& block, const ICalibrationTransformatorFactoryPtr& factory) {
    typedef CAL::TOF2Fields F;
    return orNewFactory(factory)->createTransformatorKeeping(
        createConstantsFunctionalTOF2(block.f64(F::C0), block.f64(F::C1), block.f64(F::C2), block.f64(F::C3),
                                      block.f64(F::DM)),
        tofPhysical(block));
}

// A bare cast with no range check. That is enough because the values passed in come from
// compensationModeFromLegacyType, which returns nothing but named modes; an integer read straight
// from a block does not belong here.
TemperatureCompensationMode modeOf(int mode) { return static_cast<TemperatureCompensationMode>(mode); }

// The _TOF_CAL_PARAM filling, shared by every TOF1 block.
template <class Block>
void fillTOF(Block& block, const ICalibrationTransformatorConstPtr& transformator) {
    typedef CAL::TOFFields F;
    // The physical values are checked and written before the functional constants are looked at.
    // With a TOF physical part but a functional part of another kind, the block already holds
    // delay and time base when the exception leaves.
    const auto physical =
        boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(transformator->GetPhysicalConstants());
    if (!physical)
        invalid("mivo::calibration::CCOConversionUtil::MapCCO2ZOR: transformer-GetPhysicalConstants() is not of type "
                "ICalibrationConstantsPhysicalTOF.");
    block.setF64(F::TIME_DELAY, physical->GetTimeDelay());
    block.setF64(F::TIME_BASE, physical->GetTimeBase());
    const auto functional =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(transformator->GetFunctionalConstants());
    if (!functional)
        invalid("mivo::calibration::CCOConversionUtil::MapCCO2ZOR: transformer->GetFunctionalConstants() is not of "
                "type ICalibrationConstantsFunctionalTOF1Ptr.");
    block.setF64(F::C0, functional->GetC0());
    block.setF64(F::C1, functional->GetC1());
    block.setF64(F::C2, functional->GetC2());
}

// Shared by fillTOF2 and the TOF2 writer with temperatures, so a message may name the plain TOF2
// block while another block type is being filled.
const char* const kTOF2Head = "mivo::calibration::CCOConversionUtil::MapCCO2ZOR(TOF2CalibrationBlock& constantsZOR, "
                              "ICalibrationTransformatorConstPtr transformer): ";

// Takes a whole block or just a head, since both offer setF64 at the TOF2 offsets. The pointer
// must already be checked: the callers do the cast themselves, each with its own error text.
template <class Block>
void fillTOF2Physical(Block& block, const ICalibrationConstantsPhysicalTOFPtr& physical) {
    block.setF64(CAL::TOF2Fields::TIME_DELAY, physical->GetTimeDelay());
    block.setF64(CAL::TOF2Fields::TIME_BASE, physical->GetTimeBase());
}

// Writes the five values that tof2FromBlock reads back. As with the physical part, the caller has
// checked the pointer.
template <class Block>
void fillTOF2Functional(Block& block, const ICalibrationConstantsFunctionalTOF2Ptr& functional) {
    typedef CAL::TOF2Fields F;
    block.setF64(F::C0, functional->GetC0());
    block.setF64(F::C1, functional->GetC1());
    block.setF64(F::C2, functional->GetC2());
    block.setF64(F::C3, functional->GetC3());
    block.setF64(F::DM, functional->GetDm());
}

// The _TOF2_CAL_PARAM filling, shared by the TOF2 blocks that reuse its checks.
template <class Block>
void fillTOF2(Block& block, const ICalibrationTransformatorConstPtr& transformator) {
    // Same sequence as fillTOF: check and write the physical part, then check and write the
    // functional one, so a functional mismatch is found with the physical fields already set.
    const auto physical =
        boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(transformator->GetPhysicalConstants());
    if (!physical)
        invalid(std::string(kTOF2Head) +
                "transformer->GetPhysicalConstants() is not of type ICalibrationConstantsPhysicalTOF");
    fillTOF2Physical(block, physical);
    const auto functional =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(transformator->GetFunctionalConstants());
    if (!functional)
        invalid(std::string(kTOF2Head) +
                "transformer->GetFunctionalConstants() is not of type ICalibrationConstantsFunctionalTOF2");
    fillTOF2Functional(block, functional);
}

} // namespace

// Legacy blocks know fewer states than the objects do. Type 0 becomes measured temperatures and 1
// becomes compensation by one sensor; other values, negative ones included, are accepted and read
// as no compensation instead of being refused.
int CCOConversionUtil::compensationModeFromLegacyType(std::int32_t legacyType) {
    if (legacyType == 0)
        return TemperatureCompensation::TEMPERATURES_MEASURED;
    if (legacyType == 1)
        return TemperatureCompensation::COMPENSATED_ONE_SENSOR;
    return TemperatureCompensation::NO_COMPENSATION;
}

// Reverses compensationModeFromLegacyType except for the several-sensors mode, which has no legacy
// type of its own. Going out and back turns no compensation into 255 and then into no compensation
// again, since 255 is neither 0 nor 1.
std::int32_t CCOConversionUtil::legacyTypeFromCompensationMode(int mode) {
    switch (mode) {
    case TemperatureCompensation::COMPENSATED_ONE_SENSOR: return 1;
    case TemperatureCompensation::TEMPERATURES_MEASURED: return 0;
    // Shares type 1 with the one-sensor mode, so a block written from several sensors reads back
    // as COMPENSATED_ONE_SENSOR.
    case TemperatureCompensation::COMPENSATED_SEVERAL_SENSORS: return 1;
    // Catches NO_COMPENSATION as well as integers that match no mode.
    default: return 255;
    }
}

// ---- reading ----

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TOFCalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    // The plain block has no key, so no measurement mode is set on the result.
    return tofFromBlock(block, factory);
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TOFCalibrationRefBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    const ICalibrationTransformatorPtr result = tofFromBlock(block, factory);
    // The key follows the TOF fields at its own offset. Without this step the result would carry
    // the right constants but not the mode it is the reference for, and the reference writer
    // refuses a transformator that has no mode.
    readKey(block, TOFCalibrationRefBlock::KEY, result);
    return result;
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TOFCORRCalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef TOFCORRCalibrationBlock B;
    // The stored type is the legacy one and has to be translated before the cast; in the
    // enumeration the same number may stand for another mode.
    const int mode = compensationModeFromLegacyType(block.i32(B::CORRECTION_TYPE));
    // The block has room for one temperature, while the constants take a list, so the value
    // becomes a list of length one. This overload is given no correction factors, because the
    // plain corrected block does not store them.
    const auto functional = createConstantsFunctionalTOF1TemperatureCompensation(
        block.f64(B::C0), block.f64(B::C1), block.f64(B::C2), std::vector<double>(1, block.f64(B::TEMPERATURE)),
        modeOf(mode));
    return orNewFactory(factory)->createTransformatorKeeping(functional, tofPhysical(block));
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TOFCORRCalibrationRefBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef TOFCORRCalibrationRefBlock B;
    const int mode = compensationModeFromLegacyType(block.i32(B::CORRECTION_TYPE));
    // Besides the temperature, the reference block holds one correction factor, so two lists of
    // length one go in. The lists pair up with the single fields that the matching writer fills
    // from the first element of each list.
    const auto functional = createConstantsFunctionalTOF1TemperatureCompensation(
        block.f64(B::C0), block.f64(B::C1), block.f64(B::C2), std::vector<double>(1, block.f64(B::TEMPERATURE)),
        std::vector<double>(1, block.f64(B::CORRECTION_FACTOR)), modeOf(mode));
    const ICalibrationTransformatorPtr result =
        orNewFactory(factory)->createTransformatorKeeping(functional, tofPhysical(block));
    // Set last, on the finished transformator, as for the uncorrected reference block.
    readKey(block, B::KEY, result);
    return result;
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TOF2CalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    // No key here either; the reference overload below adds it to the same base result.
    return tof2FromBlock(block, factory);
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TOF2CalibrationRefBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    const ICalibrationTransformatorPtr result = tof2FromBlock(block, factory);
    // Key handling is the same as for TOF1; what differs is the offset at which this block keeps
    // its key.
    readKey(block, TOF2CalibrationRefBlock::KEY, result);
    return result;
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const Tof2TempCorrCalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef Tof2TempCorrCalibrationBlock::Head H;
    const auto& h = block.head;
    // This block stores the compensation mode itself, not a legacy type, so it goes through
    // compensationModeFromInt. Using compensationModeFromLegacyType here would read the number in
    // the wrong scale.
    const TemperatureCompensationMode mode = TemperatureCompensation::compensationModeFromInt(h.i32(H::MODE));
    const auto functional = createConstantsFunctionalTOF2TemperatureCompensation(
        h.f64(H::C0), h.f64(H::C1), h.f64(H::C2), h.f64(H::C3), h.f64(H::DM), block.temperatures, mode);
    // The fixed fields live in the head, so the head and not the block is passed on; the
    // temperatures are a separate list outside it.
    return orNewFactory(factory)->createTransformatorKeeping(functional, tofPhysical(h));
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const Tof2TempCorrCalibrationRefBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef Tof2TempCorrCalibrationRefBlock::Head H;
    const auto& h = block.head;
    // Unlike the block without a key, the reference block stores the legacy type. The two formats
    // look alike but must not share their mode handling.
    const int mode = compensationModeFromLegacyType(h.i32(H::CORRECTION_TYPE));
    // Both lists are handed over in full, whatever their lengths; no check for empty lists or
    // matching sizes is made while reading, whereas the writer refuses empty ones.
    const auto functional = createConstantsFunctionalTOF2TemperatureCompensation(
        h.f64(H::C0), h.f64(H::C1), h.f64(H::C2), h.f64(H::C3), h.f64(H::DM), block.temperatures,
        block.correctionFactors, modeOf(mode));
    const ICalibrationTransformatorPtr result =
        orNewFactory(factory)->createTransformatorKeeping(functional, tofPhysical(h));
    // The key is part of the head, so its offset counts from the start of the head.
    readKey(h, H::KEY, result);
    return result;
}

// Returns the two modes through its reference parameters. The magic number is not compared at this
// point, so the caller must already know that it has an extension block.
void CCOConversionUtil::MapZOR2CCO(const CALIB_EXTENSION_BLOCK_INFO& block, int& calibMode,
                                   std::uint32_t& decoratedCalibMode) {
    calibMode = block.i32(CALIB_EXTENSION_BLOCK_INFO::CALIB_MODE);
    decoratedCalibMode = block.u32(CALIB_EXTENSION_BLOCK_INFO::DECORATED_CALIB_MODE);
}

// ---- writing ----

void CCOConversionUtil::MapCCO2ZOR(TOFCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator) {
    // The delay, time base and three coefficients are the whole content of this block; a
    // measurement mode on the transformator is not stored.
    fillTOF(block, transformator);
}

// Does its own casts instead of calling fillTOF: its messages differ, and it checks both parts
// before it writes the first constant. The key is the exception, as it is already in the block
// when a cast fails.
void CCOConversionUtil::MapCCO2ZOR(TOFCalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator) {
    typedef CAL::TOFFields F;
    const std::string head =
        "mivo::calibration::CCOConversionUtil::MapCCO2ZOR(" + blanks(62) +
        "TOFCalibrationRefBlock& constantsZOR, ICalibrationTransformatorConstPtr transformer ):" + blanks(62);
    const IMeasurementModeInfoPtr mode = transformator->GetMeasurementModeInfo();
    // A reference block without a key could not be matched to a mode, and writeKey would
    // dereference the null pointer, so a missing mode ends the conversion.
    if (!mode)
        invalid(head + "additional parameter interface missing");
    writeKey(block, TOFCalibrationRefBlock::KEY, mode);
    const auto physical =
        boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(transformator->GetPhysicalConstants());
    if (!physical)
        invalid(head + "transformer->GetPhysicalConstants(): not a TOF calibrator");
    const auto functional =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(transformator->GetFunctionalConstants());
    if (!functional)
        invalid(head + "transformer->GetFunctionalConstants(): not a TOF calibrator");
    block.setF64(F::TIME_DELAY, physical->GetTimeDelay());
    block.setF64(F::TIME_BASE, physical->GetTimeBase());
    block.setF64(F::C0, functional->GetC0());
    block.setF64(F::C1, functional->GetC1());
    block.setF64(F::C2, functional->GetC2());
}

void CCOConversionUtil::MapCCO2ZOR(TOFCORRCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator) {
    typedef TOFCORRCalibrationBlock B;
    // The functional constants must offer two interfaces at once: temperature compensation,
    // checked here, and TOF1, checked in fillTOF. Asking for compensation first means that
    // uncompensated constants are refused before the block is touched.
    const TemperatureCompensationPtr compensation =
        boost::dynamic_pointer_cast<TemperatureCompensation>(transformator->GetFunctionalConstants());
    if (!compensation)
        invalid("mivo::calibration::CCOConversionUtil::MapCCO2ZOR(" + blanks(61) +
                "TOFCORRCalibrationBlock& constantsZOR, ICalibrationTransformatorConstPtr transformer )" + blanks(61) +
                "transformer->GetFunctionalConstants() is not of type "
                "ICalibrationConstantsFunctionalTemperatureCompensation" +
                blanks(36));
    fillTOF(block, transformator);
    const std::vector<double> temperatures = compensation->GetTemperatures();
    // With no temperatures the field keeps what the block held before, and the write goes on. With
    // several, the first one is stored and the rest are left out, for example 25.0 out of 25.0 and
    // 31.5.
    if (!temperatures.empty())
        block.setF64(B::TEMPERATURE, temperatures.front());
    // Stored as a legacy type, matching the reader of this block; the several-sensors mode
    // therefore ends up as 1.
    block.setI32(B::CORRECTION_TYPE, legacyTypeFromCompensationMode(compensation->GetCompensationMode()));
}

// Checks in the order mode, compensation, TOF constants, temperatures, factors, and writes in
// between. The first problem met decides which message the caller sees, so moving a check changes
// the error reported for a transformator with more than one.
void CCOConversionUtil::MapCCO2ZOR(TOFCORRCalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator) {
    typedef TOFCORRCalibrationRefBlock B;
    const ICalibrationConstantsFunctionalPtr functional = transformator->GetFunctionalConstants();
    const IMeasurementModeInfoPtr mode = transformator->GetMeasurementModeInfo();
    if (!mode)
        invalid("mivo::calibration::CCOConversionUtil::MapCCO2ZOR(" + blanks(63) +
                "TOFCORRCalibrationRefBlock& constantsZOR, ICalibrationTransformatorConstPtr transformer):" +
                blanks(63) + "additional parameter interface missing");
    writeKey(block, B::KEY, mode);
    const TemperatureCompensationPtr compensation = boost::dynamic_pointer_cast<TemperatureCompensation>(functional);
    if (!compensation)
        invalid("mivo::calibration::CCOConversionUtil::MapCCO2ZOR(" + blanks(62) +
                "TOFCORRCalibrationRefBlock& constantsZOR, ICalibrationTransformatorConstPtr transformer):" +
                blanks(62) + "not a temperature compensated transformator");
    const int compensationMode = compensation->GetCompensationMode();
    fillTOF(block, transformator);
    const std::vector<double> temperatures = compensation->GetTemperatures();
    // Stricter than the block without a key, where an empty list just leaves the field alone: a
    // reference needs its temperature, so an empty list is an error. The test also keeps front()
    // from being called on an empty vector.
    if (temperatures.empty())
        invalid("Invalid reference calibrator: no temperatures");
    block.setF64(B::TEMPERATURE, temperatures.front());
    const std::vector<double> factors = compensation->GetCorrectionFactors();
    if (factors.empty())
        invalid("Invalid reference calibrator: no correction factors");
    // As with the temperature, one factor fits and the first is taken.
    block.setF64(B::CORRECTION_FACTOR, factors.front());
    block.setI32(B::CORRECTION_TYPE, legacyTypeFromCompensationMode(compensationMode));
}

void CCOConversionUtil::MapCCO2ZOR(TOF2CalibrationBlock& block, ICalibrationTransformatorConstPtr transformator) {
    // Stores no key and no compensation data; a compensated TOF2 model written this way keeps only
    // its TOF2 constants.
    fillTOF2(block, transformator);
}

void CCOConversionUtil::MapCCO2ZOR(TOF2CalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator) {
    const std::string head = "CCOConversionUtil::MapCCO2ZOR(TOF2CalibrationRefBlock& constantsZOR, "
                             "ICalibrationTransformatorConstPtr transformer): ";
    const IMeasurementModeInfoPtr mode = transformator->GetMeasurementModeInfo();
    if (!mode)
        invalid(head + "reference measurement mode info missing");
    // The key is written before the casts below, so a transformator with a mode but no TOF
    // constants fails with the key already in place.
    writeKey(block, TOF2CalibrationRefBlock::KEY, mode);
    const auto physical =
        boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(transformator->GetPhysicalConstants());
    if (!physical)
        invalid(head + "not a TOF calibrator (dynamic cast of physConsts to ICalibrationConstantsPhysicalTOF failed).");
    const auto functional =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(transformator->GetFunctionalConstants());
    if (!functional)
        invalid(head +
                "not a TOF2 calibrator (dynamic cast of physConsts to ICalibrationConstantsFunctionalTOF2 failed).");
    // Both casts have succeeded here, so from this line on the block gets its physical and
    // functional fields together. That is why this writer does not use fillTOF2, which writes the
    // first part before it checks the second.
    fillTOF2Physical(block, physical);
    fillTOF2Functional(block, functional);
}

void CCOConversionUtil::MapCCO2ZOR(Tof2TempCorrCalibrationBlock& block,
                                   ICalibrationTransformatorConstPtr transformator) {
    typedef Tof2TempCorrCalibrationBlock::Head H;
    const auto physical =
        boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(transformator->GetPhysicalConstants());
    if (!physical)
        invalid("mivo::calibration::CCOConversionUtil::MapCCO2ZOR(Tof2TempCorrCalibrationBlock& constantsZOR, "
                "ICalibrationTransformatorConstPtr transformer)" +
                blanks(61) + "transformer->GetPhysicalConstants() is not of type ICalibrationConstantsPhysicalTOF" +
                blanks(61) + "(not a TOF transformer)");
    // The physical part goes into the head before the functional constants are fetched, so the
    // later checks can still fail with these two fields set.
    fillTOF2Physical(block.head, physical);
    const ICalibrationConstantsFunctionalPtr functional = transformator->GetFunctionalConstants();
    const auto tof2 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(functional);
    // Temperature-compensated constants of the first generation would lose c3 and dm here.
    if (!tof2)
        invalid(std::string(kTOF2Head) +
                "transformer->GetFunctionalConstants() is not of type ICalibrationConstantsFunctionalTOF2");
    fillTOF2Functional(block.head, tof2);
    // A second cast of the same object: the constants have to be TOF2 constants and temperature
    // compensated at once. Plain TOF2 constants pass the check above and are stopped here.
    const TemperatureCompensationPtr compensation = boost::dynamic_pointer_cast<TemperatureCompensation>(functional);
    if (!compensation)
        invalid("mivo::calibration::CCOConversionUtil::MapCCO2ZOR(" + blanks(65) +
                "Tof2TempCorrCalibrationBlock& constantsZOR, ICalibrationTransformatorConstPtr transformer)" +
                blanks(65) +
                "transformer->GetFunctionalConstants() is not of type "
                "ICalibrationConstantsFunctionalTemperatureCompensationPtr" +
                blanks(21));
    // Replaces the list as a whole, so nothing stays over from an earlier use of the block. An
    // empty list is allowed in this format.
    block.temperatures = compensation->GetTemperatures();
    // The mode's own number is stored, not the legacy type, so one sensor and several sensors
    // remain distinct, which the legacy type cannot express. The reader has to use
    // compensationModeFromInt to match.
    block.head.setI32(H::MODE, compensation->GetCompensationMode());
}

void CCOConversionUtil::MapCCO2ZOR(Tof2TempCorrCalibrationRefBlock& block,
                                   ICalibrationTransformatorConstPtr transformator) {
    typedef Tof2TempCorrCalibrationRefBlock::Head H;
    const std::string head = "CCOConversionUtil::MapCCO2ZOR(Tof2TempCorrCalibrationRefBlock& constantsZOR, "
                             "ICalibrationTransformatorConstPtr transformer): ";
    const ICalibrationConstantsFunctionalPtr functional = transformator->GetFunctionalConstants();
    const IMeasurementModeInfoPtr mode = transformator->GetMeasurementModeInfo();
    if (!mode)
        invalid(head + "reference measurement mode info missing");
    // The key goes into the head first; the checks for compensation, TOF2 constants and empty
    // lists come later and can still throw.
    writeKey(block.head, H::KEY, mode);
    const TemperatureCompensationPtr compensation = boost::dynamic_pointer_cast<TemperatureCompensation>(functional);
    if (!compensation)
        invalid(head + "not a temperature compensated transformer");
    const int compensationMode = compensation->GetCompensationMode();
    // Given the head rather than the block, since that is where the TOF2 fields are. It also
    // rejects compensated constants that are not TOF2 constants.
    fillTOF2(block.head, transformator);
    block.temperatures = compensation->GetTemperatures();
    // The list is stored first and tested afterwards, so on this error the block holds the key,
    // the constants and an empty temperature list. The same goes for the correction factors below.
    if (block.temperatures.empty())
        invalid("Invalid reference calibrator: no temperatures");
    block.correctionFactors = compensation->GetCorrectionFactors();
    if (block.correctionFactors.empty())
        invalid("Invalid reference calibrator: no correction factors");
    // The lists keep all their elements, yet the mode shrinks to the legacy type: with several
    // sensors the block says 1 and still carries each temperature and factor.
    block.head.setI32(H::CORRECTION_TYPE, legacyTypeFromCompensationMode(compensationMode));
}

// Takes two bare numbers instead of a transformator, since the block describes the kind of
// calibration and not its constants. The magic number is set here so that a caller cannot forget
// it.
void CCOConversionUtil::MapCCO2ZOR(CALIB_EXTENSION_BLOCK_INFO& block, int calibMode, std::uint32_t decoratedCalibMode) {
    block.setU32(CALIB_EXTENSION_BLOCK_INFO::MAGIC, CAL::CALIB_EXTENSION_BLOCK_INFO_MAGIC);
    block.setI32(CALIB_EXTENSION_BLOCK_INFO::CALIB_MODE, calibMode);
    block.setU32(CALIB_EXTENSION_BLOCK_INFO::DECORATED_CALIB_MODE, decoratedCalibMode);
}

void CCOConversionUtil::MapCCO2ZOR(TofTempCorrCalibrationExtensionBlock& block,
                                   ICalibrationTransformatorConstPtr transformator) {
    // Temperature compensation is the sole requirement. The extension block gets no TOF constants
    // and no key, so TOF1 and TOF2 models are both accepted, and their coefficients must be stored
    // by another block.
    const TemperatureCompensationPtr compensation =
        boost::dynamic_pointer_cast<TemperatureCompensation>(transformator->GetFunctionalConstants());
    if (!compensation)
        invalid("mivo::calibration::CCOConversionUtil::MapCCO2ZOR(" + blanks(65) +
                "TofTempCorrCalibrationExtensionBlock& constantsZOR, ICalibrationTransformatorConstPtr transformer "
                "):" +
                blanks(65) + "not a temperature compensated transformator");
    block.temperatures = compensation->GetTemperatures();
    // Stores the mode's own number, as the TOF2 block with temperatures does, and not the legacy
    // type.
    block.head.setI32(TofTempCorrCalibrationExtensionBlock::Head::MODE, compensation->GetCompensationMode());
}

void CCOConversionUtil::MapCCO2ZOR(TofTempCorrCalibrationRefExtensionBlock& block,
                                   ICalibrationTransformatorConstPtr transformator) {
    typedef TofTempCorrCalibrationRefExtensionBlock::Head H;
    const TemperatureCompensationPtr compensation =
        boost::dynamic_pointer_cast<TemperatureCompensation>(transformator->GetFunctionalConstants());
    if (!compensation)
        invalid("mivo::calibration::CCOConversionUtil::MapCCO2ZOR(" + blanks(65) +
                "TofTempCorrCalibrationRefExtensionBlock& constantsZOR, ICalibrationTransformatorConstPtr "
                "transformer)" +
                blanks(65) +
                "transformer->GetFunctionalConstants() is not of type "
                "ICalibrationConstantsFunctionalTemperatureCompensation.");
    // Kept beside the full mode written below; both come from the same constants, so the flag and
    // the mode agree as long as they are set together.
    block.head.setU16(H::MODE_ONE_OR_THREE, compensation->IsCompensationModeOneOrThree() ? 1 : 0);
    block.temperatures = compensation->GetTemperatures();
    // Neither list is tested for being empty, unlike in the TOFCORR and TOF2 reference writers, so
    // a compensated model without factors gets through here.
    block.correctionFactors = compensation->GetCorrectionFactors();
    block.head.setI32(H::MODE, compensation->GetCompensationMode());
}

// For callers that have physical constants but no functional ones to go with them. It sets each of
// the five TOF fields, the coefficients to fixed values, so the block is complete even when it is
// being reused.
void CCOConversionUtil::MapTOFPhysicalConstants2ZOR(const ICalibrationConstantsPhysicalPtr& physical,
                                                    TOFCalibrationBlock& block) {
    const auto tof = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(physical);
    if (!tof)
        invalid("Physical constants not of type ICalibrationConstantsPhysicalTOF.");
    block.setF64(TOFCalibrationBlock::TIME_DELAY, tof->GetTimeDelay());
    block.setF64(TOFCalibrationBlock::TIME_BASE, tof->GetTimeBase());
    // Not zeros: a stored c1 of 1 reads back as a finite TOF model (the models
    // compute with 1e12 over the stored c1), where 0 would give an infinite one.
    // Readers take zeros as well.
    block.setF64(TOFCalibrationBlock::C0, 0.0);
    block.setF64(TOFCalibrationBlock::C1, 1.0);
    block.setF64(TOFCalibrationBlock::C2, 0.0);
}

// ---- post-source-decay block and high-precision record ----

namespace {

const char* const kPSDWriter = "CCOConversionUtil::MapCCO2ZOR: ";

// The polynomial keeps its argument range as doubles, the block as 32-bit integers. A value that
// truncateToInt refuses ends the write with an error instead of being stored as a wrong number; a
// fraction in an accepted value is not kept.
std::int32_t blockArgument(double argument) {
    int value = 0;
    if (!truncateToInt(argument, value))
        invalid(std::string(kPSDWriter) + "PSD argument range does not fit the block");
    return value;
}

} // namespace

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const PSDCalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef PSDCalibrationBlock::Head H;
    // The head starts with the TOF1 fields, so the common reader can build the underlying model
    // from it. This happens before the PSD mode is looked at and does not depend on it.
    const ICalibrationTransformatorPtr base = tofFromBlock(block.head, factory);
    // Stays null unless the mode is 2. The decorator is made either way, so a null polynomial is a
    // valid argument further down.
    ICalibrationPolynomialPSDPtr polynomial;
    const std::uint32_t mode = block.head.u32(H::MODE);
    // Reported as a runtime_error, not as an invalid_argument like most refusals here: the block
    // is well formed, but its mode has no implementation to be read into.
    if (mode == 1)
        MIVO_THROW(std::runtime_error("CCOConversionUtil::MapZOR2CCO: classic psd mode (mode 1) is not supported any more."));
    if (mode == 2) {
        // The two range ends are integers in the block and are widened to double for the
        // polynomial. A range written from 0.5 to 99.5 cannot come back with its fractions.
        polynomial = createPolynomialPSDFAST(
            block.spc, block.ocp, block.head.f64(H::U_REF_FULL), block.head.f64(H::U_SEGMENT),
            block.head.f64(H::PARENT_MASS), block.head.f64(H::CALIBRATION_MASS),
            static_cast<double>(block.head.i32(H::MIN_ARG)), static_cast<double>(block.head.i32(H::MAX_ARG)));
    } else if (mode == 0) {
        // A library must not write to its host's standard output: the warning
        // about mode 0 is a WARN record instead. Modes 3 and above give the same
        // transparent decorator without a word, as they always have.
        const logging::Logger logger = logging::Logger::getLogger("mivo.calibration_core.CCOConversionUtil");
        logging::LogRecord(logger, logging::Level::WARN) << "CCOConversionUtil::MapZOR2CCO: unknown psd mode.";
    }
    return createTransformatorPSD(base, polynomial);
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const HPCCalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr) {
    typedef HPCCalibrationBlock::Head H;
    // The arguments go by position: coefficients, C0, C2, then the lower and the upper mass. All
    // but the coefficient list are doubles, so swapping two of them would still compile.
    const ICalibrationPolynomialHPCPtr polynomial = boost::make_shared<Transformation::CalibrationPolynomialHPC>(
        block.coefficients, block.head.f64(H::C0), block.head.f64(H::C2), block.head.f64(H::MIN_MASS),
        block.head.f64(H::MAX_MASS));
    // Made directly, hence the unused factory parameter. The block describes the correction alone,
    // so no decorated transformator is set here; the caller has to supply one before the decorator
    // has a base to correct.
    const auto decorator = boost::make_shared<Transformation::CalibrationTransformatorHPC>(polynomial);
    // A nonzero byte switches the correction on, not just the 1 that the writer stores. An
    // inactive correction keeps its polynomial, so it is not lost when the block is read and
    // written again.
    decorator->SetHPCActive(block.head.u8(H::USE) != 0);
    return decorator;
}

void CCOConversionUtil::MapCCO2ZOR(PSDCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator) {
    typedef PSDCalibrationBlock::Head H;
    const auto psd = boost::dynamic_pointer_cast<const ICalibrationTransformatorPSD>(transformator);
    // A transformator that is not a PSD decorator, a null one included, counts as mode 0. It then
    // fails the check for mode 2 below and needs no error path of its own.
    const int mode = psd ? psd->GetPSDMode() : 0;
    // Tested ahead of the general check because mode 1 would fail there too, but with a message
    // that does not say why it is refused.
    if (mode == 1)
        invalid(std::string(kPSDWriter) + "psd classic mode is not supported.");
    // The conditional keeps a null psd from being dereferenced; the error for that case follows in
    // the next check.
    const auto polynomial =
        psd ? boost::dynamic_pointer_cast<ICalibrationPolynomialPSDFAST>(psd->GetPolynomial())
            : ICalibrationPolynomialPSDFASTPtr();
    // Mode and polynomial type are tested together: a decorator that reports mode 2 but holds no
    // fast polynomial has nothing to fill the block with. After this line psd and polynomial are
    // both known to be set.
    if (mode != 2 || !polynomial)
        invalid(std::string(kPSDWriter) + "Invalid PSD Mode: psd fast - MODE_SPCOCP (2) is valid");
    block.spc = polynomial->GetSpcCoefficients();
    block.ocp = polynomial->GetOcpCoefficients();
    // Mode 2 uses the spc and ocp lists. This third list is emptied so that a reused block does
    // not carry old values along.
    block.first.clear();
    block.head.setF64(H::CALIBRATION_MASS, polynomial->GetCalibrationMass());
    block.head.setF64(H::U_REF_FULL, polynomial->GetURefFull());
    block.head.setF64(H::U_SEGMENT, polynomial->GetUSegment());
    block.head.setF64(H::PARENT_MASS, polynomial->GetParentMass());
    // These two conversions can throw with the lists and voltages already stored, one more reason
    // to drop the block after an exception.
    block.head.setI32(H::MIN_ARG, blockArgument(polynomial->GetMinArg()));
    block.head.setI32(H::MAX_ARG, blockArgument(polynomial->GetMaxArg()));
    // The TOF fields come from the decorated transformator, because the reader rebuilds the base
    // from the head. A base without TOF1 constants is refused inside fillTOF.
    fillTOF(block.head, psd->GetDecoratedTransformator());
    // Other modes were rejected above, so the constant equals the decorator's own mode.
    block.head.setU32(H::MODE, 2);
}

void CCOConversionUtil::MapCCO2ZOR(HPCCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator) {
    typedef HPCCalibrationBlock::Head H;
    const auto hpc = boost::dynamic_pointer_cast<const ICalibrationTransformatorHPC>(transformator);
    // The block can hold nothing but the correction, so a transformator without the HPC interface
    // has nothing to offer it. The model under the decorator does not go in and must be stored by
    // its own block.
    if (!hpc)
        invalid("CCOConversionUtil::MapCCO2ZOR: transformator is not an HPC decorator");
    const ICalibrationPolynomialHPCPtr polynomial = hpc->GetPolynomial();
    block.coefficients = polynomial->GetCoefficients();
    block.head.setF64(H::C2, polynomial->GetC2());
    block.head.setF64(H::C0, polynomial->GetC0());
    block.head.setF64(H::MIN_MASS, polynomial->GetMinMass());
    block.head.setF64(H::MAX_MASS, polynomial->GetMaxMass());
    // Stored as exactly 1 or 0. The polynomial is written in either case, so an inactive
    // correction can be switched on again after reading.
    block.head.setU8(H::USE, hpc->IsHPCActive() ? 1 : 0);
}

// ---- ion-trap, linear and FTMS blocks ----

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const IonTrapCalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef IonTrapCalibrationBlock B;
    // The constants are created first and then filled through setters, unlike the TOF constants,
    // which get their values from the maker.
    const ICalibrationConstantsFunctionalVindrelPtr functional = createConstantsFunctionalVindrel();
    functional->SetC0(block.f64(B::C0));
    functional->SetC1(block.f64(B::C1));
    functional->SetC2(block.f64(B::C2));
    const ICalibrationConstantsPhysicalVindrelPtr physical = createConstantsPhysicalVindrel();
    physical->SetBeginRawMass(block.f64(B::BEGIN_RAW_MASS));
    physical->SetMeasurementsPerRawMass(block.f64(B::MEASUREMENTS_PER_RAW_MASS));
    return orNewFactory(factory)->createTransformatorKeeping(functional, physical);
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const LINEARCalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr /*factory*/) {
    // The block consists of two coefficients, so the physical constants are the maker's defaults.
    // The linear model has a maker of its own, which is why the factory is not used.
    const ICalibrationConstantsFunctionalLinearPtr functional = createConstantsFunctionalLinear();
    functional->SetC0(block.f64(LINEARCalibrationBlock::C0));
    functional->SetC1(block.f64(LINEARCalibrationBlock::C1));
    return createTransformatorLinear(functional, createConstantsPhysicalLinear());
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const FTMSCalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef FTMSCalibrationBlock B;
    const ICalibrationConstantsPhysicalFTMSPtr physical = createConstantsPhysicalFTMS();
    if (!physical)
        invalid("CCOConversionUtil::MapZOR2CCO( const FTMSCalibrationBlock& constantsZOR, "
                "ICalibrationTransformatorFactoryPtr transformerFactory ): failed to create physConsts object");
    // The mode decides which class of functional constants is built, so it must be known before
    // the other fields can be given a meaning.
    const int calibMode = block.i32(B::CALIB_MODE);
    static const logging::Logger logger = logging::Logger::getLogger("mivo.calibration_core.CCOConversionUtil.MapZOR2CCO");
    logging::LogRecord(logger, logging::Level::TRACE) << "Mapping FTMS calibration constants CalibMode " << calibMode;
    // Null until a case assigns it. The cases that do not assign throw, so it is set by the time
    // the code after the switch uses it.
    ICalibrationConstantsFunctionalFTMSPtr functional;
    switch (calibMode) {
    case 0:
    case 4:
        // Modes 0 and 4 need beta and the high frequency only; alpha and the quadratic flag in the
        // block are not read. The maker is not told which of the two modes it is, so that is made
        // good by SetCalibMode after the switch.
        functional = createConstantsFunctionalFTMS04(block.f64(B::BETA), block.f64(B::FREQ_HIGH));
        break;
    case 1:
    case 5: {
        // Held under its own type for a moment, because SetQuadraticFlag is called on it before it
        // is assigned to the common FTMS pointer. A nonzero flag in the block counts as set.
        const ICalibrationConstantsFunctionalFTMS1356Ptr quadratic = createConstantsFunctionalFTMS1356(
            block.f64(B::ALPHA), block.f64(B::BETA), block.f64(B::FREQ_HIGH), calibMode);
        quadratic->SetQuadraticFlag(block.i32(B::QUADRATIC_FLAG) != 0);
        functional = quadratic;
        break;
    }
    case 2:
        MIVO_THROW(std::runtime_error("MapZOR2CCO: CalibMode 2 not implemented."));
    case 3:
    case 6:
        MIVO_THROW(std::runtime_error("MapZOR2CCO: CalibMode 3 and 6 not implemented."));
    default:
        invalid("Invalid FTMS Mode: 0, 1, 2, 3, 4, 5 and 6 are possible, got " + std::to_string(calibMode));
    }
    // Filled after the switch, so an unusable mode is reported before any further field is read.
    // Size, low frequency and width have the same meaning for the modes that get this far.
    physical->SetSize(block.i32(B::SIZE_FIELD));
    physical->SetFreqLow(block.f64(B::FREQ_LOW));
    physical->SetFreqWidth(block.f64(B::FREQ_WIDTH));
    // Needed for modes 0 and 4, which share one maker that does not receive the mode: without it a
    // block of mode 4 could not be told from one of mode 0.
    functional->SetCalibMode(calibMode);
    functional->SetFtmsRawMode(block.i32(B::FTMS_RAW_MODE));
    return orNewFactory(factory)->createTransformatorKeeping(functional, physical);
}

void CCOConversionUtil::MapCCO2ZOR(IonTrapCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator) {
    typedef IonTrapCalibrationBlock B;
    // Both casts are checked before the first field is set, so a transformator of the wrong kind
    // leaves this block as it was.
    const auto functional =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalVindrel>(transformator->GetFunctionalConstants());
    if (!functional)
        invalid("CCOConversionUtil::MapCCO2ZOR: transformer->GetFunctionalConstants() is not an Vindrel transformator");
    const auto physical =
        boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalVindrel>(transformator->GetPhysicalConstants());
    if (!physical)
        invalid("CCOConversionUtil::MapCCO2ZOR: transformer->GetPhysicalConstants() is not an Vindrel transformator");
    block.setF64(B::C0, functional->GetC0());
    block.setF64(B::C1, functional->GetC1());
    block.setF64(B::C2, functional->GetC2());
    block.setF64(B::BEGIN_RAW_MASS, physical->GetBeginRawMass());
    block.setF64(B::MEASUREMENTS_PER_RAW_MASS, physical->GetMeasurementsPerRawMass());
}

void CCOConversionUtil::MapCCO2ZOR(LINEARCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator) {
    // The physical constants are not looked at, since the block has no field for them and the
    // reader makes default ones.
    const auto functional =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalLinear>(transformator->GetFunctionalConstants());
    if (!functional)
        invalid("mivo::calibration::CCOConversionUtil::MapCCO2ZOR(LINEARCalibrationBlock& constantsZOR, "
                "ICalibrationTransformatorConstPtr transformer): transformer->GetFunctionalConstants() is not a linear "
                "transformator");
    block.setF64(LINEARCalibrationBlock::C0, functional->GetC0());
    block.setF64(LINEARCalibrationBlock::C1, functional->GetC1());
}

void CCOConversionUtil::MapCCO2ZOR(FTMSCalibrationBlock& block, ICalibrationTransformatorFTMSConstPtr transformator) {
    typedef FTMSCalibrationBlock B;
    const char* const head = "CCOConversionUtil::MapCCO2ZOR(FTMSCalibrationBlock& constantsZOR, "
                             "ICalibrationTransformatorFTMSPtr transformer: ";
    // The parameter already has the FTMS type, so a caller that casts a transformator of another
    // kind arrives here with null. That is why the message speaks of the type and not of a null
    // pointer.
    if (!transformator)
        invalid(std::string(head) + "not an FTMS transformator");
    // Asked of the transformator and not of its functional constants; the casts in the switch then
    // make sure that the constants are of the class this mode needs.
    const int calibMode = transformator->GetCalibMode();
    block.setI32(B::CALIB_MODE, calibMode);
    const auto physical =
        boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalFTMS>(transformator->GetPhysicalConstants());
    if (!physical)
        invalid(std::string(head) + "not an FTMS transformator");
    block.setI32(B::FTMS_RAW_MODE, transformator->GetFtmsRawMode());
    const ICalibrationConstantsFunctionalPtr functional = transformator->GetFunctionalConstants();
    switch (calibMode) {
    case 0:
    case 4: {
        const auto ftms04 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS04>(functional);
        if (!ftms04)
            invalid(std::string(head) + "functional constants do not match calib mode " + std::to_string(calibMode));
        // Modes 0 and 4 have no alpha and no quadratic flag. Writing zeros keeps a reused block
        // from showing values of an earlier mode 1 or 5 calibration.
        block.setF64(B::ALPHA, 0.0);
        block.setF64(B::BETA, ftms04->GetBeta());
        block.setF64(B::FREQ_HIGH, ftms04->GetFreqHigh());
        block.setI32(B::QUADRATIC_FLAG, 0);
        break;
    }
    case 1:
    case 3:
    case 5:
    case 6: {
        const auto ftms1356 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS1356>(functional);
        if (!ftms1356)
            invalid(std::string(head) + "functional constants do not match calib mode " + std::to_string(calibMode));
        // The getters are numbered differently from the block's order: C2 goes to alpha, C0 to
        // beta and C1 to the high frequency. Pairing them by position would mix up the
        // coefficients without any error.
        block.setF64(B::ALPHA, ftms1356->GetC2());
        block.setF64(B::BETA, ftms1356->GetC0());
        block.setF64(B::FREQ_HIGH, ftms1356->GetC1());
        // Stored as 1 or 0, which the reader turns back into a flag by comparing with zero.
        block.setI32(B::QUADRATIC_FLAG, ftms1356->IsPlainQuadratic() ? 1 : 0);
        break;
    }
    case 2:
        MIVO_THROW(std::runtime_error("MapCCO2ZOR: CalibMode 2 not implemented."));
    default:
        invalid("MapCCO2ZOR: Invalid FTMS Mode: 0, 1, 2, 3, 4, 5 and 6 are possible, got " + std::to_string(calibMode));
    }
    // Shared by the modes that come through the switch. The pointer was checked before it, so
    // these last fields cannot fail on a missing physical part.
    block.setI32(B::SIZE_FIELD, physical->GetSize());
    block.setF64(B::FREQ_LOW, physical->GetFreqLow());
    block.setF64(B::FREQ_WIDTH, physical->GetFreqWidth());
}

}} // namespace mivo::calibration
