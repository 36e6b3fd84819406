// The calibration database reader: opens "calibration.sqlite" read-only, checks its
// schema and the chosen state, and serves the state's m/z transformators. Every value
// reaches SQL as a bound parameter; ids are bound as integers. The frame mapping and the
// frame calibrations of the state are read once each, at the first frame lookup, and
// looked up in memory from then on: the file need not index them.
// Its writing twin for tests is tests/support/CalibrationDatabaseWriter.cpp.
#include "io/calibration-access/CalibrationReaderSqliteImpl.h"

#include "calibration-core/Clone.h"
#include "calibration-core/InterfaceCast.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "calibration-core/transformation/temperature_compensation.h"
#include "diagnostics/ThrowHelpers.h"
#include "io/calibration-access/CalibrationDatabaseCheck.h"
#include "io/calibration-access/CalibrationReaderSqlite.h"
#include "io/calibration-access/CalibrationRowModels.h"
#include "logger/LogRecord.h"
#include "sqlite/cppsqlite_tools.h"

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>
#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <climits>
#include <exception>
#include <stdexcept>
#include <utility>

namespace mivo { namespace io { namespace calibration {

namespace fs = boost::filesystem;
namespace mc = mivo::calibration;
using cppsqlite::simpleCheckedQuery;
using logging::Level;
using logging::LogRecord;

namespace {

const char* const LOGGER_NAME = "io.calibration.CalibrationReaderSqliteImpl";
const char* const MISSING_TOF_DIGITIZER = "Missing digitizer constants, unable to load tof m/z transformators";
const char* const MISSING_HPC_DIGITIZER = "Missing digitizer constants, unable to load tof hpc m/z transformators";

// The failures of the construction that the log must show: logged, then thrown.
[[noreturn]] void logAndFail(const logging::Logger& logger, Level::type level, const std::string& text) {
    LogRecord(logger, level) << text;
    MIVO_THROW(std::runtime_error(text));
}

[[noreturn]] void noTrafo(int64_t id) {
    MIVO_THROW(std::runtime_error("No m/z trafo for id [" + std::to_string(id) + "] available"));
}

// ModelType in full 64 bits, so that no stored value wraps into a valid type.
MzCalibrationModelType modelTypeOf(const CalibrationRow& row) {
    const int64_t value = row.columnInt64Or(1, 0);
    try {
        if (value < INT_MIN || value > INT_MAX)
            throw std::invalid_argument("Unknown m / z calibration model " + std::to_string(value));
        return toMzCalibrationModelType(static_cast<int>(value));
    } catch (const std::exception& e) {
        MIVO_THROW(CorruptDataError(e.what()));
    }
}

// Runs a clean-up step when the scope ends (a statement reset, so that no read stays
// open on the file); its failure must not replace the error that may be leaving.
template <class F>
class AtScopeEnd {
public:
    explicit AtScopeEnd(F f) : f_(std::move(f)) {}
    ~AtScopeEnd() {
        try {
            f_();
        } catch (...) {
        }
    }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    F f_;
};

template <class F>
AtScopeEnd<F> atScopeEnd(F f) {
    return AtScopeEnd<F>(std::move(f));
}

// Temperature information of mode 3 with these temperatures and correction factors.
mc::TemperatureCompensationInfo temperatureInfo(const std::vector<double>& temperatures,
                                                const std::vector<double>& correctionFactors) {
    mc::TemperatureCompensationInfo info;
    info.temperatures = temperatures;
    info.correctionFactors = correctionFactors;
    info.mode = mc::ICalibrationConstantsFunctionalTemperatureCompensation::COMPENSATED_SEVERAL_SENSORS;
    return info;
}

mc::ICalibrationConstantsFunctionalTemperatureCompensationPtr compensatedConstantsOf(
    const mc::ICalibrationTransformator& trafo) {
    return mc::interfacePointerCast<mc::ICalibrationConstantsFunctionalTemperatureCompensation>(
        trafo.GetFunctionalConstants());
}

cppsqlite::ParameterBinder bindId(int id) {
    return [id](CppSQLite3Statement& statement) { statement.bindInt64(1, id); };
}

} // namespace

CalibrationReaderSqliteImpl::CalibrationReaderSqliteImpl(const fs::path& analysisDir,
                                                         const CalibrationStateSelector& selector)
    : logger_(logging::Logger::getLogger(LOGGER_NAME)), database_(std::make_shared<CppSQLite3DB>()) {
    boost::system::error_code ec;
    const fs::file_status dirStatus = fs::status(analysisDir, ec);
    if (ec || !fs::exists(dirStatus))
        logAndFail(logger_, Level::ERROR, "Specified analysis directory does not exist");
    if (!fs::is_directory(dirStatus))
        logAndFail(logger_, Level::ERROR, "Specified path is not a directory");

    const fs::path file = getCalibrationFilePath(analysisDir);
    const fs::file_status fileStatus = fs::status(file, ec);
    if (ec || !fs::exists(fileStatus))
        logAndFail(logger_, Level::INFO, file.string() + " doesn't exist");

    // The file comes from outside: what SQLite would run or walk for it is judged first.
    checkCalibrationDatabase(file);
    CppSQLite3DB& db = *database_;
    // The reader only reads: the file is neither created nor changed, and no journal is made.
    db.openFileReadOnly(file.string());

    const std::string schemaType = simpleCheckedQuery<std::string>(
        db, "SELECT Value FROM GlobalMetadata WHERE Key=?", std::vector<std::string>{"SchemaType"});
    if (schemaType != "CALIBRATION_SQLITE")
        logAndFail(logger_, Level::ERROR, "Schema type '" + schemaType + "' not supported");

    try {
        stateKey_ = selector.getUUID(db);
    } catch (const std::exception& e) {
        logAndFail(logger_, Level::INFO, std::string("No matching calibration state found, reason ") + e.what());
    }
    if (!simpleCheckedQuery<bool>(db, "SELECT COUNT(*) FROM CalibrationState WHERE Key=?",
                                  std::vector<std::string>{stateKey_}))
        logAndFail(logger_, Level::INFO, "Requested calibration state " + stateKey_ + " does not exist");

    db.executeUpdate("PRAGMA busy_timeout=15000");

    schemaVersionMajor_ = getGlobalMetadataValue(db, "SchemaVersionMajor");
    schemaVersionMinor_ = getGlobalMetadataValue(db, "SchemaVersionMinor");
    if (schemaVersionMajor_ > 1)
        MIVO_THROW(std::runtime_error((boost::format("calibration schema version %d.%d not supported.") %
                                       schemaVersionMajor_ % schemaVersionMinor_)
                                          .str()));

    stateId_ = simpleCheckedQuery<int>(db, "SELECT Id FROM CalibrationState WHERE Key=?",
                                       std::vector<std::string>{stateKey_});

    refMzCalibrationReader_.reset(
        new CalibrationTableReader(db, "RefMzCalibration", 4, "c.T1, c.T2, c.dC1, c.dC2, ", stateId_));
    frameMzCalibrationReader_.reset(new CalibrationTableReader(db, "FrameMzCalibration", 0, "", stateId_));
    timsCalibrationReader_.reset(new CalibrationTableReader(db, "TimsCalibration", 0, "", stateId_));

    hasFrameCalibrators_ =
        simpleCheckedQuery<bool>(db, "SELECT HasFrameCalibrators FROM CalibrationState WHERE Id=?", bindId(stateId_));

    {
        CppSQLite3Statement digitizer = db.prepareStatement(
            "SELECT DigitizerTimebase, DigitizerDelay FROM DigitizerConstants WHERE CalibrationState=?");
        digitizer.bindInt64(1, stateId_);
        CppSQLite3Query row = digitizer.executeQuery();
        if (!row.isAtEnd())
            digitizerConstants_ = DigitizerConstants{row.columnDoubleOr(0, 0.0), row.columnDoubleOr(1, 0.0)};
        else
            LogRecord(logger_, Level::INFO) << "No digitizer constants in calibration state " << stateKey_;
    }

    // Prepared here, so that a mapping table the reader cannot query refuses the file now.
    // FrameMzCalibrationId is named first, as the lookup of one frame named it.
    frameMappingStatement_ = db.prepareStatement("SELECT FrameMzCalibrationId, " + integerKeyExpression("FrameId") +
                                                 " FROM FrameMzCalibrationMapping WHERE CalibrationState=?1");
    frameMappingStatement_.bindInt64(1, stateId_);
}

CalibrationReaderSqliteImpl::~CalibrationReaderSqliteImpl() {
    try {
        frameMappingStatement_.finalizeStatement();
    } catch (...) {
    }
}

fs::path CalibrationReaderSqliteImpl::getCalibrationFilePath(const fs::path& analysisDir) {
    return analysisDir / "calibration.sqlite";
}

int CalibrationReaderSqliteImpl::getGlobalMetadataValue(CppSQLite3DB& db, const std::string& key) {
    return simpleCheckedQuery<int>(db, "SELECT Value FROM GlobalMetadata WHERE Key=?", std::vector<std::string>{key});
}

const CalibrationReaderSqliteImpl::DigitizerConstants&
CalibrationReaderSqliteImpl::digitizerConstants(const char* missing) const {
    if (!digitizerConstants_)
        MIVO_THROW(std::runtime_error(missing));
    return *digitizerConstants_;
}

const IntegerKeyIndex& CalibrationReaderSqliteImpl::frameMapping() const {
    if (!frameMapping_) {
        const auto reset = atScopeEnd([this] { frameMappingStatement_.resetStatement(); });
        std::unique_ptr<IntegerKeyIndex> mapping(new IntegerKeyIndex);
        // Frames that no integer matches stay out: no lookup could find them.
        for (CppSQLite3Query row = frameMappingStatement_.executeQuery(); !row.isAtEnd(); row.nextRow())
            if (!row.isColumnNull(1))
                mapping->add(row.columnInt64Or(1, 0), row.columnInt64Or(0, 0));
        mapping->seal();
        frameMapping_ = std::move(mapping);
    }
    return *frameMapping_;
}

const CalibrationRows& CalibrationReaderSqliteImpl::frameCalibrations() const {
    if (!frameCalibrations_)
        frameCalibrations_ = frameMzCalibrationReader_->readRows();
    return *frameCalibrations_;
}

ICalibrationTransformatorPtr CalibrationReaderSqliteImpl::loadFrameMzTrafo(int64_t frameId) const {
    // The mapping first: an unmapped frame fails the same way whatever the calibration table holds.
    const int64_t* calibrationId = frameMapping().find(frameId);
    if (!calibrationId)
        noTrafo(frameId);
    const boost::optional<CalibrationRow> row = frameCalibrations().find(*calibrationId);
    if (!row)
        noTrafo(frameId);
    switch (modelTypeOf(*row)) {
    case MzCalibrationModelType::Tof: {
        const DigitizerConstants& d = digitizerConstants(MISSING_TOF_DIGITIZER);
        return makeTofTrafoFromRow(*row, 2, d.delay, d.timebase);
    }
    case MzCalibrationModelType::TofHpc: {
        const DigitizerConstants& d = digitizerConstants(MISSING_HPC_DIGITIZER);
        return makeTofHpcTrafoFromRow(*row, 2, d.delay, d.timebase);
    }
    case MzCalibrationModelType::Vindrel:
        return makeVindrelTrafoFromRow(*row, 2);
    case MzCalibrationModelType::Ftms04:
        return makeFtms04TrafoFromRow(*row, 2);
    case MzCalibrationModelType::Ftms1356:
        return makeFtms1356TrafoFromRow(*row, 2);
    }
    MIVO_THROW(std::logic_error("unhandled m/z calibration model type"));
}

boost::optional<CalibrationReaderSqliteImpl::RefMzTrafo> CalibrationReaderSqliteImpl::loadRefMzTrafo(bool negative) const {
    int64_t refId = 0;
    {
        CppSQLite3Statement statement =
            database_->prepareStatement(std::string("SELECT ") +
                                        (negative ? "NegativeReferenceCalibratorId" : "PositiveReferenceCalibratorId") +
                                        " FROM CalibrationState WHERE Id=?");
        statement.bindInt64(1, stateId_);
        CppSQLite3Query q = statement.executeQuery();
        if (q.isAtEnd() || q.isColumnNull(0))
            return boost::none;
        refId = q.columnInt64Or(0, 0);
    }

    // One row, once per polarity: fetched by its id and held like the frame rows.
    const CalibrationTableReader& reader = *refMzCalibrationReader_;
    CalibrationRows held(reader.rowColumnCount());
    {
        const auto release = atScopeEnd([&reader] { reader.releaseRow(); });
        CppSQLite3Query fetched;
        if (!reader.readRow(refId, fetched))
            noTrafo(refId);
        held.append(fetched);
    }
    const CalibrationRow row = held.at(0);
    const MzCalibrationModelType type = modelTypeOf(row);
    details::MzCalibTemperatureInfo info;
    ICalibrationTransformatorPtr trafo;
    switch (type) {
    case MzCalibrationModelType::Tof:
    case MzCalibrationModelType::TofHpc: {
        const DigitizerConstants& d = digitizerConstants(MISSING_TOF_DIGITIZER);
        trafo = type == MzCalibrationModelType::Tof ? makeTofTrafoFromRow(row, 6, d.delay, d.timebase)
                                                    : makeTofHpcTrafoFromRow(row, 6, d.delay, d.timebase);
        info.T1 = row.columnDoubleOr(2, 0.0);
        info.T2 = row.columnDoubleOr(3, 0.0);
        info.dC1 = row.columnDoubleOr(4, 0.0);
        info.dC2 = row.columnDoubleOr(5, 0.0);
        trafo = mc::addTemperatureCompensationInfo(trafo, temperatureInfo({info.T1, info.T2}, {info.dC1, info.dC2}));
        break;
    }
    case MzCalibrationModelType::Vindrel:
        trafo = makeVindrelTrafoFromRow(row, 6);
        break;
    case MzCalibrationModelType::Ftms04:
        MIVO_THROW(std::runtime_error("FTMS04 as reference trafo is not supported."));
    case MzCalibrationModelType::Ftms1356:
        MIVO_THROW(std::runtime_error("FTMS1356 as reference trafo is not supported."));
    }
    // Acquisition mode 2, polarity 1 for negative, scan mode 0, MSMS level 0.
    trafo->SetMeasurementModeInfo(
        boost::make_shared<mc::Transformation::MeasurementModeInfo>(2, negative ? 1 : 0, 0, 0));
    return RefMzTrafo(trafo, info);
}

const CalibrationReaderSqliteImpl::RefMzTrafo& CalibrationReaderSqliteImpl::getRefMzTrafo(bool negative) const {
    const int i = negative ? 1 : 0;
    // A failed load leaves the flag unset, so the next call loads again.
    std::call_once(refTrafoOnce_[i], [&] {
        boost::optional<RefMzTrafo> loaded = loadRefMzTrafo(negative);
        refConstantsCache_[i] = loaded ? compensatedConstantsOf(*std::get<0>(*loaded))
                                       : mc::ICalibrationConstantsFunctionalTemperatureCompensationPtr();
        if (loaded) {
            const details::MzCalibTemperatureInfo& info = std::get<1>(*loaded);
            refTemperaturesCache_[i] = {info.T1, info.T2};
            refFactorsCache_[i] = {info.dC1, info.dC2};
        }
        refTrafoCache_[i] = std::move(loaded);
    });
    if (!refTrafoCache_[i])
        MIVO_THROW(std::runtime_error((boost::format("no reference calibration available for %s polarity") %
                                       (negative ? "negative" : "positive"))
                                          .str()));
    return *refTrafoCache_[i];
}

ICalibrationTransformatorPtr CalibrationReaderSqliteImpl::getMzTrafo(int64_t frameId) const {
    if (!hasFrameCalibrators_)
        MIVO_THROW(std::runtime_error("No frame m/z trafos available"));
    return loadFrameMzTrafo(frameId);
}

ICalibrationTransformatorPtr CalibrationReaderSqliteImpl::getTemperatureCompensatedMzTrafo(
    int64_t frameId, bool negative, double t1, double t2, bool compensateFrameTrafo) const {
    if (hasFrameCalibrators_) {
        ICalibrationTransformatorPtr trafo = getMzTrafo(frameId);
        if (compensateFrameTrafo)
            trafo = mc::addTemperatureCompensationInfo(trafo, temperatureInfo({t1, t2}, {}));
        return trafo;
    }

    const RefMzTrafo& reference = getRefMzTrafo(negative);
    const details::MzCalibTemperatureInfo& info = std::get<1>(reference);
    // The cached reference stays as loaded: every caller gets its own copy.
    const ICalibrationTransformatorPtr trafo = mc::CloneTransformator(std::get<0>(reference));
    // Ion-trap references carry no temperature-compensated constants; they pass unchanged.
    const mc::ICalibrationConstantsFunctionalTemperatureCompensationPtr constants =
        compensatedConstantsOf(*trafo);
    if (info.dC1 == 0.0 && info.dC2 == 0.0) {
        LogRecord(logger_, Level::DEBUG) << "Not performing temperature compensation, as coefficients are 0.0";
        if (constants) {
            constants->SetTemperatures({t1, t2});
            constants->SetCompensationMode(
                mc::ICalibrationConstantsFunctionalTemperatureCompensation::COMPENSATED_SEVERAL_SENSORS);
            trafo->AdoptFunctionalConstants(constants);
        }
        return trafo;
    }
    if (!constants)
        return trafo;
    // The copy compensated against the reference under the spectrum's temperatures, on the
    // copy itself: the adaptation only reads the reference's coefficients, which the copy
    // shares, and a second copy would only carry the same constants.
    const int i = negative ? 1 : 0;
    mc::compensateCopy(*trafo, constants, {t1, t2}, refConstantsCache_[i], refTemperaturesCache_[i],
                       refFactorsCache_[i]);
    return trafo;
}

}}} // namespace mivo::io::calibration
