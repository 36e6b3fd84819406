// The calibration side of an opened analysis: which calibration source replaces the
// spectra's own calibration blobs, chosen once at opening, and the transformator of
// one spectrum, found through its row of the cache for every m/z read.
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
// that no read transaction stays open on the cache between reads.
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

TransformatorPtr VanteqImpl::getTransformatorForSpectrumWhere(const std::string& column, uint64_t value) {
    const std::string failed = "getTransformatorForSpectrum( " + column + " = " + std::to_string(value) + " ) failed";
    // Every m/z read comes here: the lookup of each column is compiled once.
    std::unique_ptr<CppSQLite3Statement>& lookup = spectrumLookups[column];
    if (!lookup)
        lookup.reset(new CppSQLite3Statement(cache->prepareStatement(
            "SELECT s.Id, ak.Polarity, TransformatorId, LineMzId, ProfileMzId, LineIndexId FROM Spectra s JOIN "
            "AcquisitionKeys ak ON ak.Id=s.AcquisitionKey WHERE " +
            column + " = ?")));
    int64_t spectrumId = 0, transformatorId = 0;
    bool negative = false;
    {
        const StatementReset reset(*lookup);
        lookup->bindInt64(1, static_cast<int64_t>(value));
        CppSQLite3Query row = lookup->executeQuery();
        if (row.isAtEnd())
            MIVO_THROW(std::runtime_error(failed));
        // A row without ids would name no spectrum or no calibration: refused, never guessed.
        if (row.isColumnNull(0))
            MIVO_THROW(std::runtime_error(failed + ": the spectrum's Id is NULL"));
        if (row.isColumnNull(2))
            MIVO_THROW(std::runtime_error(failed + ": the spectrum has no calibration (TransformatorId is NULL)"));
        spectrumId = boost::lexical_cast<int64_t>(row.columnText(0));
        transformatorId = boost::lexical_cast<int64_t>(row.columnText(2));
        negative = row.columnIntOr(1, 0) == 1;
    }

    // The spectrum's own calibration, which every source but the frame calibrations starts from.
    const auto raw = [&] {
        const TransformatorPtr trafo = getRawTransformator(static_cast<uint64_t>(transformatorId));
        if (!trafo)
            MIVO_THROW(std::runtime_error(failed + ": calibration " + std::to_string(transformatorId) +
                                          " of spectrum " + std::to_string(spectrumId) +
                                          " yields no transformator (its model is not supported)"));
        return trafo;
    };
    TransformatorPtr trafo;
    if (amiReader) {
        trafo = raw();
        amiReader->getCalibrator(zeroBasedSpectrumIndex(spectrumId),
                                 negative ? CalibratorAmiReader::Negative : CalibratorAmiReader::Positive, trafo);
        if (!trafo)
            MIVO_THROW(std::runtime_error(failed + ": \"Calibrator.ami\" leaves spectrum " +
                                          std::to_string(spectrumId) + " without a transformator"));
    } else if (sqliteReader && sqliteReader->hasFrameCalibrators()) {
        trafo = sqliteReader->getMzTrafo(spectrumId);
        if (!trafo)
            MIVO_THROW(std::runtime_error(failed + ": the calibration state has no transformator for frame " +
                                          std::to_string(spectrumId)));
    } else if (sqliteReader) {
        const std::vector<double> temperatures =
            mivo::calibration::getTemperatureCompensationInfo(*raw()).temperatures;
        trafo = sqliteReader->getTemperatureCompensatedMzTrafo(spectrumId, negative,
                                                               temperatures.size() > 0 ? temperatures[0] : 0.0,
                                                               temperatures.size() > 1 ? temperatures[1] : 0.0, false);
        if (!trafo)
            MIVO_THROW(std::runtime_error(failed + ": the calibration state has no transformator for spectrum " +
                                          std::to_string(spectrumId)));
    } else {
        trafo = raw();
    }
    return trafo;
}

}} // namespace mivo::io
