// The reader of one calibration state of an analysis's "calibration.sqlite": the m/z
// transformators of the state's frames, or its reference calibration per polarity with
// the state's temperature compensation.
#pragma once

#include "io/calibration-access/CalibrationStateSelector.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { class ICalibrationTransformator; } }

namespace mivo { namespace io { namespace calibration {

class CalibrationReaderSqliteImpl;

// A row of the calibration database whose content cannot be interpreted.
class CorruptDataError : public std::runtime_error {
public:
    explicit CorruptDataError(const std::string& message) : std::runtime_error(message) {}
};

class CalibrationReaderSqlite {
public:
    typedef boost::shared_ptr<mivo::calibration::ICalibrationTransformator> TransformatorPtr;

    // The reader of the state that the selector chooses in analysisDir/"calibration.sqlite";
    // empty when it cannot be built (no file, no fitting state, a file it does not
    // accept), the reason logged at INFO.
    static std::unique_ptr<CalibrationReaderSqlite> create(const boost::filesystem::path& analysisDir,
                                                           const CalibrationStateSelector& selector);

    // As create, but the failures reach the caller.
    CalibrationReaderSqlite(const boost::filesystem::path& analysisDir, const CalibrationStateSelector& selector);
    ~CalibrationReaderSqlite();
    CalibrationReaderSqlite(const CalibrationReaderSqlite&) = delete;
    CalibrationReaderSqlite& operator=(const CalibrationReaderSqlite&) = delete;

    // Whether the chosen state holds per-frame m/z calibrations.
    bool hasFrameCalibrators() const;
    // The m/z transformator of a frame (the cache's spectrum id, from 1).
    TransformatorPtr getMzTrafo(int64_t frameId) const;
    // The frame's transformator, or a copy of the state's reference calibration of the
    // polarity adapted to the spectrum's temperatures t1 and t2.
    TransformatorPtr getTemperatureCompensatedMzTrafo(int64_t frameId, bool negative, double t1, double t2,
                                                      bool compensateFrameTrafo) const;

private:
    std::unique_ptr<CalibrationReaderSqliteImpl> impl_;
};

}}} // namespace mivo::io::calibration
