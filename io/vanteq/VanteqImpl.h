// One opened analysis: the open main raw file, its share of the SQLite cache, the
// decompressor of profile data and the chosen calibration source. Reads stored arrays
// straight from the main raw file by array id and finds each spectrum's transformator.
#pragma once

#include "io/vanteq/LruMap.h"
#include "io/vanteq/Vanteq.h"
#include "io/vanteq/zorlib/LineSpectrumBlock.h"
#include "io/vanteq/zorlib/ScanSpectrumBlock.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"
#include "logger/Logger.h"

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CppSQLite3DB;
class CppSQLite3Statement;

namespace mivo { namespace calibration { class ICalibrationTransformator; } }
namespace mivo { namespace compression { class ICompressor; } }
namespace mivo { namespace io { class CalibratorAmiReader; } }
namespace mivo { namespace io { namespace calibration { class CalibrationReaderSqlite; } } }

namespace mivo { namespace io {

typedef boost::shared_ptr<mivo::calibration::ICalibrationTransformator> TransformatorPtr;

// Reads a calibration blob of the cache into a transformator; empty when no model reads it.
typedef std::function<TransformatorPtr(const std::vector<unsigned char>&)> TransformatorBlobReader;

// Test seam: the blob reader of every analysis opened afterwards (by default the
// transformator serialization). Returns the one it replaces; an empty function restores
// the default.
TransformatorBlobReader setTransformatorBlobReaderForTests(TransformatorBlobReader reader);
// The blob reader that an analysis opened now uses.
TransformatorBlobReader currentTransformatorBlobReader();

// How many spectrum rows an analysis keeps per column, and how many rows a window loads
// where the analysis has more spectra than it keeps.
struct SpectrumRowBounds {
    std::size_t kept;
    std::size_t window;
};
// Test seam: the bounds of every analysis opened afterwards (a window of at least two
// rows); returns the ones it replaces.
SpectrumRowBounds setSpectrumRowBoundsForTests(SpectrumRowBounds bounds);
// The bounds that an analysis opened now uses.
SpectrumRowBounds currentSpectrumRowBounds();

// The zero-based spectrum index of a cache's spectrum id, as "Calibrator.ami" counts
// spectra; computed modulo 2^64, so that a tampered id cannot overflow.
uint64_t zeroBasedSpectrumIndex(int64_t spectrumId);

// Hands the selector the highest spectrum id and the polarities present in the cache
// (Polarity 1 is negative, any other value or NULL positive), with no ion mobility.
void setAnalysisInfoFromCache(CppSQLite3DB& cache, calibration::CalibrationStateSelector& selector);

class VanteqImpl {
public:
    // A given cache connection is used as it is; otherwise the cache life cycle supplies one.
    VanteqImpl(const logging::Logger& logger, const boost::filesystem::path& analysisPath,
               Vanteq::CalibrationPrefs calibrationPrefs, const Vanteq::VariablesPrefs& variablesPrefs,
               std::shared_ptr<CppSQLite3DB> openCache = std::shared_ptr<CppSQLite3DB>());
    ~VanteqImpl();
    VanteqImpl(const VanteqImpl&) = delete;
    VanteqImpl& operator=(const VanteqImpl&) = delete;

    // Refuses an id whose upper 8 bits are zero with VanteqCacheError.
    void checkId(uint64_t id, const char* operation) const;

    // The stored array of a line field or of a scan block in its stored type T, after the
    // seekLineField or loadScanBlock of the same id.
    template <class T>
    void lowLevelReadNativeArrayData(uint64_t id, std::vector<T>& out);

    // The same stored array converted to T in one pass into dest, which has room for
    // storedValueCount(id) values; nothing is written when the read fails.
    template <class T>
    void readStoredArrayInto(uint64_t id, T* dest);
    uint64_t storedValueCount(uint64_t id) const;

    // Positions the raw file at the data of the id's line field; false when the block does
    // not store it. The header is read once per id.
    bool seekLineField(uint64_t id);
    // Reads and decompresses the scan block at the offset unless it is the one read last.
    void loadScanBlock(uint64_t offset);

    // Of the last seekLineField and loadScanBlock.
    const MIVO::io::ZOR::LineSpectrumBlock& lineBlockHeader() const { return lineBlock; }
    const MIVO::io::ZOR::ScanSpectrumBlock& loadedScanBlock() const { return scanBlock; }

    // The transformator of a Transformators row, read and deserialized on every call.
    TransformatorPtr getRawTransformator(uint64_t transformatorId);
    // The largest blob that a read-ahead keeps, and the most bytes it keeps in all;
    // blobs beyond either are read on their own.
    static constexpr std::size_t keptBlobBytes = 65536;
    static constexpr std::size_t keptBlobBytesAhead = 1 << 20;
    // The transformator to use for the spectrum whose column holds the value. What it
    // found is kept (bounded, least recently used first out), so that reading the same
    // spectrum again, or another of the same calibration, runs no query and no
    // deserialization; failures are kept nowhere and fail again the same way.
    // The spectrum rows come in bulk: the whole column at its first use when the analysis
    // has at most keptSpectrumRows spectra, else a window of rowWindow rows from the asked
    // value on, so that reading a spectrum not read before runs no query of its own.
    TransformatorPtr getTransformatorForSpectrumWhere(const std::string& column, uint64_t value);
    // How many rows of the column are kept now.
    std::size_t keptRowsOf(const std::string& column) const;

    // How many of each are kept (by default, for the rows).
    static constexpr std::size_t keptSpectrumRows = 65536;
    static constexpr std::size_t keptTransformators = 4096;
    static constexpr std::size_t rowWindow = 256;

private:
    // What a read needs of a spectrum's row of the cache.
    struct SpectrumRow {
        int64_t spectrumId;
        int64_t transformatorId;
        bool negative;
        bool operator==(const SpectrumRow& o) const {
            return spectrumId == o.spectrumId && transformatorId == o.transformatorId && negative == o.negative;
        }
    };
    struct SpectrumRowHash {
        std::size_t operator()(const SpectrumRow& r) const {
            return std::hash<int64_t>()(r.spectrumId) ^ (std::hash<int64_t>()(r.transformatorId) * 31u) ^
                   (r.negative ? 0x9e3779b9u : 0u);
        }
    };
    // The compiled look-ups of one column and the rows they found.
    struct ColumnLookup {
        explicit ColumnLookup(std::size_t kept);
        // One spectrum by its value: what a value that no bulk pass gave is asked with.
        std::unique_ptr<CppSQLite3Statement> statement;
        // The rows from a value on, in the column's order.
        std::unique_ptr<CppSQLite3Statement> window;
        // What a miss in rows loads: at the first one the whole column or a window
        // (sized by the spectrum count), afterwards a window only in an analysis too large
        // for the whole; nothing once the whole column is in, or once a pass failed.
        enum class Bulk { unsized, windows, done } bulk = Bulk::unsized;
        LruMap<uint64_t, SpectrumRow> rows;
    };

    // The blobs of Transformators rows from one id on, in id order, read in one pass:
    // what the first reads of spectra in file order ask for next.
    struct BlobsAhead {
        std::unique_ptr<CppSQLite3Statement> statement;
        // Every row with an id in [first, last] was read; those not kept are absent.
        bool loaded = false;
        bool failed = false;
        int64_t first = 0, last = 0;
        std::vector<int64_t> ids;
        std::vector<std::vector<unsigned char>> blobs;
    };

    void initCalibrationReader();
    // The blob of the id from a read-ahead, loading one where the id is the first asked
    // or follows the last one; null leaves the id to the single query. Valid until the
    // next call.
    const std::vector<unsigned char>* blobAhead(int64_t transformatorId);
    SpectrumRow lookUpSpectrum(const std::string& column, uint64_t value);
    // Puts the rows of a bulk pass over the column into the lookup's rows.
    void loadSpectrumRows(ColumnLookup& lookup, const std::string& column, uint64_t value);
    // The raw transformator of the id, kept once deserialized; never null.
    TransformatorPtr rawTransformatorOf(const SpectrumRow& row, const std::string& column, uint64_t value);
    TransformatorPtr recalibrated(const SpectrumRow& row, const std::string& column, uint64_t value);

    logging::Logger logger;
    logging::Logger idLogger;
    boost::filesystem::path zorPath;
    ZORBlockedReader reader;
    std::shared_ptr<CppSQLite3DB> cache;
    boost::filesystem::path cachePath;
    std::string compressorId;
    boost::shared_ptr<mivo::compression::ICompressor> compressor;
    MIVO::io::ZOR::ScanSpectrumBlock scanBlock;
    uint64_t scanBlockOffset = 0;
    MIVO::io::ZOR::LineSpectrumBlock lineBlock;
    uint64_t lineFieldId = 0;
    bool lineFieldFound = false;
    // The bytes of a line field when the raw file is not mapped; kept for the next read.
    std::vector<unsigned char> lineFieldBytes;
    Vanteq::CalibrationPrefs calibrationPrefs;
    TransformatorBlobReader blobReader;
    SpectrumRowBounds rowBounds;
    std::unique_ptr<CalibratorAmiReader> amiReader;
    std::unique_ptr<calibration::CalibrationReaderSqlite> sqliteReader;
    // Prepared on first use, released before the cache connection.
    std::unique_ptr<CppSQLite3Statement> blobQuery;
    BlobsAhead blobsAhead;
    std::map<std::string, ColumnLookup> spectrumLookups;
    // Transformators are only read once made (their conversions are const), so one object
    // serves every read of its spectra.
    LruMap<int64_t, TransformatorPtr> rawTransformators{keptTransformators};
    LruMap<SpectrumRow, TransformatorPtr, SpectrumRowHash> recalibratedTransformators{keptTransformators};
};

extern template void VanteqImpl::lowLevelReadNativeArrayData<unsigned int>(uint64_t, std::vector<unsigned int>&);
extern template void VanteqImpl::lowLevelReadNativeArrayData<float>(uint64_t, std::vector<float>&);
extern template void VanteqImpl::lowLevelReadNativeArrayData<double>(uint64_t, std::vector<double>&);
extern template void VanteqImpl::readStoredArrayInto<unsigned int>(uint64_t, unsigned int*);
extern template void VanteqImpl::readStoredArrayInto<float>(uint64_t, float*);
extern template void VanteqImpl::readStoredArrayInto<double>(uint64_t, double*);

}} // namespace mivo::io
