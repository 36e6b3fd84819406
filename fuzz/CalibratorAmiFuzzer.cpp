// Fuzz target of the "Calibrator.ami" reader: the input is the whole file; once it
// opens, the first spectra are asked for their calibrator in every polarity.
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "fuzz/FuzzTarget.h"
#include "io/calibrator-ami-reader/CalibratorAmiReader.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const boost::filesystem::path file = mivo::fuzz::scratchDirectory() / "Calibrator.ami";
    mivo::fuzz::writeScratchFile(file, data, size);
    static const mivo::calibration::Transformation::CalibrationTransformatorFactory factory;
    try {
        mivo::io::CalibratorAmiReader reader;
        if (!reader.open(file))
            return 0;
        for (uint64_t spectrum = 0; spectrum < 4; ++spectrum)
            for (auto polarity : {mivo::io::CalibratorAmiReader::Positive, mivo::io::CalibratorAmiReader::Negative,
                                  mivo::io::CalibratorAmiReader::AnyPolarity}) {
                boost::shared_ptr<mivo::calibration::ICalibrationTransformator> trafo =
                    factory.createTransformatorTof(1e4, 1e3, 0.0, 1e6, 0.0);
                try {
                    reader.getCalibrator(spectrum, polarity, trafo);
                } catch (const std::exception& e) {
                    mivo::fuzz::rejected(e);
                }
            }
    } catch (const std::exception& e) {
        // A damaged file's defined error.
        mivo::fuzz::rejected(e);
    }
    return 0;
}
