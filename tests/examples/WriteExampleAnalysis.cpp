// Writes the synthetic analysis that the README's example program lists: an MS1
// profile spectrum, an MS2 line spectrum, one spectrum with both and one with no
// arrays, each calibrated by the same time-of-flight model, whose blob the serializer makes.
// With --uncalibrated, the blobs name a calibration type that no model reads.
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

using namespace mivo::test;
namespace cal = mivo::calibration;

// Flight time 1e4 + 1e3 i puts sample i at m/z (10 + i)^2: 100, 121, 144, ...
std::vector<unsigned char> calibrationBlob(bool uncalibrated) {
    if (uncalibrated)
        return {5, 0, 0, 0};
    const cal::Transformation::CalibrationTransformatorFactory factory;
    const cal::Transformation::CalibrationTransformatorFactorySerialization serializer;
    std::vector<unsigned char> blob;
    serializer.SerializeToBlob(factory.createTransformatorTof(1e4, 1e3, 0.0, 1e6, 0.0), blob);
    return blob;
}

// A spectrum at a retention time in milliseconds (the header's default time base);
// each precursor mass raises the MS level by one.
ZorSpectrum spectrum(const std::vector<unsigned char>& blob, uint32_t number, uint64_t milliseconds,
                     const std::vector<float>& precursors) {
    ZorSpectrum s;
    s.number = number;
    ZorQuickInfo q;
    q.retentionTime = milliseconds;
    q.key.msLevel = static_cast<uint8_t>(precursors.size());
    q.key.scanMode = precursors.empty() ? 0 : 2;
    q.precursors = precursors;
    q.lowerIndex = 0.0f;
    q.upperIndex = 7.0f;
    q.calibrationTypeId = static_cast<uint16_t>(blob.at(0) | blob.at(1) << 8);
    q.highPrecisionFlag = static_cast<uint16_t>(blob.at(2) | blob.at(3) << 8);
    q.calibration.assign(blob.begin() + 4, blob.end());
    s.quickInfo = q;
    return s;
}

ZorRawBlock profile() {
    return profileSpectrumBlock(ZorProfileSpectrum::raw(6, {3, 10, 42, 17, 5, 0, 2, 1}));
}

ZorRawBlock lines() {
    ZorLineSpectrum l;
    l.fields[0] = std::vector<double>{0.5, 2.25, 5.0};  // fractional sample indices
    l.fields[1] = std::vector<double>{120.0, 800.0, 45.5};
    return lineSpectrumBlock(l);
}

} // namespace

int main(int argc, char** argv) {
    const bool uncalibrated = argc == 3 && std::string(argv[1]) == "--uncalibrated";
    if (argc != 2 && !uncalibrated) {
        std::fprintf(stderr, "usage: %s [--uncalibrated] <empty directory>\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<unsigned char> blob = calibrationBlob(uncalibrated);
        ZorAnalysis analysis;
        analysis.blocks.push_back(ZorSegment());
        analysis.blocks.push_back(spectrum(blob, 1, 1500, {}));
        analysis.blocks.push_back(profile());
        analysis.blocks.push_back(spectrum(blob, 2, 1625, {150.0f}));
        analysis.blocks.push_back(lines());
        analysis.blocks.push_back(spectrum(blob, 3, 3000, {}));
        analysis.blocks.push_back(profile());
        analysis.blocks.push_back(lines());
        analysis.blocks.push_back(spectrum(blob, 4, 3125, {}));
        ZorAnalysisWriter::write(analysis, argv[argc - 1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
