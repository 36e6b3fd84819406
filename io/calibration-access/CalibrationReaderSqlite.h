// The reader of one calibration state of an analysis's "calibration.sqlite": the m/z
// transformators of the state's frames, or its reference calibration per polarity with
// the state's temperature compensation.
#pragma once

#include "io/calibration-access/CalibrationStateSelector.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>

namespace mivo { namespace calibration { class ICalibrationTransformator; } }

namespace mivo { namespace io { namespace calibration {

class CalibrationReaderSqliteImpl;

class CalibrationReaderSqlite {
public:
    typedef boost::shared_ptr<mivo::calibration::ICalibrationTransformator> TransformatorPtr;

    // The reader of the state that the selector chooses in analysisDir/"calibration.sqlite";
    // empty when there is no such file.
    // Reading the database is not built yet: an existing "calibration.sqlite" raises
    // std::runtime_error saying so, so that an analysis never silently loses its state.
    static std::unique_ptr<CalibrationReaderSqlite> create(const boost::filesystem::path& analysisDir,
                                                           const CalibrationStateSelector& selector);

    CalibrationReaderSqlite(const boost::filesystem::path& analysisDir, const CalibrationStateSelector& selector);
    ~CalibrationReaderSqlite();
    CalibrationReaderSqlite(const CalibrationReaderSqlite&) = delete;
    CalibrationReaderSqlite& operator=(const CalibrationReaderSqlite&) = delete;

    // Whether the chosen state holds per-frame m/z calibrations.
    bool hasFrameCalibrators() const;
    // The m/z transformator of a frame (the cache's spectrum id, from 1).
    TransformatorPtr getMzTrafo(int64_t frameId) const;
    // The state's reference calibration of the polarity, temperature-compensated with T1 and T2.
    TransformatorPtr getTemperatureCompensatedMzTrafo(int64_t frameId, bool negative, double t1, double t2,
                                                      bool compensateFrameTrafo) const;

private:
    std::unique_ptr<CalibrationReaderSqliteImpl> impl_;
};

}}} // namespace mivo::io::calibration
