// The face of the calibration database reader that the analysis access core holds:
// building it never fails towards the analysis, the log says why it is absent.
#include "io/calibration-access/CalibrationReaderSqlite.h"

#include "io/calibration-access/CalibrationReaderSqliteImpl.h"
#include "logger/LogRecord.h"

#include <exception>

namespace mivo { namespace io { namespace calibration {

// Any std::exception from the constructor ends here as an empty pointer, so callers must test the
// result before using it.
std::unique_ptr<CalibrationReaderSqlite> CalibrationReaderSqlite::create(const boost::filesystem::path& analysisDir,
                                                                         const CalibrationStateSelector& selector) {
    try {
        return std::unique_ptr<CalibrationReaderSqlite>(new CalibrationReaderSqlite(analysisDir, selector));
    } catch (const std::exception& e) {
        // The constructor logs to this same logger, so a missing file shows up twice: first its
        // own record, then this one.
        logging::LogRecord(logging::Logger::getLogger("io.calibration.CalibrationReaderSqliteImpl"),
                           logging::Level::INFO)
            << "No calibration state used from "
            << CalibrationReaderSqliteImpl::getCalibrationFilePath(analysisDir).string() << ": " << e.what();
        return std::unique_ptr<CalibrationReaderSqlite>();
    }
}

// The implementation checks the file and resolves the state before returning; a constructed reader
// thus has a non-null impl_, which the forwarding methods dereference untested.
CalibrationReaderSqlite::CalibrationReaderSqlite(const boost::filesystem::path& analysisDir,
                                                 const CalibrationStateSelector& selector)
    : impl_(new CalibrationReaderSqliteImpl(analysisDir, selector)) {}

// Defaulted here because unique_ptr needs the complete implementation type to delete it, and the
// header only declares that type.
CalibrationReaderSqlite::~CalibrationReaderSqlite() = default;

bool CalibrationReaderSqlite::hasFrameCalibrators() const { return impl_->hasFrameCalibrators(); }

// Throws when the state has no frame calibrations or the frame is unmapped.
CalibrationReaderSqlite::TransformatorPtr CalibrationReaderSqlite::getMzTrafo(int64_t frameId) const {
    return impl_->getMzTrafo(frameId);
}

// With frame calibrations, negative is ignored and t1 and t2 count only if compensateFrameTrafo is
// set; otherwise frameId and that flag are ignored.
CalibrationReaderSqlite::TransformatorPtr
CalibrationReaderSqlite::getTemperatureCompensatedMzTrafo(int64_t frameId, bool negative, double t1, double t2,
                                                          bool compensateFrameTrafo) const {
    return impl_->getTemperatureCompensatedMzTrafo(frameId, negative, t1, t2, compensateFrameTrafo);
}

}}} // namespace mivo::io::calibration
