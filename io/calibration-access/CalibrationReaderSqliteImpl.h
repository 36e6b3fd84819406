// The calibration database reader behind CalibrationReaderSqlite: the checks of the
// file and the chosen state when it is built, then the m/z transformator lookups of
// the state, per frame or per polarity with temperature compensation.
#pragma once

#include "io/calibration-access/CalibrationStateSelector.h"
#include "io/calibration-access/CalibrationTableReader.h"
#include "io/calibration-access/IntegerKeyIndex.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"
#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "logger/Logger.h"
#include "sqlite/CppSQLite3.h"

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace mivo { namespace io { namespace calibration {

using mivo::calibration::ICalibrationTransformatorPtr;

namespace details {

// The temperature data of a reference calibration; all 0.0 where the row has none.
struct MzCalibTemperatureInfo {
    double T1 = 0.0;
    double T2 = 0.0;
    double dC1 = 0.0;
    double dC2 = 0.0;
};

} // namespace details

class CalibrationReaderSqliteImpl {
public:
    typedef std::tuple<ICalibrationTransformatorPtr, details::MzCalibTemperatureInfo> RefMzTrafo;

    // Fails (std::runtime_error and the database's errors) when the directory, the file
    // or the chosen state cannot be used; what made it fail is logged where the
    // failure is one of the file's content.
    CalibrationReaderSqliteImpl(const boost::filesystem::path& analysisDir, const CalibrationStateSelector& selector);
    ~CalibrationReaderSqliteImpl();
    CalibrationReaderSqliteImpl(const CalibrationReaderSqliteImpl&) = delete;
    CalibrationReaderSqliteImpl& operator=(const CalibrationReaderSqliteImpl&) = delete;

    static boost::filesystem::path getCalibrationFilePath(const boost::filesystem::path& analysisDir);
    static int getGlobalMetadataValue(CppSQLite3DB& db, const std::string& key);

    bool hasFrameCalibrators() const { return hasFrameCalibrators_; }
    // A new transformator on every call. Lookups on one reader must not overlap.
    ICalibrationTransformatorPtr getMzTrafo(int64_t frameId) const;
    // Frame states: the frame's transformator (with the temperatures when
    // compensateFrameTrafo). Reference states: a new copy of the polarity's reference,
    // adapted to the temperatures t1 and t2; the cached reference never changes.
    ICalibrationTransformatorPtr getTemperatureCompensatedMzTrafo(int64_t frameId, bool negative, double t1,
                                                                  double t2, bool compensateFrameTrafo) const;
    // Loaded once per polarity.
    const RefMzTrafo& getRefMzTrafo(bool negative) const;

    ICalibrationTransformatorPtr loadFrameMzTrafo(int64_t frameId) const;
    boost::optional<RefMzTrafo> loadRefMzTrafo(bool negative) const;

    int stateId() const { return stateId_; }
    const std::string& stateKey() const { return stateKey_; }
    int schemaVersionMajor() const { return schemaVersionMajor_; }
    int schemaVersionMinor() const { return schemaVersionMinor_; }

private:
    struct DigitizerConstants {
        double timebase;
        double delay;
    };

    // The state's frame mapping and frame calibrations, read at the first call; a failed
    // read leaves nothing behind, so the next call reads again.
    const IntegerKeyIndex& frameMapping() const;
    const CalibrationRows& frameCalibrations() const;
    // The digitizer constants, or the failure text when the state has none.
    const DigitizerConstants& digitizerConstants(const char* missing) const;

    logging::Logger logger_;
    std::shared_ptr<CppSQLite3DB> database_;
    int stateId_ = 0;
    std::string stateKey_;
    int schemaVersionMajor_ = 0;
    int schemaVersionMinor_ = 0;
    bool hasFrameCalibrators_ = false;
    boost::optional<DigitizerConstants> digitizerConstants_;
    std::unique_ptr<CalibrationTableReader> refMzCalibrationReader_;
    std::unique_ptr<CalibrationTableReader> frameMzCalibrationReader_;
    std::unique_ptr<CalibrationTableReader> timsCalibrationReader_;
    // Reads the state's whole mapping, each frame keyed by the FrameId it matches.
    mutable CppSQLite3Statement frameMappingStatement_;
    mutable std::unique_ptr<const IntegerKeyIndex> frameMapping_;
    mutable std::unique_ptr<const CalibrationRows> frameCalibrations_;
    mutable std::once_flag refTrafoOnce_[2];
    mutable boost::optional<RefMzTrafo> refTrafoCache_[2];
    // The temperature-compensated constants of each cached reference (null for the ion
    // trap's), copied out once: adaptations only read them.
    mutable mivo::calibration::ICalibrationConstantsFunctionalTemperatureCompensationPtr refConstantsCache_[2];
    // And its temperatures {T1, T2} and correction factors {dC1, dC2}, as adaptations take them.
    mutable std::vector<double> refTemperaturesCache_[2];
    mutable std::vector<double> refFactorsCache_[2];
};

}}} // namespace mivo::io::calibration
