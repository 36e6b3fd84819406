// Fuzz target of the "calibration.sqlite" reader: the input is the database image. It is
// opened with each way of choosing a state that callers use, and every chosen state is
// asked for its frame and reference transformators, which then compute m/z values.
#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "fuzz/FuzzTarget.h"
#include "io/calibration-access/CalibrationReaderSqlite.h"
#include "io/calibration-access/CalibrationStateSelector.h"

#include <boost/filesystem/operations.hpp>
#include <boost/optional.hpp>

#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using mivo::io::calibration::CalibrationReaderSqlite;
using mivo::io::calibration::CalibrationStateSelector;

// The seeds' keys and source, and the frame count of their complete states.
const boost::optional<std::string> none;
const int64_t FRAMES = 3;

std::vector<CalibrationStateSelector> selectors() {
    std::vector<CalibrationStateSelector> all;
    all.emplace_back();
    all.back().setAnalysisInfo(FRAMES, true, false, false);
    all.emplace_back();
    all.back().setAnalysisInfo(FRAMES, true, true, true);
    all.emplace_back(std::string("frames"), true, none, false);
    all.emplace_back(std::string("refs"), true, none, false);
    all.emplace_back(none, false, std::string("lab"), true);
    all.emplace_back(none, true, none, true);
    return all;
}

// What the analysis does with a transformator: the m/z of profile indices and of line positions.
template <class F>
void attempt(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        mivo::fuzz::rejected(e);
    }
}

void use(const CalibrationReaderSqlite::TransformatorPtr& trafo) {
    if (!trafo)
        return;
    attempt([&] {
        std::vector<double> masses;
        trafo->IndexRangeToMasses(0, 7, masses);
    });
    attempt([&] {
        std::vector<double> positions = {0.5, 100.25, 65535.0};
        trafo->DIndicesToMasses(positions);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace fs = boost::filesystem;
    static const std::vector<CalibrationStateSelector> all = selectors();
    const fs::path dir = mivo::fuzz::scratchDirectory();
    // Side files of an earlier input (a journal, a write-ahead log) must not reach this one.
    for (const char* side : {"-journal", "-wal", "-shm"})
        fs::remove(dir / (std::string("calibration.sqlite") + side));
    mivo::fuzz::writeScratchFile(dir / "calibration.sqlite", data, size);

    const int64_t frames[] = {1, 2, FRAMES, 0, FRAMES + 1, std::numeric_limits<int64_t>::max()};
    for (const CalibrationStateSelector& selector : all) {
        const std::unique_ptr<CalibrationReaderSqlite> reader = CalibrationReaderSqlite::create(dir, selector);
        if (!reader)
            continue;
        for (int64_t frame : frames) {
            if (reader->hasFrameCalibrators())
                attempt([&] { use(reader->getMzTrafo(frame)); });
            for (bool negative : {false, true})
                for (bool compensate : {false, true})
                    attempt([&] {
                        use(reader->getTemperatureCompensatedMzTrafo(frame, negative, 25.0 + frame % 7, 31.5,
                                                                     compensate));
                    });
        }
    }
    return 0;
}
