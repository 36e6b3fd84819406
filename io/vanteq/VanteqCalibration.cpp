// The calibration side of an opened analysis: which calibration source replaces the
// spectra's own calibration blobs, chosen once at opening, and the transformator of
// one spectrum, found through its row of the cache and kept for the next reads.
#include "io/vanteq/VanteqImpl.h"

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/temperature_compensation.h"
#include "diagnostics/ThrowHelpers.h"
#include "io/calibration-access/CalibrationReaderSqlite.h"
#include "io/calibrator-ami-reader/CalibratorAmiReader.h"
#include "io/vanteq/CacheGenerator.h"
#include "logger/LogRecord.h"
#include "sqlite/CppSQLite3.h"
#include "sqlite/cppsqlite_tools.h"

#include <boost/filesystem/operations.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/thread/mutex.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace io {

using logging::Level;
using logging::LogRecord;

namespace {

boost::mutex blobReaderMutex;

TransformatorBlobReader& blobReaderForTests() {
    static TransformatorBlobReader reader;
    return reader;
}

// Resets a prepared statement when its cursor goes out of scope, also on an error, so
// that the next read starts it afresh.
class StatementReset {
public:
    explicit StatementReset(CppSQLite3Statement& statement) : statement_(statement) { statement_.resetStatement(); }
    ~StatementReset() {
        try {
            statement_.resetStatement();
        } catch (...) {
        }
    }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    CppSQLite3Statement& statement_;
};

} // namespace

TransformatorBlobReader setTransformatorBlobReaderForTests(TransformatorBlobReader reader) {
    boost::mutex::scoped_lock lock(blobReaderMutex);
    TransformatorBlobReader previous = blobReaderForTests();
    blobReaderForTests() = std::move(reader);
    return previous ? previous : TransformatorBlobReader(&vanteq::deserializeTransformatorBlob);
}

TransformatorBlobReader currentTransformatorBlobReader() {
    boost::mutex::scoped_lock lock(blobReaderMutex);
    if (blobReaderForTests())
        return blobReaderForTests();
    return TransformatorBlobReader(&vanteq::deserializeTransformatorBlob);
}

uint64_t zeroBasedSpectrumIndex(int64_t spectrumId) { return static_cast<uint64_t>(spectrumId) - 1; }

void setAnalysisInfoFromCache(CppSQLite3DB& cache, calibration::CalibrationStateSelector& selector) {
    const int64_t frameCount = cppsqlite::simpleCheckedQuery<int64_t>(cache, "SELECT MAX(Id) FROM Spectra");
    CppSQLite3Query keys = cache.executeQuery("SELECT Polarity FROM AcquisitionKeys");
    if (keys.isAtEnd())
        MIVO_THROW(std::runtime_error("Missing polarity information!"));
    bool hasPositive = false, hasNegative = false;
    for (; !keys.isAtEnd(); keys.nextRow()) {
        if (keys.columnIntOr(0, 0) == 1)
            hasNegative = true;
        else
            hasPositive = true;
    }
    selector.setAnalysisInfo(frameCount, hasPositive, hasNegative, false);
}

void VanteqImpl::initCalibrationReader() {
    const boost::filesystem::path analysisDir = zorPath.parent_path();
    if (calibrationPrefs.selector) {
        calibration::CalibrationStateSelector& selector = *calibrationPrefs.selector;
        if (selector.needsAnalysisInfo())
            setAnalysisInfoFromCache(*cache, selector);
        sqliteReader = calibration::CalibrationReaderSqlite::create(analysisDir, selector);
        if (!sqliteReader)
            LogRecord(logger, Level::INFO) << "no state found in CalibrationReaderSqlite";
    }
    if (!sqliteReader && calibrationPrefs.useCalibratorAmi) {
        const boost::filesystem::path amiPath = analysisDir / "Calibrator.ami";
        boost::system::error_code ec;
        if (boost::filesystem::exists(amiPath, ec)) {
            std::unique_ptr<CalibratorAmiReader> ami(new CalibratorAmiReader());
            if (!ami->open(amiPath))
                MIVO_THROW(std::runtime_error("Couldn't open AMI file " + amiPath.string()));
            amiReader = std::move(ami);
        }
        if (!amiReader)
            LogRecord(logger, Level::INFO) << "no state found in Calibrator.ami";
    }
    if ((calibrationPrefs.selector || calibrationPrefs.useCalibratorAmi) && !sqliteReader && !amiReader)
        LogRecord(logger, Level::INFO) << "no re-calibration found; using calibration state from ZOR";
}

TransformatorPtr VanteqImpl::getRawTransformator(uint64_t transformatorId) {
    if (!blobQuery)
        blobQuery.reset(new CppSQLite3Statement(cache->prepareStatement("SELECT Blob FROM Transformators WHERE ID = ?")));
    std::vector<unsigned char> blob;
    {
        const StatementReset reset(*blobQuery);
        blobQuery->bindInt64(1, static_cast<int64_t>(transformatorId));
        CppSQLite3Query row = blobQuery->executeQuery();
        if (row.isAtEnd())
            MIVO_THROW(std::invalid_argument("Couldn't get transformator blob."));
        if (!row.isColumnNull(0)) {
            int length = 0;
            const unsigned char* bytes = row.columnBlob(0, length);
            if (bytes && length > 0)
                blob.assign(bytes, bytes + length);
        }
    }
    return blobReader(blob);
}

namespace {

std::string failedLookUp(const std::string& column, uint64_t value) {
    return "getTransformatorForSpectrum( " + column + " = " + std::to_string(value) + " ) failed";
}

} // namespace

VanteqImpl::SpectrumRow VanteqImpl::lookUpSpectrum(const std::string& column, uint64_t value) {
    // Every m/z read comes here: the lookup of each column is compiled once, and a row it
    // found is asked for no more.
    ColumnLookup& lookup = spectrumLookups[column];
    if (const SpectrumRow* known = lookup.rows.find(value))
        return *known;
    if (!lookup.statement)
        lookup.statement.reset(new CppSQLite3Statement(cache->prepareStatement(
            "SELECT s.Id, ak.Polarity, TransformatorId, LineMzId, ProfileMzId, LineIndexId FROM Spectra s JOIN "
            "AcquisitionKeys ak ON ak.Id=s.AcquisitionKey WHERE " +
            column + " = ?")));
    SpectrumRow found{0, 0, false};
    {
        const StatementReset reset(*lookup.statement);
        lookup.statement->bindInt64(1, static_cast<int64_t>(value));
        CppSQLite3Query row = lookup.statement->executeQuery();
        if (row.isAtEnd())
            MIVO_THROW(std::runtime_error(failedLookUp(column, value)));
        // A row without ids would name no spectrum or no calibration: refused, never guessed.
        if (row.isColumnNull(0))
            MIVO_THROW(std::runtime_error(failedLookUp(column, value) + ": the spectrum's Id is NULL"));
        if (row.isColumnNull(2))
            MIVO_THROW(std::runtime_error(failedLookUp(column, value) +
                                          ": the spectrum has no calibration (TransformatorId is NULL)"));
        found.spectrumId = boost::lexical_cast<int64_t>(row.columnText(0));
        found.transformatorId = boost::lexical_cast<int64_t>(row.columnText(2));
        found.negative = row.columnIntOr(1, 0) == 1;
    }
    return lookup.rows.insert(value, found);
}

TransformatorPtr VanteqImpl::rawTransformatorOf(const SpectrumRow& row, const std::string& column, uint64_t value) {
    if (const TransformatorPtr* known = rawTransformators.find(row.transformatorId))
        return *known;
    const TransformatorPtr trafo = getRawTransformator(static_cast<uint64_t>(row.transformatorId));
    // Not kept: the next read deserializes again and fails with the same text.
    if (!trafo)
        MIVO_THROW(std::runtime_error(failedLookUp(column, value) + ": calibration " +
                                      std::to_string(row.transformatorId) + " of spectrum " +
                                      std::to_string(row.spectrumId) +
                                      " yields no transformator (its model is not supported)"));
    return rawTransformators.insert(row.transformatorId, trafo);
}

// The sources' answers depend on the spectrum id, its polarity and its own calibration
// only, all of which are in the row: a row's answer is kept once the source gave it.
TransformatorPtr VanteqImpl::recalibrated(const SpectrumRow& row, const std::string& column, uint64_t value) {
    if (const TransformatorPtr* known = recalibratedTransformators.find(row))
        return *known;
    TransformatorPtr trafo;
    if (amiReader) {
        // The reader replaces the pointer it is handed (adaptations make new objects), so
        // the kept raw transformator stays as deserialized.
        trafo = rawTransformatorOf(row, column, value);
        amiReader->getCalibrator(zeroBasedSpectrumIndex(row.spectrumId),
                                 row.negative ? CalibratorAmiReader::Negative : CalibratorAmiReader::Positive, trafo);
        if (!trafo)
            MIVO_THROW(std::runtime_error(failedLookUp(column, value) + ": \"Calibrator.ami\" leaves spectrum " +
                                          std::to_string(row.spectrumId) + " without a transformator"));
    } else if (sqliteReader->hasFrameCalibrators()) {
        trafo = sqliteReader->getMzTrafo(row.spectrumId);
        if (!trafo)
            MIVO_THROW(std::runtime_error(failedLookUp(column, value) +
                                          ": the calibration state has no transformator for frame " +
                                          std::to_string(row.spectrumId)));
    } else {
        const std::vector<double> temperatures =
            mivo::calibration::getTemperatureCompensationInfo(*rawTransformatorOf(row, column, value)).temperatures;
        trafo = sqliteReader->getTemperatureCompensatedMzTrafo(row.spectrumId, row.negative,
                                                               temperatures.size() > 0 ? temperatures[0] : 0.0,
                                                               temperatures.size() > 1 ? temperatures[1] : 0.0, false);
        if (!trafo)
            MIVO_THROW(std::runtime_error(failedLookUp(column, value) +
                                          ": the calibration state has no transformator for spectrum " +
                                          std::to_string(row.spectrumId)));
    }
    return recalibratedTransformators.insert(row, trafo);
}

TransformatorPtr VanteqImpl::getTransformatorForSpectrumWhere(const std::string& column, uint64_t value) {
    const SpectrumRow row = lookUpSpectrum(column, value);
    if (amiReader || sqliteReader)
        return recalibrated(row, column, value);
    // The spectrum's own calibration.
    return rawTransformatorOf(row, column, value);
}

}} // namespace mivo::io
