// The value side of the calibration state selector; the choice of a state in the
// database joins it together with the database reader.
#include "io/calibration-access/CalibrationStateSelector.h"

namespace mivo { namespace io { namespace calibration {

CalibrationStateSelector::CalibrationStateSelector() = default;

CalibrationStateSelector::CalibrationStateSelector(const boost::optional<std::string>& key, bool latest,
                                                   const boost::optional<std::string>& source,
                                                   bool ignoreAnalysisInfo)
    : key_(key), latest_(latest), source_(source), ignoreAnalysisInfo_(ignoreAnalysisInfo) {}

bool CalibrationStateSelector::needsAnalysisInfo() const { return !key_ && !ignoreAnalysisInfo_; }

void CalibrationStateSelector::setAnalysisInfo(int64_t frameCount, bool hasPositive, bool hasNegative,
                                               bool hasTims) {
    frameCount_ = frameCount;
    hasPositive_ = hasPositive;
    hasNegative_ = hasNegative;
    hasTims_ = hasTims;
}

}}} // namespace mivo::io::calibration
