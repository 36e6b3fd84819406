// Conversion between the legacy time-of-flight calibration blocks of the raw
// format and calibration objects: MapZOR2CCO builds a transformator from a
// block, MapCCO2ZOR fills a zeroed block from a transformator. Numbers are
// copied unchanged (c1 stays in the stored TOF form).
#pragma once

#include "calibration-core/legacycalibration/CalibrationBlocks.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/factory/ICalibrationTransformatorFactory.h"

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
    static void MapZOR2CCO(const CALIB_EXTENSION_BLOCK_INFO& block, int& calibMode, std::uint32_t& decoratedCalibMode);

    // Writing; each step that fails throws, and the block may then be partly filled.
    static void MapCCO2ZOR(TOFCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(TOFCalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(TOFCORRCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(TOFCORRCalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(TOF2CalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(TOF2CalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(Tof2TempCorrCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(Tof2TempCorrCalibrationRefBlock& block, ICalibrationTransformatorConstPtr transformator);
    static void MapCCO2ZOR(CALIB_EXTENSION_BLOCK_INFO& block, int calibMode, std::uint32_t decoratedCalibMode);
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
