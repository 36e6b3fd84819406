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

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace mivo { namespace io {

using logging::Level;
using logging::LogRecord;

namespace {

// Guards both test seams, the row bounds as well as the blob reader.
boost::mutex blobReaderMutex;

// Starts as an empty function, which stands for the default reader. Callers hold blobReaderMutex
// while they use the reference.
TransformatorBlobReader& blobReaderForTests() {
    static TransformatorBlobReader reader;
    return reader;
}

// Starts with the regular bounds of VanteqImpl. As with the blob reader, the reference is used
// only under blobReaderMutex.
SpectrumRowBounds& rowBoundsSeam() {
    static SpectrumRowBounds bounds{VanteqImpl::keptSpectrumRows, VanteqImpl::rowWindow};
    return bounds;
}

// Resets a prepared statement when its cursor goes out of scope, also on an error, so
// that the next read starts it afresh.
class StatementReset {
public:
    // Resets at the start too, because SQLite refuses to bind parameters to a statement that was
    // stepped and not reset since.
    explicit StatementReset(CppSQLite3Statement& statement) : statement_(statement) { statement_.resetStatement(); }
    ~StatementReset() {
        // The destructor may run while another exception unwinds the stack; an error escaping from
        // it would end the process.
        try {
            statement_.resetStatement();
        } catch (...) {
        }
    }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    // Not owned: the statement has to outlive this object. Users declare the reset before the
    // query object, so the cursor goes away first and the reset follows.
    CppSQLite3Statement& statement_;
};

} // namespace

// An empty reader brings back the default. The returned reader can be called in either case, as
// the default is put in for an empty one.
TransformatorBlobReader setTransformatorBlobReaderForTests(TransformatorBlobReader reader) {
    boost::mutex::scoped_lock lock(blobReaderMutex);
    TransformatorBlobReader previous = blobReaderForTests();
    blobReaderForTests() = std::move(reader);
    return previous ? previous : TransformatorBlobReader(&vanteq::deserializeTransformatorBlob);
}

// Returns a copy made under the lock, so the reader can be called later without holding the mutex.
TransformatorBlobReader currentTransformatorBlobReader() {
    boost::mutex::scoped_lock lock(blobReaderMutex);
    if (blobReaderForTests())
        return blobReaderForTests();
    return TransformatorBlobReader(&vanteq::deserializeTransformatorBlob);
}

SpectrumRowBounds setSpectrumRowBoundsForTests(SpectrumRowBounds bounds) {
    boost::mutex::scoped_lock lock(blobReaderMutex);
    // Bounds are raised to their minimum before they are stored: {0, 1} becomes {1, 2}. The
    // returned previous bounds can therefore be set again unchanged.
    const SpectrumRowBounds previous = rowBoundsSeam();
    // A window of one row could not tell a key that goes on beyond it from one that does not.
    rowBoundsSeam() = SpectrumRowBounds{std::max<std::size_t>(bounds.kept, 1), std::max<std::size_t>(bounds.window, 2)};
    return previous;
}

SpectrumRowBounds currentSpectrumRowBounds() {
    boost::mutex::scoped_lock lock(blobReaderMutex);
    return rowBoundsSeam();
}

// Spectrum ids count from 1, so id 1 gives 0 and id 57 gives 56. The subtraction is unsigned: id 0
// would wrap to the largest 64-bit value.
uint64_t zeroBasedSpectrumIndex(int64_t spectrumId) { return static_cast<uint64_t>(spectrumId) - 1; }

void setAnalysisInfoFromCache(CppSQLite3DB& cache, calibration::CalibrationStateSelector& selector) {
    // The highest id, not the number of rows, serves as frame count: ids 1, 2 and 5 give 5.
    const int64_t frameCount = cppsqlite::simpleCheckedQuery<int64_t>(cache, "SELECT MAX(Id) FROM Spectra");
    CppSQLite3Query keys = cache.executeQuery("SELECT Polarity FROM AcquisitionKeys");
    if (keys.isAtEnd())
        MIVO_THROW(std::runtime_error("Missing polarity information!"));
    bool hasPositive = false, hasNegative = false;
    for (; !keys.isAtEnd(); keys.nextRow()) {
        // Polarity 1 means negative; anything else, NULL included through the default of 0, counts
        // as positive. lookUpSpectrum and the bulk pass apply the same rule, so a change must
        // reach all three.
        if (keys.columnIntOr(0, 0) == 1)
            hasNegative = true;
        else
            hasPositive = true;
    }
    selector.setAnalysisInfo(frameCount, hasPositive, hasNegative, false);
}

// Sets at most one of sqliteReader and amiReader, as the second source is tried only while the
// first is missing. With both null, the reads use the spectra's own calibration.
void VanteqImpl::initCalibrationReader() {
    const boost::filesystem::path analysisDir = zorPath.parent_path();
    if (calibrationPrefs.selector) {
        calibration::CalibrationStateSelector& selector = *calibrationPrefs.selector;
        // The selector may need facts about the analysis before it can choose a state, so the
        // cache has to be open by now.
        if (selector.needsAnalysisInfo())
            setAnalysisInfoFromCache(*cache, selector);
        sqliteReader = calibration::CalibrationReaderSqlite::create(analysisDir, selector);
        if (!sqliteReader)
            LogRecord(logger, Level::INFO) << "no state found in CalibrationReaderSqlite";
    }
    if (!sqliteReader && calibrationPrefs.useCalibratorAmi) {
        const boost::filesystem::path amiPath = analysisDir / "Calibrator.ami";
        boost::system::error_code ec;
        // With the error code, a path that cannot be examined counts as missing and does not
        // throw. A file that is found but cannot be opened does throw, so the fallback never hides
        // it.
        if (boost::filesystem::exists(amiPath, ec)) {
            std::unique_ptr<CalibratorAmiReader> ami(new CalibratorAmiReader());
            if (!ami->open(amiPath))
                MIVO_THROW(std::runtime_error("Couldn't open AMI file " + amiPath.string()));
            // Handed over only after a successful open, so a non-null amiReader is one that can be
            // asked.
            amiReader = std::move(ami);
        }
        if (!amiReader)
            LogRecord(logger, Level::INFO) << "no state found in Calibrator.ami";
    }
    if ((calibrationPrefs.selector || calibrationPrefs.useCalibratorAmi) && !sqliteReader && !amiReader)
        LogRecord(logger, Level::INFO) << "no re-calibration found; using calibration state from ZOR";
}

// Fetches one calibration by its id and deserializes it. This is the path for ids that blobAhead
// does not deliver; the statement is compiled at the first use and kept.
TransformatorPtr VanteqImpl::getRawTransformator(uint64_t transformatorId) {
    if (!blobQuery)
        blobQuery.reset(new CppSQLite3Statement(cache->prepareStatement("SELECT Blob FROM Transformators WHERE ID = ?")));
    // SQLite's column memory ends with the next step or reset, so the bytes are copied. The inner
    // scope resets the statement before the blob reader runs.
    std::vector<unsigned char> blob;
    {
        const StatementReset reset(*blobQuery);
        blobQuery->bindInt64(1, static_cast<int64_t>(transformatorId));
        CppSQLite3Query row = blobQuery->executeQuery();
        if (row.isAtEnd())
            MIVO_THROW(std::invalid_argument("Couldn't get transformator blob."));
        // A NULL or zero-length blob is no error here: it goes to the reader as an empty vector.
        // Only a missing row throws above.
        if (!row.isColumnNull(0)) {
            int length = 0;
            const unsigned char* bytes = row.columnBlob(0, length);
            if (bytes && length > 0)
                blob.assign(bytes, bytes + length);
        }
    }
    return blobReader(blob);
}

// Returns a blob from the window read ahead, or null when the caller should fetch the row singly;
// null does not mean that the calibration is missing. The pointer holds only until the next pass
// clears the window, so use it at once.
const std::vector<unsigned char>* VanteqImpl::blobAhead(int64_t transformatorId) {
    BlobsAhead& ahead = blobsAhead;
    const bool covered = ahead.loaded && ahead.first <= transformatorId && transformatorId <= ahead.last;
    // Only where reads go on in id order: a read-ahead for a random id would cost more
    // than the row it is asked for.
    const bool next = !ahead.loaded || (transformatorId > ahead.last &&
                                        static_cast<uint64_t>(transformatorId) - static_cast<uint64_t>(ahead.last) <=
                                            rowBounds.window);
    // With a window of 64 and a pass that ended at id 64, ids 65 to 128 start the next pass, while
    // 129 or an id before the window returns null and leaves the window as it is. After a failed
    // pass no other is tried.
    if (!covered && (ahead.failed || !next))
        return nullptr;
    if (!covered) {
        // Marked as not loaded before the vectors are emptied, so an exception on the way cannot
        // leave a range that claims to cover ids.
        ahead.loaded = false;
        ahead.ids.clear();
        ahead.blobs.clear();
        try {
            if (!ahead.statement)
                ahead.statement.reset(new CppSQLite3Statement(
                    cache->prepareStatement("SELECT Id, Blob FROM Transformators WHERE Id >= ?1 ORDER BY Id LIMIT ?2")));
            const StatementReset reset(*ahead.statement);
            ahead.statement->bindInt64(1, transformatorId);
            ahead.statement->bindInt64(2, static_cast<int64_t>(rowBounds.window));
            // count takes in each row read and decides whether the limit was reached; kept adds up
            // the bytes held, to bound the memory.
            std::size_t count = 0, kept = 0;
            int64_t last = std::numeric_limits<int64_t>::max();
            for (CppSQLite3Query row = ahead.statement->executeQuery(); !row.isAtEnd(); row.nextRow()) {
                ++count;
                const int64_t id = row.columnInt64Or(0, 0);
                last = id;
                int length = 0;
                const unsigned char* bytes = row.isColumnNull(1) ? nullptr : row.columnBlob(1, length);
                // A blob that is too large, or would exceed the total, is passed over, but later
                // smaller ones may still fit. Its id lies in the covered range without being in
                // ids, so the search below returns null and the single query fetches it.
                if (length < 0 || static_cast<std::size_t>(length) > keptBlobBytes ||
                    kept + static_cast<std::size_t>(length) > keptBlobBytesAhead)
                    continue;
                kept += static_cast<std::size_t>(length);
                // ids and blobs grow together, so one index serves both. A NULL blob gets an empty
                // vector, the same as the single query would give.
                ahead.ids.push_back(id);
                ahead.blobs.emplace_back();
                if (bytes && length > 0)
                    ahead.blobs.back().assign(bytes, bytes + length);
            }
            // A pass that stopped at its limit covers the ids up to the last one it read.
            ahead.first = transformatorId;
            // With a window of 4, a pass from id 10 that reads 10, 11, 13 and 14 covers 10 to 14.
            // If it reads just 10 and 11, the table has ended, and the range extends to the
            // largest id so that no further pass is made.
            ahead.last = count >= rowBounds.window ? last : std::numeric_limits<int64_t>::max();
            ahead.loaded = true;
        } catch (const CppSQLite3Exception&) {
            // The read-ahead only saves queries, so its database errors are not passed on: the
            // single query answers and reports its own.
            ahead.ids.clear();
            ahead.blobs.clear();
            ahead.failed = true;
            return nullptr;
        }
    }
    // The binary search relies on the pass's order by Id. An id in the range but not in the list
    // was either absent from the table or passed over for its size.
    const auto it = std::lower_bound(ahead.ids.begin(), ahead.ids.end(), transformatorId);
    if (it == ahead.ids.end() || *it != transformatorId)
        return nullptr;
    return &ahead.blobs[static_cast<std::size_t>(it - ahead.ids.begin())];
}

namespace {

// The common start of the look-up errors, for example "getTransformatorForSpectrum( LineMzId = 42
// ) failed"; callers append the particular reason.
std::string failedLookUp(const std::string& column, uint64_t value) {
    return "getTransformatorForSpectrum( " + column + " = " + std::to_string(value) + " ) failed";
}

} // namespace

namespace {

// A row of a bulk pass: its key and what the single look-up of that key would give.
struct BulkRow {
    // Signed, as SQLite returns integers; it is cast to the unsigned type of the array ids when
    // the row is kept.
    int64_t key;
    int64_t spectrumId;
    int64_t transformatorId;
    bool negative;
};

} // namespace

// Fills the column's kept rows from one query, either with the whole table when it is small enough
// or with a window of keys from the wanted one upwards. It reports nothing back: lookUpSpectrum
// searches the rows again and turns to the single query if the key is still missing.
void VanteqImpl::loadSpectrumRows(ColumnLookup& lookup, const std::string& column, uint64_t value) {
    // The pass only saves queries: should it fail, the single look-ups answer every read,
    // with the errors they give today.
    const ColumnLookup::Bulk before = lookup.bulk;
    // Set in advance, so that a failure at any point below leaves bulk passes switched off for
    // this column. Only the last statement can turn them on again.
    lookup.bulk = ColumnLookup::Bulk::done;
    std::vector<BulkRow> loaded;
    // Keys that a row the pass cannot keep would also match, and keys seen twice: the
    // single look-up decides those.
    std::vector<int64_t> leftToSingle;
    bool whole = false, full = false;
    try {
        // The table is sized at the column's first pass only; later passes are windows.
        if (before == ColumnLookup::Bulk::unsized) {
            // Counted up to one past the cap only, so that a huge analysis costs no scan.
            const int64_t spectra = cppsqlite::simpleCheckedQuery<int64_t>(
                *cache, "SELECT COUNT(*) FROM (SELECT 1 FROM Spectra LIMIT " + std::to_string(rowBounds.kept + 1) +
                            ")");
            // With a cap of 1000 the count stops at 1001, so 1000 spectra are read whole and
            // anything larger goes by windows.
            whole = spectra >= 0 && static_cast<uint64_t>(spectra) <= rowBounds.kept;
        }
        // The column name becomes part of the SQL text because a parameter can stand only for a
        // value. It has to be a column name fixed in the code, not outside input.
        if (!lookup.window)
            lookup.window.reset(new CppSQLite3Statement(cache->prepareStatement(
                "SELECT " + column + ", s.Id, ak.Polarity, TransformatorId FROM Spectra s JOIN AcquisitionKeys ak ON "
                                     "ak.Id=s.AcquisitionKey WHERE " +
                column + " >= ?1 ORDER BY " + column + " LIMIT ?2")));
        // One row more than the cap, so that a whole pass which still reaches its limit shows that
        // it may be incomplete.
        const std::size_t limit = whole ? rowBounds.kept + 1 : rowBounds.window;
        const StatementReset reset(*lookup.window);
        // A whole pass begins at the smallest integer so that no key is left out; a window begins
        // at the key being asked for.
        lookup.window->bindInt64(1, whole ? std::numeric_limits<int64_t>::min() : static_cast<int64_t>(value));
        lookup.window->bindInt64(2, static_cast<int64_t>(limit));
        // Bounded, so that a large limit does not reserve memory for rows that may not exist.
        loaded.reserve(std::min<std::size_t>(limit, 1024));
        std::size_t count = 0;
        for (CppSQLite3Query row = lookup.window->executeQuery(); !row.isAtEnd(); row.nextRow()) {
            ++count;
            const int keyType = row.columnType(0);
            // SQLite types each value separately and compares numbers across types, so a stored
            // 5.0 also matches a look-up of 5. Such a key is left to the single query. The range
            // test keeps the cast to int64_t defined, and a value like 5.5 equals no integer key.
            if (keyType == SQLITE_FLOAT) {
                const double key = row.columnDoubleOr(0, 0.0);
                if (key >= -9.2e18 && key <= 9.2e18 && key == static_cast<double>(static_cast<int64_t>(key)))
                    leftToSingle.push_back(static_cast<int64_t>(key));
                continue;
            }
            if (keyType != SQLITE_INTEGER)
                continue;
            const int64_t key = row.columnInt64Or(0, 0);
            // The single look-up parses these ids from their text and has its own errors for NULL,
            // so rows with unusual ids are left to it.
            if (row.columnType(1) != SQLITE_INTEGER || row.columnType(3) != SQLITE_INTEGER) {
                leftToSingle.push_back(key);
                continue;
            }
            loaded.push_back(BulkRow{key, row.columnInt64Or(1, 0), row.columnInt64Or(3, 0), row.columnIntOr(2, 0) == 1});
        }
        full = count >= limit;
    } catch (const CppSQLite3Exception&) {
        // Whatever was read so far is dropped, and no row has entered the lookup yet.
        return;
    }
    // The rows come in the column's order: equal keys are neighbours.
    for (std::size_t i = 1; i < loaded.size(); ++i)
        if (loaded[i].key == loaded[i - 1].key)
            leftToSingle.push_back(loaded[i].key);
    // The last key of a full pass may go on beyond it.
    if (full && !loaded.empty())
        leftToSingle.push_back(loaded.back().key);
    // Take a full window of 4 with keys 3, 5, 5 and 8: 5 is listed as a duplicate and 8 as the
    // last key, so only the row of 3 is kept. Sorting is what makes the binary search below valid.
    std::sort(leftToSingle.begin(), leftToSingle.end());
    for (const BulkRow& r : loaded)
        if (!std::binary_search(leftToSingle.begin(), leftToSingle.end(), r.key))
            lookup.rows.insert(static_cast<uint64_t>(r.key), SpectrumRow{r.spectrumId, r.transformatorId, r.negative});
    // After a complete whole-table pass another could find nothing new. Otherwise the next missing
    // key starts a window of its own.
    lookup.bulk = whole && !full ? ColumnLookup::Bulk::done : ColumnLookup::Bulk::windows;
}

VanteqImpl::ColumnLookup::ColumnLookup(std::size_t kept) : rows(kept) {}

// Searches with find, so asking about a column that was never used gives 0 and creates no entry
// for it.
std::size_t VanteqImpl::keptRowsOf(const std::string& column) const {
    const auto it = spectrumLookups.find(column);
    return it == spectrumLookups.end() ? 0 : it->second.rows.size();
}

// Tries the kept rows, then a bulk pass, then the single query, which alone decides that a look-up
// has failed. The row is returned by value, so it does not depend on what the store keeps later.
VanteqImpl::SpectrumRow VanteqImpl::lookUpSpectrum(const std::string& column, uint64_t value) {
    // Every m/z read comes here: the lookups of each column are compiled once, and a row
    // they found is asked for no more.
    auto it = spectrumLookups.find(column);
    if (it == spectrumLookups.end())
        it = spectrumLookups.emplace(std::piecewise_construct, std::forward_as_tuple(column),
                                     std::forward_as_tuple(rowBounds.kept))
                 .first;
    ColumnLookup& lookup = it->second;
    if (const SpectrumRow* known = lookup.rows.find(value))
        return *known;
    // A column whose passes are done, whether complete or failed, goes straight to the single
    // query for a key that is not kept.
    if (lookup.bulk != ColumnLookup::Bulk::done) {
        loadSpectrumRows(lookup, column, value);
        if (const SpectrumRow* known = lookup.rows.find(value))
            return *known;
    }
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
        // The errors are thrown before the insert below, so a failed look-up is not remembered and
        // the next read asks the database again.
        if (row.isAtEnd())
            MIVO_THROW(std::runtime_error(failedLookUp(column, value)));
        // A row without ids would name no spectrum or no calibration: refused, never guessed.
        if (row.isColumnNull(0))
            MIVO_THROW(std::runtime_error(failedLookUp(column, value) + ": the spectrum's Id is NULL"));
        if (row.isColumnNull(2))
            MIVO_THROW(std::runtime_error(failedLookUp(column, value) +
                                          ": the spectrum has no calibration (TransformatorId is NULL)"));
        // Converting from the text is strict: a stored 12.0 arrives as "12.0" and throws, where an
        // integer read would quietly accept it.
        found.spectrumId = boost::lexical_cast<int64_t>(row.columnText(0));
        found.transformatorId = boost::lexical_cast<int64_t>(row.columnText(2));
        found.negative = row.columnIntOr(1, 0) == 1;
    }
    return lookup.rows.insert(value, found);
}

// Kept by calibration id, so spectra that share a calibration share one transformator and its blob
// is deserialized once while it is kept. column and value serve only the error text.
TransformatorPtr VanteqImpl::rawTransformatorOf(const SpectrumRow& row, const std::string& column, uint64_t value) {
    if (const TransformatorPtr* known = rawTransformators.find(row.transformatorId))
        return *known;
    const std::vector<unsigned char>* const ahead = blobAhead(row.transformatorId);
    // A null pointer leads to the single query. An empty vector is a real answer and goes to the
    // reader like an empty blob from the database.
    const TransformatorPtr trafo =
        ahead ? blobReader(*ahead) : getRawTransformator(static_cast<uint64_t>(row.transformatorId));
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
    // The whole row is the key, because two spectra with the same raw calibration can still get
    // different answers from the source.
    if (const TransformatorPtr* known = recalibratedTransformators.find(row))
        return *known;
    TransformatorPtr trafo;
    // One of the two readers has to be set: without amiReader, sqliteReader is used unchecked.
    // getTransformatorForSpectrumWhere makes sure of this.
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
        // The state has its own calibration per frame, so the spectrum's raw blob is not read on
        // this path.
        trafo = sqliteReader->getMzTrafo(row.spectrumId);
        if (!trafo)
            MIVO_THROW(std::runtime_error(failedLookUp(column, value) +
                                          ": the calibration state has no transformator for frame " +
                                          std::to_string(row.spectrumId)));
    } else {
        // The raw calibration is needed here only for its temperatures. Missing ones are passed as
        // 0.0: a list holding just 25.0 gives 25.0 and 0.0.
        const std::vector<double> temperatures =
            mivo::calibration::getCompensationTemperatures(*rawTransformatorOf(row, column, value));
        trafo = sqliteReader->getTemperatureCompensatedMzTrafo(row.spectrumId, row.negative,
                                                               temperatures.size() > 0 ? temperatures[0] : 0.0,
                                                               temperatures.size() > 1 ? temperatures[1] : 0.0, false);
        if (!trafo)
            MIVO_THROW(std::runtime_error(failedLookUp(column, value) +
                                          ": the calibration state has no transformator for spectrum " +
                                          std::to_string(row.spectrumId)));
    }
    // Reached only with a transformator that is not null, so a source's refusal is not kept and
    // the next read asks it again.
    return recalibratedTransformators.insert(row, trafo);
}

// The entry point for the m/z reads: column names the cache column that holds the array id given
// in value. The row is looked up first in either case, since both the re-calibrations and the raw
// calibration are found through its ids.
TransformatorPtr VanteqImpl::getTransformatorForSpectrumWhere(const std::string& column, uint64_t value) {
    const SpectrumRow row = lookUpSpectrum(column, value);
    if (amiReader || sqliteReader)
        return recalibrated(row, column, value);
    // The spectrum's own calibration.
    return rawTransformatorOf(row, column, value);
}

}} // namespace mivo::io
