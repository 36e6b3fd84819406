// The choice of one calibration state in "calibration.sqlite": by key, as the first or
// latest state (of one source), or as the latest state complete for the analysis.
// Every value reaches SQL as a bound parameter; each mapping table is read once.
#include "io/calibration-access/CalibrationStateSelector.h"

#include "diagnostics/ThrowHelpers.h"
#include "sqlite/CppSQLite3.h"
#include "sqlite/cppsqlite_tools.h"

#include <boost/format.hpp>

#include <exception>
#include <stdexcept>

namespace mivo { namespace io { namespace calibration {

namespace {

// "latest" or "first", and the source part of the failure texts.
std::string describe(const char* format, bool latest, const boost::optional<std::string>& source) {
    return (boost::format(format) % (latest ? "latest" : "first") %
            (source ? " with source '" + *source + "'" : std::string()))
        .str();
}

} // namespace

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

std::string CalibrationStateSelector::getUUID(CppSQLite3DB& db) const {
    const std::string order = latest_ ? " ORDER BY Id DESC LIMIT 1" : " ORDER BY Id ASC LIMIT 1";

    if (key_) {
        // Errors of the count itself pass unchanged; only its value is judged here.
        const int count = cppsqlite::simpleCheckedQuery<int>(db, "SELECT COUNT(*) FROM CalibrationState WHERE Key=?",
                                                             std::vector<std::string>{*key_});
        if (count != 1)
            MIVO_THROW(std::runtime_error("Calibration state [" + *key_ + "] does not exist"));
        return *key_;
    }

    if (ignoreAnalysisInfo_) {
        const std::string sql =
            std::string("SELECT Key FROM CalibrationState") + (source_ ? " WHERE Source=?" : "") + order;
        std::vector<std::string> values;
        if (source_)
            values.push_back(*source_);
        try {
            return cppsqlite::simpleCheckedQuery<std::string>(db, sql, values);
        } catch (const std::exception&) {
            MIVO_THROW(std::runtime_error(describe("Found no %s calibration state%s", latest_, source_)));
        }
    }

    if (frameCount_ < 0)
        MIVO_THROW(std::runtime_error("Failed to set Analysis Info frame count before calling getUUID"));
    if (!hasPositive_ && !hasNegative_)
        MIVO_THROW(std::runtime_error("Failed to set Analysis Info polarity before calling getUUID"));

    // ?1 is the frame count, ?2 the source. What the rules need of a mapping table (the
    // largest FrameId and the row count of each state) comes from one grouped pass over it
    // instead of two scans per state. Each group holds rows of one value and one type, so
    // that "s=c.Id", compared with the mapping column's own affinity and collation, takes
    // or leaves each group as a whole, as it would take or leave each of its rows.
    const auto grouped = [](const char* name, const char* table) {
        return std::string(name) + "(s, mx, n) AS MATERIALIZED (SELECT CalibrationState, MAX(FrameId), COUNT(*) FROM " +
               table + " GROUP BY CalibrationState, typeof(CalibrationState))";
    };
    const auto maxOf = [](const char* name) {
        return std::string("(SELECT MAX(") + name + ".mx) FROM " + name + " WHERE " + name + ".s=c.Id)";
    };
    const auto countOf = [](const char* name) {
        return std::string("(SELECT IFNULL(SUM(") + name + ".n), 0) FROM " + name + " WHERE " + name + ".s=c.Id)";
    };
    std::string sql = "WITH " + grouped("frames", "FrameMzCalibrationMapping");
    if (hasTims_)
        sql += ", " + grouped("tims", "TimsCalibrationMapping");
    sql += " SELECT c.Key FROM CalibrationState c WHERE ("
           "(c.HasFrameCalibrators=1 AND " + maxOf("frames") + "=?1 AND " + countOf("frames") + "=?1)"
           " OR (c.HasFrameCalibrators=0";
    if (hasPositive_)
        sql += " AND c.PositiveReferenceCalibratorId IS NOT NULL";
    if (hasNegative_)
        sql += " AND c.NegativeReferenceCalibratorId IS NOT NULL";
    sql += ") )";
    if (hasTims_)
        sql += " AND " + maxOf("tims") + "=?1 AND " + countOf("tims") + "=?1";
    if (source_)
        sql += " AND c.Source=?2";
    sql += order;
    try {
        return cppsqlite::simpleCheckedQuery<std::string>(db, sql, [this](CppSQLite3Statement& statement) {
            statement.bindInt64(1, frameCount_);
            if (source_)
                statement.bindText(2, source_->c_str());
        });
    } catch (const std::exception&) {
        MIVO_THROW(std::runtime_error(describe("Found no complete %s calibration state%s", latest_, source_)));
    }
}

}}} // namespace mivo::io::calibration
