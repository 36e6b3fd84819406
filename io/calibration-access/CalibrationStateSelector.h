// The rule by which one calibration state of an analysis's "calibration.sqlite" is
// chosen: a given key, or the first or latest state (of one source), or by default the
// latest state that is complete for the analysis's frames and polarities.
#pragma once

#include <boost/optional.hpp>

#include <cstdint>
#include <string>

class CppSQLite3DB;

namespace mivo { namespace io { namespace calibration {

class CalibrationStateSelector {
public:
    // No key, the latest state first, no source filter, analysis information not ignored.
    CalibrationStateSelector();
    CalibrationStateSelector(const boost::optional<std::string>& key, bool latest,
                             const boost::optional<std::string>& source, bool ignoreAnalysisInfo);

    // True when neither a key is set nor the analysis information is to be ignored: the
    // caller must then hand the analysis information over before a reader is built.
    bool needsAnalysisInfo() const;
    void setAnalysisInfo(int64_t frameCount, bool hasPositive, bool hasNegative, bool hasTims);

    // The Key of the chosen state in an open calibration database; std::runtime_error
    // when there is none (or the analysis information is missing where it is needed).
    std::string getUUID(CppSQLite3DB& db) const;

    const boost::optional<std::string>& key() const { return key_; }
    bool latest() const { return latest_; }
    const boost::optional<std::string>& source() const { return source_; }
    bool ignoreAnalysisInfo() const { return ignoreAnalysisInfo_; }
    int64_t frameCount() const { return frameCount_; }
    bool hasPositive() const { return hasPositive_; }
    bool hasNegative() const { return hasNegative_; }
    bool hasTims() const { return hasTims_; }

private:
    boost::optional<std::string> key_;
    bool latest_ = true;
    boost::optional<std::string> source_;
    bool ignoreAnalysisInfo_ = false;
    int64_t frameCount_ = -1;
    bool hasPositive_ = false;
    bool hasNegative_ = false;
    bool hasTims_ = false;
};

}}} // namespace mivo::io::calibration
