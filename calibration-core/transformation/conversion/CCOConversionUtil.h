// Conversion between the legacy calibration blocks of the raw format (time of
// flight, ion trap, linear, FTMS) and calibration objects: MapZOR2CCO builds a
// transformator from a block, MapCCO2ZOR fills a zeroed block from a
// transformator. Numbers are
// copied unchanged (c1 stays in the stored TOF form).
#pragma once

#include "calibration-core/legacycalibration/CalibrationBlocks.h"
#include "calibration-core/transformation/ICalibrationPolynomial.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/factory/ICalibrationTransformatorFactory.h"
#include "calibration-core/transformation/ftms/ICalibrationTransformatorFTMS.h"

#include <cstdint>

namespace mivo { namespace calibration {

class CCOConversionUtil {
public:
    typedef wyrlegacy::CALIBRATION::TOFCalibrationBlock TOFCalibrationBlock;
    typedef wyrlegacy::CALIBRATION::TOFCalibrationRefBlock TOFCalibrationRefBlock;
    typedef wyrlegacy::CALIBRATION::TOFCORRCalibrationBlock TOFCORRCalibrationBlock;
    typedef wyrlegacy::CALIBRATION::TOFCORRCalibrationRefBlock TOFCORRCalibrationRefBlock;
    typedef wyrlegacy::CALIBRATION::TOF2CalibrationBlock TOF2CalibrationBlock;
    typedef wyrlegacy::CALIBRATION::TOF2CalibrationRefBlock TOF2CalibrationRefBlock;
    typedef wyrlegacy::CALIBRATION::Tof2TempCorrCalibrationBlock Tof2TempCorrCalibrationBlock;
    typedef wyrlegacy::CALIBRATION::Tof2TempCorrCalibrationRefBlock Tof2TempCorrCalibrationRefBlock;
    typedef wyrlegacy::CALIBRATION::PSDCalibrationBlock PSDCalibrationBlock;
    typedef wyrlegacy::CALIBRATION::HPCCalibrationBlock HPCCalibrationBlock;
    typedef wyrlegacy::CALIBRATION::TelmCalibrationBlock TelmCalibrationBlock;
    typedef wyrlegacy::CALIBRATION::Telm2CalibrationBlock Telm2CalibrationBlock;
    typedef wyrlegacy::CALIBRATION::CCalibPolynomial CCalibPolynomial;
    typedef wyrlegacy::CALIBRATION::IonTrapCalibrationBlock IonTrapCalibrationBlock;
    typedef wyrlegacy::CALIBRATION::LINEARCalibrationBlock LINEARCalibrationBlock;
    typedef wyrlegacy::CALIBRATION::FTMSCalibrationBlock FTMSCalibrationBlock;
    typedef wyrlegacy::CALIBRATION::CALIB_EXTENSION_BLOCK_INFO CALIB_EXTENSION_BLOCK_INFO;
    typedef wyrlegacy::CALIBRATION::TofTempCorrCalibrationExtensionBlock TofTempCorrCalibrationExtensionBlock;
    typedef wyrlegacy::CALIBRATION::TofTempCorrCalibrationRefExtensionBlock TofTempCorrCalibrationRefExtensionBlock;

    // Reading. An empty factory pointer is replaced by a new factory.
    static ICalibrationTransformatorPtr MapZOR2CCO(const TOFCalibrationBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    static ICalibrationTransformatorPtr MapZOR2CCO(const TOFCalibrationRefBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    static ICalibrationTransformatorPtr MapZOR2CCO(const TOFCORRCalibrationBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    static ICalibrationTransformatorPtr MapZOR2CCO(const TOFCORRCalibrationRefBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    static ICalibrationTransformatorPtr MapZOR2CCO(const TOF2CalibrationBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    static ICalibrationTransformatorPtr MapZOR2CCO(const TOF2CalibrationRefBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    static ICalibrationTransformatorPtr MapZOR2CCO(const Tof2TempCorrCalibrationBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    static ICalibrationTransformatorPtr MapZOR2CCO(const Tof2TempCorrCalibrationRefBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    static ICalibrationTransformatorPtr MapZOR2CCO(const IonTrapCalibrationBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    // The factory is not used: the block always gives the linear model.
    static ICalibrationTransformatorPtr MapZOR2CCO(const LINEARCalibrationBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    // Calib modes 0, 1, 4 and 5; 2, 3 and 6 raise std::runtime_error, others std::invalid_argument.
    static ICalibrationTransformatorPtr MapZOR2CCO(const FTMSCalibrationBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    static void MapZOR2CCO(const CALIB_EXTENSION_BLOCK_INFO& block, int& calibMode, std::uint32_t& decoratedCalibMode);
    // A PSD decorator around the block's TOF model. Mode 2 gives the fast
    // polynomial; mode 1 is refused; any other mode gives a decorator without
    // polynomial (transparent), mode 0 with one WARN record.
    static ICalibrationTransformatorPtr MapZOR2CCO(const PSDCalibrationBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    // An HPC decorator with the record's polynomial and use flag, around a
    // placeholder until the blob reader hands it the model; the factory is not used.
    static ICalibrationTransformatorPtr MapZOR2CCO(const HPCCalibrationBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    // The TOF/TOF models over the block's TOF model (conversion in telm/TelmBlockConversion.cpp).
    static ICalibrationTransformatorPtr MapZOR2CCO(const TelmCalibrationBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    static ICalibrationTransformatorPtr MapZOR2CCO(const Telm2CalibrationBlock& block,
                                                   ICalibrationTransformatorFactoryPtr factory);
    static ICalibrationPolynomialSimplePtr MapZOR2CCO(const CCalibPolynomial& record);

    // Writing; each step that fails throws, and the block may then be partly filled.
    static void MapCCO2ZOR(TOFCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(TOFCalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(TOFCORRCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(TOFCORRCalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(TOF2CalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(TOF2CalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(Tof2TempCorrCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(Tof2TempCorrCalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(IonTrapCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(LINEARCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    // Writes calib modes 3 and 6 as well, which reading refuses.
    static void MapCCO2ZOR(FTMSCalibrationBlock& block, ICalibrationTransformatorFTMSConstPtr transformator);
    static void MapCCO2ZOR(CALIB_EXTENSION_BLOCK_INFO& block, int calibMode, std::uint32_t decoratedCalibMode);
    // From a PSD decorator with a fast polynomial (mode 2) over a TOF model.
    static void MapCCO2ZOR(PSDCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    // From an HPC decorator.
    static void MapCCO2ZOR(HPCCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    // From a TELM1 or TELM2 model: its polynomial and the time delay and time
    // base of its TOF model (0, 1, 0 in the TOF record's other fields).
    static void MapCCO2ZOR(TelmCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(Telm2CalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(CCalibPolynomial& record, const ICalibrationPolynomialPtr& polynomial);
    static void MapCCO2ZOR(TofTempCorrCalibrationExtensionBlock& block,
                           ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(TofTempCorrCalibrationRefExtensionBlock& block,
                           ICalibrationTransformatorConstPtr transformator);

    // Time delay and time base only, then 0, 1, 0 for c0, stored c1, c2.
    static void MapTOFPhysicalConstants2ZOR(const ICalibrationConstantsPhysicalPtr& physical,
                                            TOFCalibrationBlock& block);

    // The legacy correction type of the TOF temperature blocks and the compensation mode.
    static int compensationModeFromLegacyType(std::int32_t legacyType);
    static std::int32_t legacyTypeFromCompensationMode(int mode);
};

}} // namespace mivo::calibration
