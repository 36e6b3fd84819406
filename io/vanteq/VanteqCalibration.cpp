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

#include <fstream>
#include <stdexcept>
#include <string>

namespace mivo { namespace io {

using logging::Level;
using logging::LogRecord;

namespace {

boost::mutex blobReaderMutex;

// The reader of "Calibrator.ami" is not wired into the analysis yet: a readable file is
// refused, so that an analysis never silently loses its re-calibration.
void refuseUnwiredCalibratorAmi(const boost::filesystem::path& path) {
    boost::system::error_code ec;
    if (!boost::filesystem::is_regular_file(path, ec) || !std::ifstream(path.string(), std::ios::binary))
        return;
    MIVO_THROW(std::runtime_error("Calibration source \"Calibrator.ami\" is not supported yet: " + path.string() +
                                  " cannot be read; open the analysis with the raw calibration to use the "
                                  "calibration of the raw files."));
}
TransformatorBlobReader& blobReaderForTests() {
    static TransformatorBlobReader reader;
    return reader;
}

// The first two temperatures measured with the spectrum, 0.0 for each one missing;
// none when the constants are not temperature-compensated or compensate nothing.
void spectrumTemperatures(const TransformatorPtr& trafo, double& t1, double& t2) {
    const std::vector<double> temperatures = mivo::calibration::getTemperatureCompensationInfo(*trafo).temperatures;
    t1 = temperatures.size() > 0 ? temperatures[0] : 0.0;
    t2 = temperatures.size() > 1 ? temperatures[1] : 0.0;
}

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

void VanteqImpl::initCalibrationReader() {
    const boost::filesystem::path analysisDir = zorPath.parent_path();
    if (calibrationPrefs.selector) {
        calibration::CalibrationStateSelector& selector = *calibrationPrefs.selector;
        if (selector.needsAnalysisInfo()) {
            const int64_t frameCount = cppsqlite::simpleCheckedQuery<int64_t>(*cache, "SELECT MAX(Id) FROM Spectra");
            CppSQLite3Query keys = cache->executeQuery("SELECT Polarity FROM AcquisitionKeys");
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
        // The reader is built, but its transformators are not wired into the m/z reads yet:
        // an analysis with a calibration database is refused rather than calibrated from
        // the raw files behind the caller's back.
        const boost::filesystem::path databasePath = analysisDir / "calibration.sqlite";
        boost::system::error_code ec;
        if (boost::filesystem::exists(databasePath, ec))
            MIVO_THROW(std::runtime_error("Calibration source \"calibration.sqlite\" is not supported yet: " +
                                          databasePath.string() +
                                          " cannot be read; open the analysis with the raw calibration to use the "
                                          "calibration of the raw files."));
        sqliteReader = calibration::CalibrationReaderSqlite::create(analysisDir, selector);
        if (!sqliteReader)
            LogRecord(logger, Level::INFO) << "no state found in CalibrationReaderSqlite";
    }
    if (!sqliteReader && calibrationPrefs.useCalibratorAmi) {
        const boost::filesystem::path amiPath = analysisDir / "Calibrator.ami";
        boost::system::error_code ec;
        if (boost::filesystem::exists(amiPath, ec)) {
            refuseUnwiredCalibratorAmi(amiPath);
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
    CppSQLite3Query row =
        cache->executeQuery("SELECT Blob FROM Transformators WHERE ID = " + std::to_string(transformatorId));
    if (row.isAtEnd())
        MIVO_THROW(std::invalid_argument("Couldn't get transformator blob."));
    std::vector<unsigned char> blob;
    if (!row.isColumnNull(0)) {
        int length = 0;
        const unsigned char* bytes = row.columnBlob(0, length);
        if (bytes && length > 0)
            blob.assign(bytes, bytes + length);
    }
    row.finalizeQuery();
    return blobReader(blob);
}

TransformatorPtr VanteqImpl::getTransformatorForSpectrumWhere(const std::string& column, uint64_t value) {
    const std::string where = column + " = " + std::to_string(value);
    const std::string failed = "getTransformatorForSpectrum( " + where + " ) failed";
    CppSQLite3Query row = cache->executeQuery(
        "SELECT s.Id, ak.Polarity, TransformatorId, LineMzId, ProfileMzId, LineIndexId FROM Spectra s JOIN "
        "AcquisitionKeys ak ON ak.Id=s.AcquisitionKey WHERE " +
        where);
    if (row.isAtEnd())
        MIVO_THROW(std::runtime_error(failed));
    // A row without ids would name no spectrum or no calibration: refused, never guessed.
    if (row.isColumnNull(0))
        MIVO_THROW(std::runtime_error(failed + ": the spectrum's Id is NULL"));
    if (row.isColumnNull(2))
        MIVO_THROW(std::runtime_error(failed + ": the spectrum has no calibration (TransformatorId is NULL)"));
    const int64_t spectrumId = boost::lexical_cast<int64_t>(row.columnText(0));
    const int64_t transformatorId = boost::lexical_cast<int64_t>(row.columnText(2));
    const bool negative = row.columnIntOr(1, 0) == 1;
    row.finalizeQuery();

    TransformatorPtr trafo;
    if (amiReader) {
        trafo = getRawTransformator(static_cast<uint64_t>(transformatorId));
        amiReader->getCalibrator(zeroBasedSpectrumIndex(spectrumId),
                                 negative ? CalibratorAmiReader::Negative : CalibratorAmiReader::Positive, trafo);
    } else if (sqliteReader) {
        if (sqliteReader->hasFrameCalibrators()) {
            trafo = sqliteReader->getMzTrafo(spectrumId);
        } else {
            const TransformatorPtr raw = getRawTransformator(static_cast<uint64_t>(transformatorId));
            double t1 = 0.0, t2 = 0.0;
            if (raw)
                spectrumTemperatures(raw, t1, t2);
            trafo = sqliteReader->getTemperatureCompensatedMzTrafo(spectrumId, negative, t1, t2, false);
        }
    } else {
        trafo = getRawTransformator(static_cast<uint64_t>(transformatorId));
    }
    if (!trafo)
        MIVO_THROW(std::runtime_error(failed + ": calibration " + std::to_string(transformatorId) +
                                      " of spectrum " + std::to_string(spectrumId) +
                                      " yields no transformator (its model is not supported)"));
    return trafo;
}

}} // namespace mivo::io
