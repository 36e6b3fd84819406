// The blocks of one calibrated spectrum for the end-to-end tests of the C interface: its
// condition with the calibration blob split into the quick info's type id, high-precision
// flag and constants, a raw profile of doubles and a line block of double indices.
#pragma once

#include "tests/support/ZorAnalysisWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mivo { namespace test {

inline void appendCalibratedSpectrum(ZorAnalysis& analysis, uint32_t number, ZorQuickInfo q, const std::string& blob,
                                     const std::vector<double>& profile, const std::vector<double>& lineIndices) {
    ZorSpectrum s;
    s.number = number;
    q.calibrationTypeId = static_cast<uint16_t>(uint8_t(blob[0]) | uint8_t(blob[1]) << 8);
    q.highPrecisionFlag = static_cast<uint16_t>(uint8_t(blob[2]) | uint8_t(blob[3]) << 8);
    q.calibration = blob.substr(4);
    s.quickInfo = q;
    analysis.blocks.push_back(s);
    analysis.blocks.push_back(profileSpectrumBlock(ZorProfileSpectrum::raw(10, profile)));
    ZorLineSpectrum line;
    line.layout = 2;
    line.fields[0] = lineIndices;
    line.fields[1] = std::vector<double>(lineIndices.size(), 1.0);
    analysis.blocks.push_back(lineSpectrumBlock(line));
}

}} // namespace mivo::test
