// Synthetic analyses for the facade tests and the storage export tests: profile blocks
// of every readable element type, raw and compressed with the analysis's compressor, and
// line blocks of the three layouts, each spectrum calibrated by the linear test model.
#pragma once

#include "io/vanteq/compression/ICompressor.h"
#include "tests/io/vanteq/LinearTestTransformator.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <boost/optional.hpp>
#include <boost/shared_ptr.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CppSQLite3DB;

namespace mivo { namespace test {

// One stored array as the test wrote it: the element type code and the values it was
// made from (as the writer converts them to the stored type).
struct StoredArray {
    uint8_t kind = 0;      // array kind of the id
    uint8_t dataType = 0;  // 6 uint32, 9 float, 10 double
    std::vector<double> values;
};

struct SpectrumArrays {
    uint32_t number = 0;
    double mzOffset = 0, mzSlope = 0;  // the linear test model of the spectrum
    boost::optional<StoredArray> profile;
    uint32_t lineLayout = 0;  // 0: no line block
    std::array<boost::optional<std::vector<double>>, 6> lineFields;
};

struct FixtureAnalysis {
    TempDir dir;
    ZorWrittenAnalysis files;
    std::vector<SpectrumArrays> spectra;
};

// The stored bytes of values compressed by the compressor as the data type (6, 9 or 10).
std::string compressedBytes(compression::ICompressor& c, uint8_t dataType, const std::vector<double>& values);

// Writes an analysis whose compression information names the compressor:
// spectra 1 to 3 with raw profiles of types 6, 9 and 10 and line blocks of layouts 1
// to 3 (layout 2 stores fields 0x10, 0x11 and 0x14 only), then one spectrum per data type
// that the compressor takes, with compressed profile data.
void writeFixtureAnalysis(FixtureAnalysis& a, const boost::shared_ptr<compression::ICompressor>& compressor);

// Writes an analysis of one spectrum whose profile block, the third block (offset
// a.files.blockOffsets[2]), stores no values.
void writeEmptyScanAnalysis(FixtureAnalysis& a, const std::string& compressorId, const std::string& description);

// The array ids of a spectrum's row in the cache; 0 where the row holds none.
struct SpectrumIds {
    uint64_t profileMz = 0, profileIntensity = 0, lineIndex = 0, lineMz = 0;
};
SpectrumIds idsOf(CppSQLite3DB& cache, uint32_t spectrum);

// Spectra in order, the spectrum's quick-info record carrying the linear test model.
ZorSpectrum calibratedSpectrum(uint32_t number, uint8_t polarity, double mzOffset, double mzSlope);

}} // namespace mivo::test
