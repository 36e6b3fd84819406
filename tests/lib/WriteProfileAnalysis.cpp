// Writes a synthetic analysis for the C callers of the installed library: one spectrum
// whose profile holds a few doubles. Prints the profile's intensity array id, then its
// values, as the caller's arguments.
#include "io/vanteq/ArrayId.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <cstdio>
#include <exception>
#include <vector>

int main(int argc, char** argv) {
    using namespace mivo::test;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <empty directory>\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<double> values = {0.25, 1.5, -3.0, 1e300, 42.0};
        ZorAnalysis analysis;
        ZorSegment segment;
        analysis.blocks.push_back(segment);
        ZorSpectrum spectrum;
        spectrum.quickInfo = ZorQuickInfo();  // the cache takes the polarity from it
        analysis.blocks.push_back(spectrum);
        analysis.blocks.push_back(profileSpectrumBlock(ZorProfileSpectrum::raw(10, values)));
        const ZorWrittenAnalysis written = ZorAnalysisWriter::write(analysis, argv[1]);
        const uint64_t id = mivo::io::makeArrayId(written.blockOffsets.back(), mivo::io::ProfileIntensityId);
        std::printf("0x%llx", static_cast<unsigned long long>(id));
        for (const double v : values)
            std::printf(" %.17g", v);
        std::printf("\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
