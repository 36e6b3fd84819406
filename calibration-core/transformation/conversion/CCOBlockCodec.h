// The block codec that the TOF and TOF2 blob writers fill their blocks with:
// each fill maps the transformator into a zeroed block through
// CCOConversionUtil::MapCCO2ZOR, and every append is checked by WriteAndThrow.
// The writers the TOF and TOF2 models append their blocks with
// (tof/TOFModelSerialization.h) run on it.
#pragma once

#include "calibration-core/transformation/TOFCalibrationBlobWriters.h"
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"
#include "calibration-core/transformation/tof/TOFModelSerialization.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace mivo { namespace calibration {

// Turns a transformator into raw block bytes for the blob writers, which take this struct as a
// template argument and call its static functions. A fill maps into a typed local block first and
// copies the bytes out afterwards, so a mapping that throws leaves the caller's array untouched.
// The struct holds no state; append adds finished bytes to the growing blob.
struct CCOBlockCodec {
    typedef ICalibrationTransformatorConstPtr Source;

    static void fillTOF(unsigned char (&bytes)[40], const Source& t) {
        fill<wyrlegacy::CALIBRATION::TOFCalibrationBlock>(bytes, t);
    }
    static void fillTOFRef(unsigned char (&bytes)[44], const Source& t) {
        fill<wyrlegacy::CALIBRATION::TOFCalibrationRefBlock>(bytes, t);
    }
    static void fillTOFCorr(unsigned char (&bytes)[52], const Source& t) {
        fill<wyrlegacy::CALIBRATION::TOFCORRCalibrationBlock>(bytes, t);
    }
    static void fillTOFTempRef(unsigned char (&bytes)[64], const Source& t) {
        fill<wyrlegacy::CALIBRATION::TOFCORRCalibrationRefBlock>(bytes, t);
    }
    static void fillTOF2(unsigned char (&bytes)[56], const Source& t) {
        fill<wyrlegacy::CALIBRATION::TOF2CalibrationBlock>(bytes, t);
    }
    static void fillTOF2Ref(unsigned char (&bytes)[60], const Source& t) {
        fill<wyrlegacy::CALIBRATION::TOF2CalibrationRefBlock>(bytes, t);
    }
    // This block has no single fixed size, so it leaves in two parts: the 68-byte head by copy and
    // the temperature list beside it. The caller has to write both.
    static void fillTOF2TempCorr(unsigned char (&head)[68], std::vector<double>& temperatures, const Source& t) {
        wyrlegacy::CALIBRATION::Tof2TempCorrCalibrationBlock block;
        CCOConversionUtil::MapCCO2ZOR(block, t);
        std::memcpy(head, block.head.bytes, sizeof head);
        // The swap hands the list over without copying; whatever the caller's vector held before
        // is dropped with the local block.
        temperatures.swap(block.temperatures);
    }
    static void fillTOF2TempCorrRef(unsigned char (&head)[80], std::vector<double>& temperatures,
                                    std::vector<double>& correctionFactors, const Source& t) {
        wyrlegacy::CALIBRATION::Tof2TempCorrCalibrationRefBlock block;
        CCOConversionUtil::MapCCO2ZOR(block, t);
        std::memcpy(head, block.head.bytes, sizeof head);
        temperatures.swap(block.temperatures);
        // Temperatures and correction factors stay separate lists.
        correctionFactors.swap(block.correctionFactors);
    }
    static void append(std::vector<unsigned char>& out, const unsigned char* bytes, std::int64_t n) {
        wyrlegacy::CALIBRATION::CalibBlobWriteAccess access(out);
        wyrlegacy::CALIBRATION::CalibratorUtil::WriteAndThrow(access, bytes, n);
    }

private:
    template <class Block, std::size_t N>
    static void fill(unsigned char (&bytes)[N], const Source& t) {
        // N is deduced from the caller's array, for example 40 for the plain TOF block. A block
        // type of another size stops the build here, before the copy below could run past either
        // end.
        static_assert(Block::SIZE == N, "block size");
        Block block;
        CCOConversionUtil::MapCCO2ZOR(block, t);
        std::memcpy(bytes, block.bytes, N);
    }
};

}} // namespace mivo::calibration
