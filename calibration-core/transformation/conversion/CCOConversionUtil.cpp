// Field-by-field mapping of the TOF1 and TOF2 blocks (plain, reference,
// temperature-corrected) and the extension blocks to and from calibration
// objects. Reference keys carry the MS/MS level before the scan mode.
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration {

namespace CAL = wyrlegacy::CALIBRATION;

namespace {

typedef ICalibrationConstantsFunctionalTemperatureCompensation TemperatureCompensation;
typedef boost::shared_ptr<TemperatureCompensation> TemperatureCompensationPtr;

std::string blanks(std::size_t n) { return std::string(n, ' '); }

[[noreturn]] void invalid(const std::string& message) { MIVO_THROW(std::invalid_argument(message)); }

ICalibrationTransformatorFactoryPtr orNewFactory(const ICalibrationTransformatorFactoryPtr& factory) {
    if (factory)
        return factory;
    return boost::make_shared<Transformation::CalibrationTransformatorFactory>();
}

template <class Block>
void readKey(const Block& block, std::size_t k, const ICalibrationTransformatorPtr& transformator) {
    const IMeasurementModeInfoPtr mode = boost::make_shared<Transformation::MeasurementModeInfo>(
        block.u8(k + CAL::KEY_ACQUISITION_MODE), block.u8(k + CAL::KEY_POLARITY), block.u8(k + CAL::KEY_SCAN_MODE),
        block.u8(k + CAL::KEY_MSMS_LEVEL));
    transformator->SetMeasurementModeInfo(mode);
}

template <class Block>
void writeKey(Block& block, std::size_t k, const IMeasurementModeInfoPtr& mode) {
    block.setU8(k + CAL::KEY_POLARITY, mode->GetPolarity());
    block.setU8(k + CAL::KEY_ACQUISITION_MODE, mode->GetAcquisitionMode());
    block.setU8(k + CAL::KEY_SCAN_MODE, mode->GetScanMode());
    block.setU8(k + CAL::KEY_MSMS_LEVEL, mode->GetMSMSLevel());
}

template <class Block>
ICalibrationConstantsPhysicalPtr tofPhysical(const Block& block) {
    return createConstantsPhysicalTOF(block.f64(CAL::TOFFields::TIME_DELAY), block.f64(CAL::TOFFields::TIME_BASE));
}

template <class Block>
ICalibrationTransformatorPtr tofFromBlock(const Block& block, const ICalibrationTransformatorFactoryPtr& factory) {
    typedef CAL::TOFFields F;
    return orNewFactory(factory)->createTransformator(
        createConstantsFunctionalTOF1(block.f64(F::C0), block.f64(F::C1), block.f64(F::C2)), tofPhysical(block));
}

template <class Block>
ICalibrationTransformatorPtr tof2FromBlock(const Block& block, const ICalibrationTransformatorFactoryPtr& factory) {
    typedef CAL::TOF2Fields F;
    return orNewFactory(factory)->createTransformator(createConstantsFunctionalTOF2(block.f64(F::C0), block.f64(F::C1),
                                                                                    block.f64(F::C2), block.f64(F::C3),
                                                                                    block.f64(F::DM)),
                                                      tofPhysical(block));
}

TemperatureCompensationMode modeOf(int mode) { return static_cast<TemperatureCompensationMode>(mode); }

// The _TOF_CAL_PARAM filling, shared by every TOF1 block.
template <class Block>
void fillTOF(Block& block, const ICalibrationTransformatorConstPtr& transformator) {
    typedef CAL::TOFFields F;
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

const char* const kTOF2Head = "mivo::calibration::CCOConversionUtil::MapCCO2ZOR(TOF2CalibrationBlock& constantsZOR, "
                              "ICalibrationTransformatorConstPtr transformer): ";

template <class Block>
void fillTOF2Physical(Block& block, const ICalibrationConstantsPhysicalTOFPtr& physical) {
    block.setF64(CAL::TOF2Fields::TIME_DELAY, physical->GetTimeDelay());
    block.setF64(CAL::TOF2Fields::TIME_BASE, physical->GetTimeBase());
}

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

int CCOConversionUtil::compensationModeFromLegacyType(std::int32_t legacyType) {
    if (legacyType == 0)
        return TemperatureCompensation::TEMPERATURES_MEASURED;
    if (legacyType == 1)
        return TemperatureCompensation::COMPENSATED_ONE_SENSOR;
    return TemperatureCompensation::NO_COMPENSATION;
}

std::int32_t CCOConversionUtil::legacyTypeFromCompensationMode(int mode) {
    switch (mode) {
    case TemperatureCompensation::COMPENSATED_ONE_SENSOR: return 1;
    case TemperatureCompensation::TEMPERATURES_MEASURED: return 0;
    case TemperatureCompensation::COMPENSATED_SEVERAL_SENSORS: return 1;
    default: return 255;
    }
}

// ---- reading ----

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TOFCalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    return tofFromBlock(block, factory);
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TOFCalibrationRefBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    const ICalibrationTransformatorPtr result = tofFromBlock(block, factory);
    readKey(block, TOFCalibrationRefBlock::KEY, result);
    return result;
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TOFCORRCalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef TOFCORRCalibrationBlock B;
    const int mode = compensationModeFromLegacyType(block.i32(B::CORRECTION_TYPE));
    const auto functional = createConstantsFunctionalTOF1TemperatureCompensation(
        block.f64(B::C0), block.f64(B::C1), block.f64(B::C2), std::vector<double>(1, block.f64(B::TEMPERATURE)),
        modeOf(mode));
    return orNewFactory(factory)->createTransformator(functional, tofPhysical(block));
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TOFCORRCalibrationRefBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef TOFCORRCalibrationRefBlock B;
    const int mode = compensationModeFromLegacyType(block.i32(B::CORRECTION_TYPE));
    const auto functional = createConstantsFunctionalTOF1TemperatureCompensation(
        block.f64(B::C0), block.f64(B::C1), block.f64(B::C2), std::vector<double>(1, block.f64(B::TEMPERATURE)),
        std::vector<double>(1, block.f64(B::CORRECTION_FACTOR)), modeOf(mode));
    const ICalibrationTransformatorPtr result =
        orNewFactory(factory)->createTransformator(functional, tofPhysical(block));
    readKey(block, B::KEY, result);
    return result;
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TOF2CalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    return tof2FromBlock(block, factory);
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TOF2CalibrationRefBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    const ICalibrationTransformatorPtr result = tof2FromBlock(block, factory);
    readKey(block, TOF2CalibrationRefBlock::KEY, result);
    return result;
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const Tof2TempCorrCalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef Tof2TempCorrCalibrationBlock::Head H;
    const auto& h = block.head;
    const TemperatureCompensationMode mode = TemperatureCompensation::compensationModeFromInt(h.i32(H::MODE));
    const auto functional = createConstantsFunctionalTOF2TemperatureCompensation(
        h.f64(H::C0), h.f64(H::C1), h.f64(H::C2), h.f64(H::C3), h.f64(H::DM), block.temperatures, mode);
    return orNewFactory(factory)->createTransformator(functional, tofPhysical(h));
}

ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const Tof2TempCorrCalibrationRefBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef Tof2TempCorrCalibrationRefBlock::Head H;
    const auto& h = block.head;
    const int mode = compensationModeFromLegacyType(h.i32(H::CORRECTION_TYPE));
    const auto functional = createConstantsFunctionalTOF2TemperatureCompensation(
        h.f64(H::C0), h.f64(H::C1), h.f64(H::C2), h.f64(H::C3), h.f64(H::DM), block.temperatures,
        block.correctionFactors, modeOf(mode));
    const ICalibrationTransformatorPtr result = orNewFactory(factory)->createTransformator(functional, tofPhysical(h));
    readKey(h, H::KEY, result);
    return result;
}

void CCOConversionUtil::MapZOR2CCO(const CALIB_EXTENSION_BLOCK_INFO& block, int& calibMode,
                                   std::uint32_t& decoratedCalibMode) {
    calibMode = block.i32(CALIB_EXTENSION_BLOCK_INFO::CALIB_MODE);
    decoratedCalibMode = block.u32(CALIB_EXTENSION_BLOCK_INFO::DECORATED_CALIB_MODE);
}

// ---- writing ----

void CCOConversionUtil::MapCCO2ZOR(TOFCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator) {
    fillTOF(block, transformator);
}

void CCOConversionUtil::MapCCO2ZOR(TOFCalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator) {
    typedef CAL::TOFFields F;
    const std::string head =
        "mivo::calibration::CCOConversionUtil::MapCCO2ZOR(" + blanks(62) +
        "TOFCalibrationRefBlock& constantsZOR, ICalibrationTransformatorConstPtr transformer ):" + blanks(62);
    const IMeasurementModeInfoPtr mode = transformator->GetMeasurementModeInfo();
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
    if (!temperatures.empty())
        block.setF64(B::TEMPERATURE, temperatures.front());
    block.setI32(B::CORRECTION_TYPE, legacyTypeFromCompensationMode(compensation->GetCompensationMode()));
}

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
    if (temperatures.empty())
        invalid("Invalid reference calibrator: no temperatures");
    block.setF64(B::TEMPERATURE, temperatures.front());
    const std::vector<double> factors = compensation->GetCorrectionFactors();
    if (factors.empty())
        invalid("Invalid reference calibrator: no correction factors");
    block.setF64(B::CORRECTION_FACTOR, factors.front());
    block.setI32(B::CORRECTION_TYPE, legacyTypeFromCompensationMode(compensationMode));
}

void CCOConversionUtil::MapCCO2ZOR(TOF2CalibrationBlock& block, ICalibrationTransformatorConstPtr transformator) {
    fillTOF2(block, transformator);
}

void CCOConversionUtil::MapCCO2ZOR(TOF2CalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator) {
    const std::string head = "CCOConversionUtil::MapCCO2ZOR(TOF2CalibrationRefBlock& constantsZOR, "
                             "ICalibrationTransformatorConstPtr transformer): ";
    const IMeasurementModeInfoPtr mode = transformator->GetMeasurementModeInfo();
    if (!mode)
        invalid(head + "reference measurement mode info missing");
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
    fillTOF2Physical(block.head, physical);
    const ICalibrationConstantsFunctionalPtr functional = transformator->GetFunctionalConstants();
    const auto tof2 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(functional);
    // Temperature-compensated constants of the first generation would lose c3 and dm here.
    if (!tof2)
        invalid(std::string(kTOF2Head) +
                "transformer->GetFunctionalConstants() is not of type ICalibrationConstantsFunctionalTOF2");
    fillTOF2Functional(block.head, tof2);
    const TemperatureCompensationPtr compensation = boost::dynamic_pointer_cast<TemperatureCompensation>(functional);
    if (!compensation)
        invalid("mivo::calibration::CCOConversionUtil::MapCCO2ZOR(" + blanks(65) +
                "Tof2TempCorrCalibrationBlock& constantsZOR, ICalibrationTransformatorConstPtr transformer)" +
                blanks(65) +
                "transformer->GetFunctionalConstants() is not of type "
                "ICalibrationConstantsFunctionalTemperatureCompensationPtr" +
                blanks(21));
    block.temperatures = compensation->GetTemperatures();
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
    writeKey(block.head, H::KEY, mode);
    const TemperatureCompensationPtr compensation = boost::dynamic_pointer_cast<TemperatureCompensation>(functional);
    if (!compensation)
        invalid(head + "not a temperature compensated transformer");
    const int compensationMode = compensation->GetCompensationMode();
    fillTOF2(block.head, transformator);
    block.temperatures = compensation->GetTemperatures();
    if (block.temperatures.empty())
        invalid("Invalid reference calibrator: no temperatures");
    block.correctionFactors = compensation->GetCorrectionFactors();
    if (block.correctionFactors.empty())
        invalid("Invalid reference calibrator: no correction factors");
    block.head.setI32(H::CORRECTION_TYPE, legacyTypeFromCompensationMode(compensationMode));
}

void CCOConversionUtil::MapCCO2ZOR(CALIB_EXTENSION_BLOCK_INFO& block, int calibMode, std::uint32_t decoratedCalibMode) {
    block.setU32(CALIB_EXTENSION_BLOCK_INFO::MAGIC, CAL::CALIB_EXTENSION_BLOCK_INFO_MAGIC);
    block.setI32(CALIB_EXTENSION_BLOCK_INFO::CALIB_MODE, calibMode);
    block.setU32(CALIB_EXTENSION_BLOCK_INFO::DECORATED_CALIB_MODE, decoratedCalibMode);
}

void CCOConversionUtil::MapCCO2ZOR(TofTempCorrCalibrationExtensionBlock& block,
                                   ICalibrationTransformatorConstPtr transformator) {
    const TemperatureCompensationPtr compensation =
        boost::dynamic_pointer_cast<TemperatureCompensation>(transformator->GetFunctionalConstants());
    if (!compensation)
        invalid("mivo::calibration::CCOConversionUtil::MapCCO2ZOR(" + blanks(65) +
                "TofTempCorrCalibrationExtensionBlock& constantsZOR, ICalibrationTransformatorConstPtr transformer "
                "):" +
                blanks(65) + "not a temperature compensated transformator");
    block.temperatures = compensation->GetTemperatures();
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
    block.head.setU16(H::MODE_ONE_OR_THREE, compensation->IsCompensationModeOneOrThree() ? 1 : 0);
    block.temperatures = compensation->GetTemperatures();
    block.correctionFactors = compensation->GetCorrectionFactors();
    block.head.setI32(H::MODE, compensation->GetCompensationMode());
}

void CCOConversionUtil::MapTOFPhysicalConstants2ZOR(const ICalibrationConstantsPhysicalPtr& physical,
                                                    TOFCalibrationBlock& block) {
    const auto tof = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(physical);
    if (!tof)
        invalid("Physical constants not of type ICalibrationConstantsPhysicalTOF.");
    block.setF64(TOFCalibrationBlock::TIME_DELAY, tof->GetTimeDelay());
    block.setF64(TOFCalibrationBlock::TIME_BASE, tof->GetTimeBase());
    block.setF64(TOFCalibrationBlock::C0, 0.0);
    block.setF64(TOFCalibrationBlock::C1, 1.0);
    block.setF64(TOFCalibrationBlock::C2, 0.0);
}

}} // namespace mivo::calibration
