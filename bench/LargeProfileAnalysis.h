// A large synthetic analysis for the benchmarks that read many spectra through the C
// interface: one segment and N spectra of 10^5 stored 32-bit unsigned profile values,
// written by the test-side writer (MIVO_BENCH_SPECTRA sets N, by default 10,000: 4 GB);
// a benchmark that needs another shape gives the counts itself.
#pragma once

#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <boost/optional.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace mivo { namespace bench {

constexpr uint32_t kPoints = 100000;
constexpr uint64_t kScanHeadBytes = 44;  // the scan block's head before its values

inline uint32_t spectrumCount() {
    const char* text = std::getenv("MIVO_BENCH_SPECTRA");
    return text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 10000;
}

// Spectrum `number` at retention time `number`, carrying the calibration blob when one is
// given (its first four bytes are the type id and the high-precision flag) over profile
// indices 0 to points - 1.
inline mivo::test::ZorSpectrum calibratedSpectrum(uint32_t number, const std::string* blob, uint32_t points) {
    mivo::test::ZorSpectrum spectrum;
    spectrum.number = number;
    mivo::test::ZorQuickInfo q;
    q.retentionTime = number;
    if (blob) {
        q.calibrationTypeId = static_cast<uint16_t>(uint8_t((*blob)[0]) | uint8_t((*blob)[1]) << 8);
        q.highPrecisionFlag = static_cast<uint16_t>(uint8_t((*blob)[2]) | uint8_t((*blob)[3]) << 8);
        q.calibration = blob->substr(4);
        q.upperIndex = float(points - 1);
    }
    spectrum.quickInfo = q;
    return spectrum;
}

class LargeAnalysis {
public:
    // Every spectrum carries the calibration blob when one is given (its first four bytes
    // are the type id and the high-precision flag).
    explicit LargeAnalysis(const boost::optional<std::string>& calibration = boost::none,
                           uint32_t spectra = spectrumCount(), uint32_t points = kPoints) {
        mivo::test::ZorAnalysis analysis;
        mivo::test::ZorSegment segment;
        segment.number = 1;
        analysis.blocks.emplace_back(std::in_place_type<mivo::test::ZorSegment>, segment);
        std::vector<uint32_t> values(points);
        mivo::test::ZorProfileSpectrum profile;
        profile.dataType = 6;
        profile.elementSize = 4;
        profile.dataSize = points;
        for (uint32_t s = 1; s <= spectra; ++s) {
            const mivo::test::ZorSpectrum spectrum =
                calibratedSpectrum(s, calibration ? &*calibration : nullptr, points);
            analysis.blocks.emplace_back(std::in_place_type<mivo::test::ZorSpectrum>, spectrum);
            for (uint32_t i = 0; i < points; ++i)
                values[i] = (i * 2654435761u + s) >> 12;
            profile.data.assign(reinterpret_cast<const char*>(values.data()), std::size_t(points) * 4);
            analysis.blocks.push_back(mivo::test::profileSpectrumBlock(profile));
        }
        files_ = mivo::test::ZorAnalysisWriter::write(analysis, dir_.path());
        for (std::size_t b = 0; b < analysis.blocks.size(); ++b)
            if (b % 2 == 0 && b > 0)
                offsets_.push_back(files_.blockOffsets[b]);
    }

    const boost::filesystem::path& dir() const { return dir_.path(); }
    const boost::filesystem::path& main() const { return files_.main; }
    const std::vector<uint64_t>& blockOffsets() const { return offsets_; }

private:
    mivo::test::TempDir dir_;
    mivo::test::ZorWrittenAnalysis files_;
    std::vector<uint64_t> offsets_;
};

}} // namespace mivo::bench
