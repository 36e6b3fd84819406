// The calibration database reader, so far only as far as the analysis access core needs
// to know whether a state could be there. Its database side is still to be built; until
// then an analysis that holds "calibration.sqlite" is refused rather than calibrated
// from the raw files behind the caller's back.
#include "io/calibration-access/CalibrationReaderSqlite.h"

#include "diagnostics/ThrowHelpers.h"

#include <boost/filesystem/operations.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace io { namespace calibration {

class CalibrationReaderSqliteImpl {};

namespace {

[[noreturn]] void notSupportedYet(const boost::filesystem::path& file) {
    MIVO_THROW(std::runtime_error("Calibration source \"calibration.sqlite\" is not supported yet: " +
                                  file.string() +
                                  " cannot be read; open the analysis with the raw calibration to use the "
                                  "calibration of the raw files."));
}

} // namespace

std::unique_ptr<CalibrationReaderSqlite> CalibrationReaderSqlite::create(const boost::filesystem::path& analysisDir,
                                                                         const CalibrationStateSelector& selector) {
    const boost::filesystem::path file = analysisDir / "calibration.sqlite";
    boost::system::error_code ec;
    if (!boost::filesystem::exists(file, ec))
        return std::unique_ptr<CalibrationReaderSqlite>();
    return std::unique_ptr<CalibrationReaderSqlite>(new CalibrationReaderSqlite(analysisDir, selector));
}

CalibrationReaderSqlite::CalibrationReaderSqlite(const boost::filesystem::path& analysisDir,
                                                 const CalibrationStateSelector&) {
    notSupportedYet(analysisDir / "calibration.sqlite");
}

CalibrationReaderSqlite::~CalibrationReaderSqlite() = default;

bool CalibrationReaderSqlite::hasFrameCalibrators() const { return false; }

CalibrationReaderSqlite::TransformatorPtr CalibrationReaderSqlite::getMzTrafo(int64_t) const {
    MIVO_THROW(std::runtime_error("No frame m/z trafos available"));
}

CalibrationReaderSqlite::TransformatorPtr
CalibrationReaderSqlite::getTemperatureCompensatedMzTrafo(int64_t, bool negative, double, double, bool) const {
    MIVO_THROW(std::runtime_error(std::string("no reference calibration available for ") +
                                  (negative ? "negative" : "positive") + " polarity"));
}

}}} // namespace mivo::io::calibration
