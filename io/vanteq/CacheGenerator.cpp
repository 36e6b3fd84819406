// Fills a new SQLite cache from the three raw files of an analysis: the main
// file's properties, compressor and reference calibrations, the index file's
// spectra and array ids, the extra file's per-spectrum records, and the
// instrument variables of the condition blocks. Every insert is prepared once.
#include "io/vanteq/CacheGenerator.h"

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "calibration-core/transformation/IMeasurementModeInfo.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq/ArrayId.h"
#include "io/vanteq/CacheSchema.h"
#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/VariableDescriptions.h"
#include "io/vanteq/VariableSettings.h"
#include "io/vanteq/VariableType.h"
#include "io/vanteq/zorlib/AcquisitionKey.h"
#include "io/vanteq/zorlib/AnalysisHeaderBlocks.h"
#include "io/vanteq/zorlib/CZORUtil.h"
#include "io/vanteq/zorlib/ConditionBlocks.h"
#include "io/vanteq/zorlib/ContainerEntries.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"
#include "io/vanteq/zorlib/ZORFileNames.h"
#include "logger/LogRecord.h"
#include "logger/Logger.h"
#include "sqlite/CppSQLite3.h"
#include "sysutils/DateTime.h"

#include <boost/any.hpp>
#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/locale/encoding.hpp>
#include <boost/make_shared.hpp>
#include <boost/math/special_functions/round.hpp>
#include <boost/optional.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace mivo { namespace io { namespace vanteq {

using mivo::logging::Level;
using mivo::logging::LogRecord;
using mivo::logging::Logger;
namespace ZOR = MIVO::io::ZOR;
namespace fs = boost::filesystem;

namespace {

// SQLite's result code for a violated constraint. The two variable inserts treat it as a repeated
// definition and go on; other codes are passed up.
const int SQLITE_CONSTRAINT_CODE = 19;

// The m/z of an acquisition bound as the nearest 32-bit integer, halves away
// from zero; false for a mass that is not finite or does not fit.
bool roundedMass(double mass, int64_t& rounded) {
    // The range is tested before rounding because iround raises an error on a result outside int.
    // The limits are exclusive: 2147483647.4 rounds to 2147483647 and passes, while 2147483647.5
    // would round to 2147483648 and is refused.
    if (!std::isfinite(mass) || !(mass < 2147483647.5) || !(mass > -2147483648.5))
        return false;
    rounded = boost::math::iround(mass);
    return true;
}

// The acquisition m/z range of a spectrum; false with the reason when its
// calibration cannot convert a bound or gives a mass that cannot be stored.
bool acquisitionRange(const mivo::calibration::ICalibrationTransformator& transformator,
                      const ZOR::QuickInfoRecord& record, int64_t& lower, int64_t& upper, std::string& failure) {
    double lowerMass = 0.0;
    double upperMass = 0.0;
    // Both bounds are converted in one try block, so a failure in either gives the same kind of
    // reason text and leaves lower and upper as the caller set them.
    try {
        lowerMass = transformator.DIndexToMass(static_cast<double>(record.lowerAcquisitionIndex));
        upperMass = transformator.DIndexToMass(static_cast<double>(record.upperAcquisitionIndex));
    } catch (const std::exception& e) {
        failure = std::string("its calibration cannot convert the acquisition bounds (") + e.what() + ").";
        return false;
    }
    if (!roundedMass(lowerMass, lower) || !roundedMass(upperMass, upper)) {
        std::ostringstream os;
        // Seventeen significant digits identify a double exactly, so the message shows how far a
        // bound lies outside the limits.
        os.precision(17);
        os << "the m/z acquisition range [" << lowerMass << ", " << upperMass
           << "] cannot be rounded to 32-bit integers.";
        failure = os.str();
        return false;
    }
    // The stored range is never empty or reversed. Bounds 500.2 and 500.4 both round to 500 and
    // are stored as 500 to 501. The addition is done in 64 bits, so it cannot overflow even when
    // lower is 2147483647.
    if (upper <= lower)
        upper = lower + 1;
    return true;
}

// Block and entry types the walks dispatch on beyond those the reader names.
const uint16_t TYPE_END_OF_CONDITIONS_A = 0x0008;
const uint16_t TYPE_END_OF_CONDITIONS_B = 0x000A;
// Passed over silently in front of the container in both the index and the extra file; other
// unexpected types there are logged as warnings.
const uint16_t TYPE_SKIPPED_RESOURCE = 0x4001;
const uint16_t TYPE_IDX_SKIPPED = 0x7001;
// Once the index scan has met this type, it reads each following resource as an index entry and
// looks at no more resource headers. TYPE_XTR_CONTAINER has the same effect in the extra scan.
const uint16_t TYPE_IDX_CONTAINER = 0x7002;
const uint16_t TYPE_XTR_SKIPPED = 0x7003;
const uint16_t TYPE_XTR_CONTAINER = 0x7004;
const uint16_t TYPE_IDX_IGNORED_A = 0x2003;
const uint16_t TYPE_IDX_IGNORED_B = 0x4004;

// The contained size an index entry is expected to have. A different size only gives a warning;
// the entry is still used.
const uint64_t INDEX_ENTRY_DATA_SIZE = 24;

// Windows-1252 text as UTF-8; characters without a mapping are dropped. Pure ASCII, the common
// case, is already UTF-8 and skips the converter.
std::string windows1252ToUtf8(const std::string& s) {
    // The cast matters where char is signed: byte 0x80 would otherwise compare as -128 and pass
    // for ASCII. One such byte sends the whole string through the converter, which turns 0x80, the
    // euro sign, into the three bytes E2 82 AC.
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return boost::locale::conv::to_utf<char>(s, "windows-1252");
    return s;
}

// A number in lower-case hexadecimal, formatted only when a log record is written: the index scan
// names every entry's type at TRACE, which is mostly off.
struct Hex {
    uint64_t value;
};

Hex hex(uint64_t v) { return Hex{v}; }

// The digits are made in a local buffer instead of with std::hex, so the stream's number base is
// unchanged for whatever is written next. Sixteen digits and the NUL fit into the 24 bytes.
std::ostream& operator<<(std::ostream& os, Hex h) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(h.value));
    return os << buffer;
}

// A blob of zero length must still be bound as a blob, never as NULL.
void bindBytes(CppSQLite3Statement& stmt, int index, const std::vector<unsigned char>& bytes) {
    // data() of an empty vector may be null, and SQLite binds a null blob pointer as NULL. The
    // address of this byte stands in for it; with length 0 the byte itself is not stored.
    static const unsigned char none = 0;
    // The length is passed on as an int, so a larger size is refused before the cast could change
    // it.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        MIVO_THROW(VanteqFileFormatError("Blob too large for the cache."));
    stmt.bindBlob(index, bytes.empty() ? &none : bytes.data(), static_cast<int>(bytes.size()));
}

// The cache stores vector values little-endian, whatever the host's byte order.
void appendLittleEndian(std::vector<unsigned char>& out, uint64_t bits, int width) {
    // The lowest byte goes out first: bits 0x01020304 with width 4 append 04 03 02 01. Shifting
    // the value, not reading its memory, makes the result independent of the host.
    for (int i = 0; i < width; ++i)
        out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

// The instrument families whose MS/MS metadata the parent rule can interpret.
bool familySupportsMsMs(uint16_t family) {
    // The answer decides in the extra scan whether Spectra.Parent is filled and whether the Steps
    // rows carry real types and levels or -1.
    switch (family) {
    case 1: case 2: case 6: case 7: case 8: case 9: return true;
    default: return false;
    }
}

// The serial number of the analysis description as a whole number; a value that no 32-bit integer
// holds (only a damaged file has one) counts as unknown.
int32_t truncatedSerialNumber(float serial) {
    // The test comes before the cast because converting a float outside the int range is
    // undefined. The upper limit is 2^31 with >=, since a float cannot hold 2147483647 exactly.
    if (!std::isfinite(serial) || serial < -2147483648.0f || serial >= 2147483648.0f)
        return -1;
    // The fraction is cut off towards zero: 12345.7 becomes 12345.
    return static_cast<int32_t>(serial);
}

// Binds a variable value in the storage form of its type, then executes and resets the statement.
void insertAnyIntoSQLite(CppSQLite3Statement& stmt, int parameter, VariableType type, const boost::any& value) {
    // The type tag and the type held by the value must agree exactly: any_cast does no conversion
    // and raises bad_any_cast on a mismatch. The callers' handlers for repeated variables catch
    // only SQLite errors, so such a mismatch ends the fill.
    switch (type) {
    case VT_INT:
        stmt.bindInt64(parameter, boost::any_cast<int>(value));
        break;
    case VT_DOUBLE:
        stmt.bindDouble(parameter, boost::any_cast<double>(value));
        break;
    case VT_STRING: {
        const std::string text = windows1252ToUtf8(boost::any_cast<const std::string&>(value));
        stmt.bindText(parameter, text.c_str());
        break;
    }
    case VT_INT_VECTOR: {
        // Each element takes four bytes with no count in front, so the length of the blob gives
        // the number of values. The vector {1, -1} becomes 01 00 00 00 FF FF FF FF.
        const auto& values = boost::any_cast<const std::vector<int>&>(value);
        std::vector<unsigned char> bytes;
        bytes.reserve(values.size() * sizeof(int32_t));
        for (const int v : values)
            appendLittleEndian(bytes, static_cast<uint32_t>(v), 4);
        bindBytes(stmt, parameter, bytes);
        break;
    }
    case VT_DOUBLE_VECTOR: {
        const auto& values = boost::any_cast<const std::vector<double>&>(value);
        std::vector<unsigned char> bytes;
        bytes.reserve(values.size() * sizeof(double));
        for (const double v : values) {
            // The bit pattern is taken with memcpy because reading a double through an integer
            // pointer is undefined. The value 1.0 has the bits 0x3FF0000000000000 and is stored as
            // six zero bytes, then F0 3F.
            uint64_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            appendLittleEndian(bytes, bits, 8);
        }
        bindBytes(stmt, parameter, bytes);
        break;
    }
    case VT_STRING_VECTOR: {
        // The items are joined with single zero bytes between them and none at the end: {"a", "b"}
        // becomes 61 00 62. An empty vector and a vector of one empty string both give an empty
        // blob.
        const auto& values = boost::any_cast<const std::vector<std::string>&>(value);
        std::vector<unsigned char> bytes;
        for (size_t i = 0; i < values.size(); ++i) {
            if (i != 0)
                bytes.push_back(0);
            const std::string item = windows1252ToUtf8(values[i]);
            bytes.insert(bytes.end(), item.begin(), item.end());
        }
        bindBytes(stmt, parameter, bytes);
        break;
    }
    default:
        MIVO_THROW(std::runtime_error("Not implemented yet."));
    }
    // Shared by all the storage forms above. The caller must have bound the other parameters of
    // the statement beforehand, as this call binds only the value.
    stmt.executeUpdate();
}

// The reference calibrations of the analysis header by measurement mode, MS and MS/MS apart.
class RefTrafoMap {
public:
    // The blob is kept beside the object read from it because insertReferenceTransformators later
    // writes the original bytes. The used flag is set by lookup and limits that writing to
    // references some spectrum needed.
    struct Entry {
        std::vector<unsigned char> blob;
        boost::shared_ptr<mivo::calibration::ICalibrationTransformator> transformator;
        bool used = false;
    };
    typedef std::unordered_map<AcquisitionKey, Entry, AcquisitionKeyHash> Map;

    // The first entry of a key stays.
    void add(const AcquisitionKey& key, Entry entry) {
        (key.msLevel == 0 ? ms_ : msms_).emplace(key, std::move(entry));
    }

    // The exact MS/MS reference first; otherwise the MS reference of the same polarity and
    // acquisition mode (an MS/MS scan mode 2 looked up as scan mode 0).
    boost::shared_ptr<mivo::calibration::ICalibrationTransformator> lookup(AcquisitionKey key) {
        // The key is a copy, so the changes below do not reach the caller. An MS/MS key with scan
        // mode 2 and no exact match is searched again with level 0 and scan mode 0; if that fails
        // too, the result is null and the spectrum's own calibration is tried.
        if (key.msLevel != 0) {
            const auto it = msms_.find(key);
            if (it != msms_.end()) {
                it->second.used = true;
                return it->second.transformator;
            }
            key.msLevel = 0;
            // This applies only on the way from MS/MS to MS. A key that came in with level 0 is
            // searched with its scan mode unchanged.
            if (key.scanMode == 2)
                key.scanMode = 0;
        }
        const auto it = ms_.find(key);
        if (it == ms_.end())
            return boost::shared_ptr<mivo::calibration::ICalibrationTransformator>();
        // The MS entry is marked even when an MS/MS spectrum reached it by the fallback, so the
        // reference that gave the range is also stored.
        it->second.used = true;
        return it->second.transformator;
    }

    const Map& ms() const { return ms_; }
    const Map& msms() const { return msms_; }

private:
    Map ms_;
    Map msms_;
};

// Spectra of one analysis mostly share a handful of calibration blobs; deserializing one per
// spectrum dominated the extra scan. The outcome of each distinct blob is kept: its transformator,
// or the message of the standard exception it raised, which is logged again for every spectrum.
class SpectrumCalibrationCache {
public:
    // There are three outcomes: a transformator, a failure with its message, or neither, when the
    // deserializer returned null without raising. The extra scan logs the second per spectrum and
    // treats the third as having no transformator.
    struct Outcome {
        std::vector<unsigned char> blob;
        boost::shared_ptr<mivo::calibration::ICalibrationTransformator> transformator;
        bool failed = false;
        std::string message;
    };

    explicit SpectrumCalibrationCache(const TransformatorDeserializer& deserialize) : deserialize_(deserialize) {
        // With the full capacity reserved and never exceeded, adding an outcome does not move the
        // existing ones.
        outcomes_.reserve(CAPACITY);
    }

    // The returned reference holds until the next call, which may move the outcomes or overwrite
    // this one. The extra scan takes what it needs from it at once.
    const Outcome& get(const std::vector<unsigned char>& blob) {
        // A linear search is enough for at most eight outcomes. Sizes are compared first, which
        // rejects most different blobs cheaply, and the test for empty keeps null pointers away
        // from memcmp.
        for (Outcome& o : outcomes_)
            if (o.blob.size() == blob.size() &&
                (blob.empty() || std::memcmp(o.blob.data(), blob.data(), blob.size()) == 0))
                return o;
        // The slot may still hold an evicted outcome, so its fields are all set again before the
        // deserializer runs. Otherwise an old message or transformator could be returned for the
        // new blob.
        Outcome& o = slot();
        o.blob = blob;
        o.transformator.reset();
        o.failed = false;
        o.message.clear();
        try {
            o.transformator = deserialize_(blob);
        } catch (const std::exception& e) {
            o.failed = true;
            o.message = e.what();
        } catch (...) {
            // Not cached: anything else leaves the generation as it would have without the cache.
            o.blob.clear();
            o.blob.shrink_to_fit();
            // The slot being filled is the last one in both branches of slot(), so this removes
            // exactly that one. Left in place, it would later match an empty blob and pass for a
            // successful read that gave null.
            outcomes_.pop_back();
            throw;
        }
        return o;
    }

private:
    // A small bound: an analysis whose spectra all differ gains nothing from a larger one.
    static constexpr size_t CAPACITY = 8;

    Outcome& slot() {
        if (outcomes_.size() < CAPACITY) {
            outcomes_.emplace_back();
            return outcomes_.back();
        }
        // Round robin; the rotation keeps the newest outcome last for the pop on failure.
        std::rotate(outcomes_.begin(), outcomes_.begin() + 1, outcomes_.end());
        return outcomes_.back();
    }

    // Held by reference, so the deserializer must outlive the cache. The extra scan passes the
    // generator's own member and keeps the cache as a local.
    const TransformatorDeserializer& deserialize_;
    std::vector<Outcome> outcomes_;
};

// One Spectra row as the two scans learn it: the index scan gives the first ten columns, the extra
// scan the other eight. Columns in the order of the full insert below.
struct SpectrumRow {
    // The order is a contract with the SQL texts prepared in indexScan, because bind() numbers
    // parameters by walking these values. A new or moved column must change here and in those
    // statements together, or values land in the wrong columns.
    enum Column {
        ID, SEGMENT, LINE_INDEX, LINE_INTENSITY, LINE_INDEX_WIDTH, LINE_PEAK_AREA, LINE_SNR, LINE_MZ,
        PROFILE_INTENSITY, PROFILE_MZ,
        RT, ACQUISITION_KEY, PARENT, MZ_LOWER, MZ_UPPER, SUM_INTENSITY, MAX_INTENSITY, TRANSFORMATOR,
        COLUMNS
    };
    static const int INDEX_COLUMNS = RT;

    // Not initialized: a slot has a meaning only when its bit in present is set.
    int64_t values[COLUMNS];  // a real column holds the bits of its double
    uint32_t present = 0;     // one bit per column; a clear bit is NULL

    static bool isReal(int c) { return c == RT || c == SUM_INTENSITY || c == MAX_INTENSITY; }
    void setInt(int c, int64_t v) {
        values[c] = v;
        present |= 1u << c;
    }
    void setReal(int c, double v) {
        std::memcpy(&values[c], &v, sizeof v);
        present |= 1u << c;
    }
    // The old value stays in its slot; clearing the bit alone makes bind() write NULL.
    void setNull(int c) { present &= ~(1u << c); }
    int64_t id() const { return values[ID]; }

    // Binds columns [first, first + count) to the parameters from parameter on, in the stored types.
    void bind(CppSQLite3Statement& stmt, int first, int count, int parameter) const {
        // For the update, first is RT (10) and count is 8, so columns 10 to 17 go to parameters 1
        // to 8 and parameter 9 is left for the Id.
        for (int c = first; c < first + count; ++c, ++parameter) {
            // NULL must be bound explicitly. A reused SQLite statement keeps its bindings after a
            // reset, so a skipped parameter would repeat the value of the previous row.
            if (!(present & (1u << c))) {
                stmt.bindNull(parameter);
            } else if (isReal(c)) {
                double v = 0.0;
                std::memcpy(&v, &values[c], sizeof v);
                stmt.bindDouble(parameter, v);
            } else {
                stmt.bindInt64(parameter, values[c]);
            }
        }
    }
    // Takes the extra scan's columns of another row.
    void takeExtraColumns(const SpectrumRow& other) {
        // With ten index columns the inner term is 0x3FF, and its complement selects bit 10 and
        // up. The final line keeps the index bits of this row and takes the rest from the other,
        // so a column that is NULL there becomes NULL here too.
        const uint32_t extra = ~((1u << INDEX_COLUMNS) - 1u);
        for (int c = INDEX_COLUMNS; c < COLUMNS; ++c)
            values[c] = other.values[c];
        present = (present & ~extra) | (other.present & extra);
    }
};

// The prepared statements of the index and extra scans, finalized at the end of the fill.
struct SpectraStatements {
    // Spectra has three statements for two routes: the full insert for buffered rows, or an insert
    // followed by an update when rows go straight to the table. Which route applies is known only
    // during the index scan, so all of them are prepared before it.
    CppSQLite3Statement spectraInsert;
    CppSQLite3Statement spectraUpdate;
    CppSQLite3Statement spectraFullInsert;
    CppSQLite3Statement transformatorsInsert;
    CppSQLite3Statement stepsInsert;
};

} // namespace

// The constructor does the whole fill, and the members are the state its scans hand to each other.
// An exception from a scan leaves the constructor with the rows inserted so far still in the
// database and no Info row.
class CacheGenerator::Impl {
public:
    Impl(const fs::path& zorPath, CppSQLite3DB& db, bool allVariables,
         const std::unordered_set<std::string>& requested, TransformatorDeserializer deserializer);

private:
    void writeRequestedVariables(const std::unordered_set<std::string>& requested);
    void fillSqlCacheFromZor(const fs::path& zorPath, bool allVariables,
                             const std::unordered_set<std::string>& requested);

    void insertProperty(const char* key, const std::string& value);
    void insertProperty(const char* key, int64_t value);

    // Walks the main file until both the compression block and the analysis header have been read.
    // It leaves behind the timebase, the instrument family, the variable descriptions and the
    // reference calibrations, on which the later scans depend.
    void mainScan(ZORBlockedReader& reader, RefTrafoMap& refTrafos, bool allVariables,
                  const std::unordered_set<std::string>& requested);
    void populateReferenceTransformators(RefTrafoMap& refTrafos,
                                         const std::vector<std::shared_ptr<ZOR::CalibrationBlock>>& pool);
    void indexScan(const fs::path& idxPath, SpectraStatements& stmts);
    void flushPendingSpectrum(CppSQLite3Statement& spectraInsert);
    void stopBufferingRows(CppSQLite3Statement& spectraInsert);
    SpectrumRow* bufferedRow(int64_t id);
    void insertBufferedRows(CppSQLite3Statement& spectraFullInsert);
    // Completes each spectrum with its record from the extra file. It must follow indexScan, which
    // prepares the statements, buffers the rows and collects the spectra without arrays.
    void extraScan(const fs::path& xtrPath, SpectraStatements& stmts, RefTrafoMap& refTrafos);
    void insertReferenceTransformators(RefTrafoMap& refTrafos, CppSQLite3Statement& transformatorsInsert);
    void insertAcquisitionKeys();

    // Reads the segment and spectrum conditions and stores the variables they set. It needs the
    // descriptions from the main scan and the acquisition keys from the extra scan.
    void variableScan(ZORBlockedReader& reader);
    void copySegmentVariables(const VariableSettings& settings);
    void copySpectrumVariables(const VariableSettings& settings, uint32_t spectrumNumber);
    void insertAnyLogged(uint32_t acquisitionKeyId, uint32_t variableId, VariableType type,
                         const boost::any& value);
    void insertSupportedVariables();

    Logger logger_;
    // Not owned; the connection must stay open for as long as this object and its statements are
    // in use.
    CppSQLite3DB& db_;
    TransformatorDeserializer deserialize_;
    CppSQLite3Statement perSegAcqKeyInsert_;
    CppSQLite3Statement perSpectrumInsert_;
    CppSQLite3Statement propertiesInsert_;
    // One flag per table, so a file with many repeated variables gives at most one warning for
    // segments and one for spectra.
    bool segmentDuplicateReported_ = false;
    bool spectrumDuplicateReported_ = false;
    // Null until the main scan has read the analysis header. That scan raises an error if it finds
    // no header, so the variable scan can use the pointer without a test.
    std::shared_ptr<VariableDescriptions> descriptions_;
    // The extra scan adds keys and the variable scan gets the same map. The table is written
    // between the two, so a key added after insertAcquisitionKeys would not reach it.
    std::shared_ptr<AcquisitionKeyMap> keys_;
    // Wider than the file's 32-bit numbers so that counting can never overflow.
    boost::optional<int64_t> currentSegment_;

    // State of one fill.
    double timebase_ = -1.0;
    // Stays empty when the compression block has no entry, and is then written to Info as an empty
    // text.
    std::string compressor_;
    // These "-1" texts mean that no INSTRUMENT_INFO block was read. The serial number rule at the
    // end of the main scan tests the second of them.
    std::string instrumentText1_ = "-1";
    std::string instrumentText3_ = "-1";
    int32_t serialFallback_ = -1;
    bool familySupportsMsMs_ = false;
    uint16_t instrumentFamily_ = 0;
    std::shared_ptr<ZOR::AnalysisDescriptionBlock> description_;

    // Index scan state.
    boost::optional<uint32_t> pendingCondition_;
    // Tells whether a line or profile entry came since the latest spectrum condition.
    // flushPendingSpectrum reads it and sets it back to false for the next spectrum.
    bool hasArrays_ = false;
    // Holds spectrum numbers minus 1, the numbering of the index entries. The extra scan tests its
    // own number minus 1 against it and gives these spectra no m/z range or intensities.
    std::unordered_set<uint32_t> conditionsWithoutArrays_;
    SpectrumRow pendingRow_;
    // While the spectrum ids of the index rise, the rows stay here and are written whole, once, after
    // the extra scan: one insert per spectrum instead of an insert and an update. Ids out of order
    // (where a repeated one must fail on the primary key as it is read) send the rows to the table
    // at once and the scans go on row by row.
    bool rowsBuffered_ = true;
    // While buffering, the ids in here rise strictly, which the binary search in bufferedRow
    // relies on.
    std::vector<SpectrumRow> rows_;
};

// The schema is created first because SQLite can prepare a statement only for a table that exists.
CacheGenerator::Impl::Impl(const fs::path& zorPath, CppSQLite3DB& db, bool allVariables,
                           const std::unordered_set<std::string>& requested, TransformatorDeserializer deserializer)
    : logger_(Logger::getLogger("mivo.io.vanteq.CacheGenerator")), db_(db), deserialize_(std::move(deserializer)),
      keys_(std::make_shared<AcquisitionKeyMap>()) {
    createCacheSchema(db_);
    perSegAcqKeyInsert_ = db_.prepareStatement(
        "INSERT INTO PerSegAcqKeyVariables (Segment,AcquisitionKey,Variable,Value) VALUES (?,?,?,?)");
    perSpectrumInsert_ =
        db_.prepareStatement("INSERT INTO PerSpectrumVariables (Spectrum,Variable,Value) VALUES (?,?,?)");
    propertiesInsert_ = db_.prepareStatement("INSERT INTO Properties (Key,Value) VALUES (?,?)");
    writeRequestedVariables(requested);
    fillSqlCacheFromZor(zorPath, allVariables, requested);
}

void CacheGenerator::Impl::writeRequestedVariables(const std::unordered_set<std::string>& requested) {
    if (requested.empty())
        return;
    CppSQLite3Statement insert =
        db_.prepareStatement("INSERT INTO RequestedVariables (RequestedVariable) VALUES (?)");
    // The set has no defined order, so the order of the rows means nothing.
    for (const std::string& name : requested) {
        insert.bindText(1, name.c_str());
        insert.executeUpdate();
    }
    insert.finalizeStatement();
}

void CacheGenerator::Impl::insertProperty(const char* key, const std::string& value) {
    propertiesInsert_.bindText(1, key);
    propertiesInsert_.bindText(2, value.c_str());
    propertiesInsert_.executeUpdate();
}

void CacheGenerator::Impl::insertProperty(const char* key, int64_t value) {
    propertiesInsert_.bindText(1, key);
    propertiesInsert_.bindInt64(2, value);
    propertiesInsert_.executeUpdate();
}

// The order of the steps carries the data. The main scan provides what the others need, the index
// scan creates the spectra, the extra scan completes them and marks the references in use, and
// only then are the references and keys written. The variable scan comes after these.
void CacheGenerator::Impl::fillSqlCacheFromZor(const fs::path& zorPath, bool allVariables,
                                               const std::unordered_set<std::string>& requested) {
    // The extension is replaced on a copy of the path, so the index and extra files are looked for
    // beside the main file under the same stem.
    const fs::path idxPath = fs::path(zorPath).replace_extension(ZOR_INDEX_EXTENSION);
    const fs::path xtrPath = fs::path(zorPath).replace_extension(ZOR_EXTRA_EXTENSION);
    LogRecord(logger_, Level::TRACE) << "ZOR_IDX: " << idxPath;
    LogRecord(logger_, Level::TRACE) << "ZOR_XTR: " << xtrPath;

    // The main file's walks pass over the spectra, by far the most of its bytes: only their heads are read.
    ZORBlockedReader reader(zorPath, ZORBlockedReader::Access::sparse);
    LogRecord(logger_, Level::TRACE) << "ZOR file opened successfully.";
    insertProperty("SchemaType", std::string("Vanteq"));

    RefTrafoMap refTrafos;
    // Must run before the other scans: without it the timebase is still -1, the family unknown and
    // the variable descriptions null.
    mainScan(reader, refTrafos, allVariables, requested);
    LogRecord(logger_, Level::TRACE) << "ZOR file scanned successfully.";

    // file_size raises an error for a missing file, so an incomplete analysis fails here, before
    // any spectrum is stored. The three sizes go into the Info row.
    const uintmax_t xtrSize = fs::file_size(xtrPath);
    const uintmax_t idxSize = fs::file_size(idxPath);
    const uintmax_t zorSize = fs::file_size(zorPath);

    SpectraStatements stmts;
    indexScan(idxPath, stmts);
    extraScan(xtrPath, stmts, refTrafos);
    // Does nothing if the index scan gave up buffering, because the rows are then in the table
    // already.
    insertBufferedRows(stmts.spectraFullInsert);
    // Must come after the extra scan, whose lookups set the used flags and which gives out the key
    // ids.
    insertReferenceTransformators(refTrafos, stmts.transformatorsInsert);
    insertAcquisitionKeys();

    LogRecord(logger_, Level::TRACE) << "Now reading variable tables.";
    // Uses the same reader as the main scan and does not rewind it, so it starts at the place
    // where that scan stopped.
    variableScan(reader);
    insertSupportedVariables();

    // The indexes are made after the rows are in, since building each once is cheaper than
    // updating it with every insert.
    createCacheIndexes(db_);

    // Written last: its presence marks a finished cache.
    CppSQLite3Statement info = db_.prepareStatement(
        "INSERT INTO Info (SchemaVersion, ZORSize, IDXSize, XTRSize, Compressor, AllVariables) "
        "VALUES (?,?,?,?,?,?)");
    info.bindText(1, CACHE_SCHEMA_VERSION);
    info.bindInt64(2, static_cast<int64_t>(zorSize));
    info.bindInt64(3, static_cast<int64_t>(idxSize));
    info.bindInt64(4, static_cast<int64_t>(xtrSize));
    info.bindText(5, compressor_.c_str());
    info.bindInt64(6, allVariables ? 1 : 0);
    info.executeUpdate();
    info.finalizeStatement();
    stmts.spectraInsert.finalizeStatement();
    stmts.spectraUpdate.finalizeStatement();
    stmts.spectraFullInsert.finalizeStatement();
    stmts.transformatorsInsert.finalizeStatement();
    stmts.stepsInsert.finalizeStatement();
}

// ---- main-file scan ----

void CacheGenerator::Impl::mainScan(ZORBlockedReader& reader, RefTrafoMap& refTrafos, bool allVariables,
                                    const std::unordered_set<std::string>& requested) {
    // The loop ends as soon as both flags are set. An INSTRUMENT_INFO block therefore counts only
    // if it comes before the later of the two blocks.
    bool compressionSeen = false;
    bool headerSeen = false;
    while (!(compressionSeen && headerSeen)) {
        if (reader.nextResource() == 0)
            break;
        const ZOR::_RESOURCE_HEADER head = ZOR::readResourceHeader(reader);
        switch (head.type) {
        case ZOR::COMPRESSION_INFO: {
            LogRecord(logger_, Level::TRACE) << "COMPRESSION_INFO found.";
            reader.seek(reader.position());
            ZOR::CompressionInfoBlock block;
            block.Read(reader);
            // One compressor is stored for the whole analysis, so two entries cannot be
            // represented and are refused. A block without entries is accepted and still counts as
            // seen.
            if (block.entries.size() > 1)
                MIVO_THROW(VanteqFileFormatError("Don't know how to handle more than one COMPRESSION INFO ENTRY."));
            if (block.entries.size() == 1) {
                compressor_ = block.entries.front().compressorUuidText();
                LogRecord(logger_, Level::TRACE) << "Using compressor " << compressor_;
            }
            compressionSeen = true;
            break;
        }
        case ZOR::ANALYSIS_HEADER: {
            LogRecord(logger_, Level::TRACE) << "ANALYSIS_HEADER found.";
            reader.seek(reader.position());
            ZOR::AnalysisHeaderBlock header;
            header.Read(reader);
            // Kept for the extra scan, which multiplies the raw retention times by it.
            timebase_ = header.timebaseSeconds();
            LogRecord(logger_, Level::TRACE) << "Timebase is " << timebase_ << "s";
            LogRecord(logger_, Level::TRACE) << "Analysis header pool contains "
                                             << header.referenceCalibrations.size() << " reference transformators.";
            populateReferenceTransformators(refTrafos, header.referenceCalibrations);
            // The properties and the parent rule cannot do without the description.
            if (!header.description)
                MIVO_THROW(VanteqFileFormatError("ANALYSIS_HEADER without analysis description."));
            description_ = header.description;
            const ZOR::AnalysisDescriptionBlock& d = *description_;
            serialFallback_ = truncatedSerialNumber(d.instrumentSerialNumber);
            insertProperty("AcquisitionSoftware", d.acquisitionSoftware());
            insertProperty("AcquisitionSoftwareVendor", std::string("Velmar"));
            insertProperty("AcquisitionSoftwareVersion", d.acquisitionSoftwareVersion());
            insertProperty("InstrumentVendor", std::string("Velmar"));
            insertProperty("InstrumentFamily", static_cast<int64_t>(d.instrumentFamily));
            insertProperty("InstrumentName", d.instrumentName());
            insertProperty("InstrumentRevision", static_cast<int64_t>(d.instrumentRevision));
            insertProperty("InstrumentSourceType", static_cast<int64_t>(d.instrumentSourceType));
            insertProperty("OperatorName", d.operatorName());
            insertProperty("Description", d.description());
            insertProperty("SampleName", d.sampleName());
            insertProperty("AcquisitionMethod", d.acquisitionMethod());
            // The header gives the time in UTC and the offset separately; the property holds local
            // time with the offset appended.
            insertProperty("AcquisitionDateTime",
                           utcToLocalTimeIso8601(header.year, header.month, header.day, header.hour, header.minute,
                                                 header.second, header.milliseconds, header.utcOffsetMinutes));
            instrumentFamily_ = d.instrumentFamily;
            familySupportsMsMs_ = familySupportsMsMs(d.instrumentFamily);
            // An analysis without a variable catalogue describes no variable: the minimal set is
            // catalogued as placeholders.
            static const ZOR::VarTabDescBlock noDescriptions;
            descriptions_ = std::make_shared<VariableDescriptions>(
                header.variableDescriptions ? *header.variableDescriptions : noDescriptions, minimalVariables,
                minimalVariablesCount, allVariables, requested);
            headerSeen = true;
            break;
        }
        case ZOR::INSTRUMENT_INFO: {
            LogRecord(logger_, Level::TRACE) << "INSTRUMENT_INFO found.";
            reader.seek(reader.position());
            ZOR::InstrumentInfoBlock block;
            block.Read(reader);
            instrumentText1_ = block.texts[0];
            instrumentText3_ = block.texts[2];
            break;
        }
        default:
            break;
        }
        reader.advance();
    }

    // The third instrument text decides. If it is "-1", the header's number is used: 12345 gives
    // "-1.12345". If it contains a dot, such as "12.34", it is taken as it is. Otherwise the first
    // text goes in front: "A" and "77" give "A.77".
    std::string serial;
    if (instrumentText3_ == "-1")
        serial = "-1." + std::to_string(serialFallback_);
    else if (instrumentText3_.find('.') != std::string::npos)
        serial = instrumentText3_;
    else
        serial = instrumentText1_ + "." + instrumentText3_;
    // Written only after the loop, because the instrument block and the analysis header may come
    // in either order and the rule needs both.
    insertProperty("InstrumentSerialNumber", serial);

    // Reached with a flag unset only when the file ended first. The later scans cannot work
    // without the header's data, so the fill stops here.
    if (!compressionSeen || !headerSeen)
        MIVO_THROW(VanteqFileFormatError("Important blocks missing from main ZOR file."));
}

void CacheGenerator::Impl::populateReferenceTransformators(
    RefTrafoMap& refTrafos, const std::vector<std::shared_ptr<ZOR::CalibrationBlock>>& pool) {
    const Logger logger = Logger::getLogger("mivo.io.vanteq");
    // Counted before any entry can be skipped, so the number in a warning is the block's position
    // in the header, starting at 1.
    size_t number = 0;
    for (const auto& block : pool) {
        ++number;
        std::vector<unsigned char> blob(block->data.begin(), block->data.end());
        RefTrafoMap::Entry entry;
        // A damaged reference loses only the ranges it would give; the spectra keep their own calibrations.
        try {
            // Only standard exceptions are turned into a warning. Anything else leaves the
            // function and ends the fill.
            entry.transformator = deserialize_(blob);
        } catch (const std::exception& e) {
            LogRecord(logger, Level::WARN) << "Skipping reference calibration #" << number
                                           << " of the analysis header: " << e.what();
            continue;
        }
        // A reference no model can read, or one without its measurement mode, cannot be keyed.
        if (!entry.transformator) {
            LogRecord(logger, Level::WARN) << "Skipping reference calibration #" << number
                                           << " of the analysis header: no calibration model reads it.";
            continue;
        }
        const auto mode = entry.transformator->GetMeasurementModeInfo();
        if (!mode) {
            LogRecord(logger, Level::WARN) << "Skipping reference calibration #" << number
                                           << " of the analysis header: it has no measurement mode.";
            continue;
        }
        // The four fields must have the same meaning as in the keys makeAcquisitionKey builds from
        // the extra records, since lookup compares the two. A difference would make every lookup
        // miss without an error.
        AcquisitionKey key;
        key.polarity = mode->GetPolarity();
        key.scanMode = mode->GetScanMode();
        key.acquisitionMode = mode->GetAcquisitionMode();
        key.msLevel = mode->GetMSMSLevel();
        LogRecord(logger, Level::TRACE) << "Populating RefTrafos for " << key;
        // The bytes are moved, not copied, which is possible because the deserializer has finished
        // with them. Of two references with the same key, the first is kept.
        entry.blob = std::move(blob);
        refTrafos.add(key, std::move(entry));
    }
}

// ---- index scan ----

void CacheGenerator::Impl::stopBufferingRows(CppSQLite3Statement& spectraInsert) {
    // The rows buffered so far are written with their ten index columns only; the extra scan fills
    // in the rest by update. This runs before the row that broke the order is inserted, so the
    // table gets the rows in the order of the index.
    for (const SpectrumRow& row : rows_) {
        row.bind(spectraInsert, SpectrumRow::ID, SpectrumRow::INDEX_COLUMNS, 1);
        spectraInsert.executeUpdate();
    }
    rowsBuffered_ = false;
    // Swapping with an empty vector frees the memory at once; clear() would keep the capacity.
    std::vector<SpectrumRow>().swap(rows_);
}

// Returns null when no row has the id. The pointer refers into rows_ and is good only until that
// vector changes. The test for id >= 1 keeps id 0 from giving the index -1.
SpectrumRow* CacheGenerator::Impl::bufferedRow(int64_t id) {
    // Ids usually count 1, 2, 3, ...; otherwise they rise and a binary search finds the row.
    if (id >= 1 && id <= static_cast<int64_t>(rows_.size()) && rows_[static_cast<size_t>(id - 1)].id() == id)
        return &rows_[static_cast<size_t>(id - 1)];
    // With ids 5, 7, 9 the id 7 lies beyond the three rows of the direct test and is found here.
    // With ids 1, 3, 5 the id 2 lands on the row of 3, and the comparison below turns that into
    // null.
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), id,
                                     [](const SpectrumRow& row, int64_t v) { return row.id() < v; });
    return it != rows_.end() && it->id() == id ? &*it : nullptr;
}

// A spectrum without a record in the extra file still has its eight extra columns unset, and they
// are written as NULL.
void CacheGenerator::Impl::insertBufferedRows(CppSQLite3Statement& spectraFullInsert) {
    for (const SpectrumRow& row : rows_) {
        row.bind(spectraFullInsert, SpectrumRow::ID, SpectrumRow::COLUMNS, 1);
        spectraFullInsert.executeUpdate();
    }
    std::vector<SpectrumRow>().swap(rows_);
}

// Finishes the spectrum being collected. An index spectrum is complete only when the next one
// begins or the file ends, so this is called at both places; with nothing pending it returns at
// once.
void CacheGenerator::Impl::flushPendingSpectrum(CppSQLite3Statement& spectraInsert) {
    if (!pendingCondition_)
        return;
    // For ids 1, 2, 5, 3 the last one meets 5 at the end of the buffer: rows 1, 2 and 5 go to the
    // table and 3 is inserted directly after them. An equal id also ends the buffering, so the
    // repeat reaches the table's key check.
    if (rowsBuffered_ && !rows_.empty() && rows_.back().id() >= pendingRow_.id())
        stopBufferingRows(spectraInsert);
    if (rowsBuffered_) {
        rows_.push_back(pendingRow_);
    } else {
        pendingRow_.bind(spectraInsert, SpectrumRow::ID, SpectrumRow::INDEX_COLUMNS, 1);
        spectraInsert.executeUpdate();
    }
    // Remembered under the index number, not the id, because the extra scan tests the set with its
    // number minus 1.
    if (!hasArrays_)
        conditionsWithoutArrays_.insert(*pendingCondition_);
    pendingCondition_ = boost::none;
    hasArrays_ = false;
}

void CacheGenerator::Impl::indexScan(const fs::path& idxPath, SpectraStatements& stmts) {
    ZORBlockedReader reader(idxPath, ZORBlockedReader::Access::sequential);
    LogRecord(logger_, Level::TRACE) << "IDX file opened successfully.";
    stmts.spectraInsert = db_.prepareStatement(
        "INSERT INTO Spectra (Id, Segment, LineIndexId, LineIntensityId, LineIndexWidthId, LinePeakAreaId, "
        "LineSnrId, LineMzId, ProfileIntensityId, ProfileMzId) VALUES (?,?,?,?,?,?,?,?,?,?)");
    // The eight columns are in the order of SpectrumRow from RT on, and the Id is parameter 9.
    stmts.spectraUpdate = db_.prepareStatement(
        "UPDATE Spectra SET Rt = ?, AcquisitionKey = ?, Parent = ?, MzAcqRangeLower = ?, MzAcqRangeUpper = ?, "
        "SumIntensity = ?, MaxIntensity = ?, TransformatorId = ? WHERE Id = ?");
    // The eighteen columns follow SpectrumRow::Column from first to last, so one bind() call fills
    // them all.
    stmts.spectraFullInsert = db_.prepareStatement(
        "INSERT INTO Spectra (Id, Segment, LineIndexId, LineIntensityId, LineIndexWidthId, LinePeakAreaId, "
        "LineSnrId, LineMzId, ProfileIntensityId, ProfileMzId, Rt, AcquisitionKey, Parent, MzAcqRangeLower, "
        "MzAcqRangeUpper, SumIntensity, MaxIntensity, TransformatorId) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    stmts.transformatorsInsert = db_.prepareStatement("INSERT INTO Transformators (Blob) VALUES (?)");
    stmts.stepsInsert = db_.prepareStatement(
        "INSERT INTO Steps (TargetSpectrum,Number,IsolationType,ReactionType,MsLevel,Mass) VALUES (?,?,?,?,?,?)");
    CppSQLite3Statement& insert = stmts.spectraInsert;

    currentSegment_ = boost::none;
    pendingCondition_ = boost::none;
    hasArrays_ = false;
    rowsBuffered_ = true;
    rows_.clear();
    // Before the container, resources are read by their headers; after it, each one is an index
    // entry until the file ends. The flag is not set back.
    bool inContainer = false;
    uint64_t lineCount = 0;
    uint64_t profileCount = 0;
    for (;;) {
        const uint64_t contained = reader.nextResource();
        if (contained == 0)
            break;
        if (!inContainer) {
            const ZOR::_RESOURCE_HEADER head = ZOR::readResourceHeader(reader);
            LogRecord(logger_, Level::TRACE) << "IDX resource type = 0x" << hex(head.type);
            if (head.type == TYPE_IDX_CONTAINER)
                inContainer = true;
            else if (head.type != TYPE_SKIPPED_RESOURCE && head.type != TYPE_IDX_SKIPPED)
                LogRecord(logger_, Level::WARN) << "Skipping unexpected data in RESOURCE_HEADER with: "
                                                << "Type = 0x" << hex(head.type);
            // The container's own header is passed as well, so that the next round begins with the
            // first entry.
            reader.advance();
            continue;
        }
        ZOR::IndexEntry entry;
        entry.Read(reader);
        LogRecord(logger_, Level::TRACE) << "IDX: entry type = 0x" << hex(entry.indexedType);
        if (contained != INDEX_ENTRY_DATA_SIZE)
            LogRecord(logger_, Level::WARN) << "IDX: contained data size non-zero, expected zero.";
        switch (entry.indexedType) {
        case ZOR::RESTYPE_SEGMENT_CONDITION:
            LogRecord(logger_, Level::TRACE) << "IDX: RESTYPE_SEGMENT_CONDITION found.";
            // The segment number is counted here, starting at 1, and not read from the entry.
            currentSegment_ = currentSegment_ ? *currentSegment_ + 1 : 1;
            break;
        case ZOR::RESTYPE_SPECTRUM_CONDITION:
            LogRecord(logger_, Level::TRACE) << "IDX: RESTYPE_SPECTRUM_CONDITION #" << entry.entryIndexNo;
            // The previous spectrum must be stored before its row is reused for this one.
            flushPendingSpectrum(insert);
            // Clearing the bits drops the array ids of the previous spectrum. Otherwise a spectrum
            // without a profile would inherit the profile ids of the one before.
            pendingRow_.present = 0;
            // Index entries count from 0 and spectrum ids from 1, so entry 0 becomes id 1. The
            // cast keeps the sum within 32 bits before it is widened.
            pendingRow_.setInt(SpectrumRow::ID, static_cast<uint32_t>(entry.entryIndexNo + 1u));
            // A spectrum that comes before the first segment condition keeps NULL as its segment.
            if (currentSegment_)
                pendingRow_.setInt(SpectrumRow::SEGMENT, *currentSegment_);
            pendingCondition_ = entry.entryIndexNo;
            break;
        case ZOR::RESTYPE_LINE_SPECTRUM: {
            LogRecord(logger_, Level::TRACE) << "IDX: RESTYPE_LINE_SPECTRUM";
            // The six ids share the block's offset and differ in the kind: offset 0x2000 gives
            // 0x1000000000002000 for the index and 0x1600000000002000 for the m/z. The kinds used
            // are below 0x80, so the ids stay positive as SQLite's signed integers.
            const uint64_t offset = entry.blockOffset;
            pendingRow_.setInt(SpectrumRow::LINE_INDEX, static_cast<int64_t>(makeArrayId(offset, LineIndexId)));
            pendingRow_.setInt(SpectrumRow::LINE_INTENSITY,
                               static_cast<int64_t>(makeArrayId(offset, LineIntensityId)));
            pendingRow_.setInt(SpectrumRow::LINE_INDEX_WIDTH,
                               static_cast<int64_t>(makeArrayId(offset, LineIndexWidthId)));
            pendingRow_.setInt(SpectrumRow::LINE_PEAK_AREA,
                               static_cast<int64_t>(makeArrayId(offset, LinePeakAreaId)));
            pendingRow_.setInt(SpectrumRow::LINE_SNR, static_cast<int64_t>(makeArrayId(offset, LineSnrId)));
            pendingRow_.setInt(SpectrumRow::LINE_MZ, static_cast<int64_t>(makeArrayId(offset, LineMzId)));
            hasArrays_ = true;
            ++lineCount;
            break;
        }
        case ZOR::RESTYPE_SCAN_SPECTRUM: {
            LogRecord(logger_, Level::TRACE) << "IDX: RESTYPE_SCAN_SPECTRUM";
            // Added to the same pending row as the line ids, so a spectrum with both blocks has
            // both groups of ids.
            const uint64_t offset = entry.blockOffset;
            pendingRow_.setInt(SpectrumRow::PROFILE_INTENSITY,
                               static_cast<int64_t>(makeArrayId(offset, ProfileIntensityId)));
            pendingRow_.setInt(SpectrumRow::PROFILE_MZ, static_cast<int64_t>(makeArrayId(offset, ProfileMzId)));
            hasArrays_ = true;
            ++profileCount;
            break;
        }
        // Known types that do not belong to a spectrum; they are passed without the warning below.
        case ZOR::INSTRUMENT_INFO:
        case TYPE_IDX_IGNORED_A:
        case ZOR::ANALYSIS_HEADER:
        case TYPE_IDX_IGNORED_B:
            break;
        default:
            LogRecord(logger_, Level::WARN) << "Skipping unexpected data in FILE_CONTAINER_INDEX_ENTRY with: "
                                            << "Type = 0x" << hex(entry.indexedType) << ", EntryIndexNo = 0x"
                                            << hex(entry.entryIndexNo);
            break;
        }
        reader.advance();
    }
    // No further condition follows the last spectrum, so without this call it would be lost.
    flushPendingSpectrum(insert);
    LogRecord(logger_, Level::TRACE) << "Index file scanned successfully: " << lineCount << " line spectra, "
                                     << profileCount << " profile spectra.";
}

// ---- extra scan ----

void CacheGenerator::Impl::extraScan(const fs::path& xtrPath, SpectraStatements& stmts, RefTrafoMap& refTrafos) {
    ZORBlockedReader reader(xtrPath, ZORBlockedReader::Access::sequential);
    LogRecord(logger_, Level::TRACE) << "XTR file opened successfully.";
    CppSQLite3Statement& spectraUpdate = stmts.spectraUpdate;
    // One row serves for all records; its bits are cleared for each, so no value carries over.
    SpectrumRow updateRow;
    // The latest MS^1 spectrum, as its spectrum number minus 1.
    bool haveMs1 = false;
    uint32_t latestMs1 = 0;
    // These four flags limit their messages to one per analysis, as the same condition would often
    // repeat for thousands of spectra.
    bool familyReported = false;
    bool missingMs1Reported = false;
    bool missingReferenceReported = false;
    bool missingTransformatorReported = false;
    bool inContainer = false;
    ZOR::QuickInfoRecord record;
    std::vector<unsigned char> blob;
    SpectrumCalibrationCache calibrations(deserialize_);
    for (;;) {
        if (reader.nextResource() == 0)
            break;
        if (!inContainer) {
            const ZOR::_RESOURCE_HEADER head = ZOR::readResourceHeader(reader);
            if (head.type == TYPE_XTR_CONTAINER)
                inContainer = true;
            else if (head.type != TYPE_SKIPPED_RESOURCE && head.type != TYPE_XTR_SKIPPED)
                LogRecord(logger_, Level::WARN) << "Skipping unexpected data in RESOURCE_HEADER with: "
                                                << "Type = 0x" << hex(head.type);
            reader.advance();
            continue;
        }
        record.Read(reader);
        // Back to the numbering of the index entries, so that n can be compared with
        // conditionsWithoutArrays_. Spectrum 7 has n = 6, and the id is formed again below as n +
        // 1.
        const uint32_t n = record.spectrumNumber - 1u;
        LogRecord(logger_, Level::TRACE) << "Quickinfo entry for spectrum condition #" << n;

        record.calibrationBlobInto(blob);
        // One Transformators row is written per record, even if the same bytes came before. Its
        // row id must be read before the next insert on the connection, which would replace it.
        bindBytes(stmts.transformatorsInsert, 1, blob);
        stmts.transformatorsInsert.executeUpdate();
        const int64_t transformatorId = db_.lastInsertRowId();

        const AcquisitionKey key = makeAcquisitionKey(record);
        SpectrumRow& update = updateRow;
        update.present = 0;
        // With a timebase of 0.001 s, a raw time of 120000 is stored as 120 s.
        update.setReal(SpectrumRow::RT, static_cast<double>(record.retentionTime) * timebase_);
        update.setInt(SpectrumRow::ACQUISITION_KEY, keys_->getOrAdd(key));
        if (record.msLevel != 0) {
            if (!familyReported) {
                familyReported = true;
                if (familySupportsMsMs_)
                    LogRecord(logger_, Level::TRACE) << "Instrument family " << instrumentFamily_
                                                     << ": assuming Auto-MS/MS measurement.";
                else
                    LogRecord(logger_, Level::DEBUG)
                        << "Can't interpret MS/MS metadata; unsupported instrument family " << instrumentFamily_
                        << " - filling only masses in 'Steps' table, leaving 'Spectra.Parent' empty.";
            }
            // Example: MS spectrum 7 sets latestMs1 to 6, and the MS/MS spectra 8 and 9 after it
            // both get parent 7. The value is widened before 1 is added, so the sum cannot wrap at
            // 32 bits.
            if (haveMs1) {
                if (familySupportsMsMs_)
                    update.setInt(SpectrumRow::PARENT, static_cast<int64_t>(latestMs1) + 1);
            } else if (!missingMs1Reported) {
                missingMs1Reported = true;
                LogRecord(logger_, Level::WARN)
                    << "Encountered MS^n (n>1) spectrum without preceding MS^1 spectrum. Leaving 'Spectra.Parent' "
                       "empty; not printing more warnings of this type.";
            }
        } else {
            // Set by every MS spectrum, including one without arrays, so the parent is simply the
            // nearest MS record before it in the file.
            haveMs1 = true;
            latestMs1 = n;
        }

        if (conditionsWithoutArrays_.count(n) == 0) {
            // The reference is preferred to the spectrum's own calibration, which is deserialized
            // only when no reference fits.
            boost::shared_ptr<mivo::calibration::ICalibrationTransformator> transformator = refTrafos.lookup(key);
            if (!transformator) {
                if (!missingReferenceReported) {
                    missingReferenceReported = true;
                    LogRecord(logger_, Level::DEBUG) << "Can't find reference transformator for " << key
                                                     << ". Using spectrum transformator.";
                }
                const SpectrumCalibrationCache::Outcome& outcome = calibrations.get(blob);
                if (outcome.failed)
                    LogRecord(logger_, Level::DEBUG) << "Exception while deserializing spectrum transformator: "
                                                     << outcome.message;
                else
                    transformator = outcome.transformator;
            }
            // Still null here if the spectrum's own calibration failed or gave nothing. Both cases
            // leave the range NULL, and the intensities below are stored all the same.
            if (transformator) {
                int64_t lower = 0;
                int64_t upper = 0;
                std::string failure;
                if (acquisitionRange(*transformator, record, lower, upper, failure)) {
                    update.setInt(SpectrumRow::MZ_LOWER, lower);
                    update.setInt(SpectrumRow::MZ_UPPER, upper);
                } else {
                    // One spectrum's calibration must not make the whole analysis unreadable.
                    LogRecord(logger_, Level::WARN) << "Spectrum " << n + 1u << ": " << failure
                                                    << " Leaving MzAcqRange empty.";
                }
            } else if (!missingTransformatorReported) {
                missingTransformatorReported = true;
                LogRecord(logger_, Level::DEBUG) << "Spectrum has no transformator. Leaving MzAcqRange empty.";
            }
            update.setReal(SpectrumRow::SUM_INTENSITY, static_cast<double>(record.summedIntensity));
            update.setReal(SpectrumRow::MAX_INTENSITY, static_cast<double>(record.maximumIntensity));
        }
        // Points to the spectrum's own calibration, even when a reference was used for the m/z
        // range.
        update.setInt(SpectrumRow::TRANSFORMATOR, transformatorId);
        const int64_t id = static_cast<uint32_t>(n + 1u);
        if (rowsBuffered_) {
            // A record whose number matches no spectrum changes no row.
            if (SpectrumRow* row = bufferedRow(id))
                row->takeExtraColumns(update);
        } else {
            // COLUMNS - RT is 18 - 10 = 8, so parameters 1 to 8 are filled and the Id goes into 9.
            // Columns not set for this record are written as NULL.
            update.bind(spectraUpdate, SpectrumRow::RT, SpectrumRow::COLUMNS - SpectrumRow::RT, 1);
            spectraUpdate.bindInt64(9, id);
            spectraUpdate.executeUpdate();
        }

        // One row per precursor mass: masses 500 and 200 give number 0 with level 1 and number 1
        // with level 2. A record without precursors adds none.
        for (size_t i = 0; i < record.precursorMasses.size(); ++i) {
            CppSQLite3Statement& steps = stmts.stepsInsert;
            steps.bindInt64(1, static_cast<uint32_t>(n + 1u));
            steps.bindInt64(2, static_cast<int64_t>(i));
            // For a family whose metadata cannot be interpreted, the types and the level are -1
            // and only the number and mass have a meaning.
            const int64_t supported = familySupportsMsMs_ ? 1 : -1;
            steps.bindInt64(3, supported);
            steps.bindInt64(4, supported);
            steps.bindInt64(5, familySupportsMsMs_ ? static_cast<int64_t>(i) + 1 : -1);
            steps.bindDouble(6, static_cast<double>(record.precursorMasses[i]));
            steps.executeUpdate();
        }
        reader.advance();
    }
    LogRecord(logger_, Level::TRACE) << "XTR file scanned successfully.";
}

// Each reference in use becomes a row of Transformators, like the spectra's own calibrations, plus
// a row that ties it to its acquisition key. References that no spectrum needed are left out.
void CacheGenerator::Impl::insertReferenceTransformators(RefTrafoMap& refTrafos,
                                                         CppSQLite3Statement& transformatorsInsert) {
    CppSQLite3Statement insert =
        db_.prepareStatement("INSERT INTO ReferenceTransformators (AcquisitionKey,TransformatorId) VALUES (?,?)");
    for (const RefTrafoMap::Map* map : {&refTrafos.ms(), &refTrafos.msms()}) {
        for (const auto& item : *map) {
            if (!item.second.used)
                continue;
            bindBytes(transformatorsInsert, 1, item.second.blob);
            transformatorsInsert.executeUpdate();
            // Read before the insert below, which would replace the connection's last row id.
            const int64_t transformatorId = db_.lastInsertRowId();
            insert.bindInt64(1, keys_->find(item.first));
            insert.bindInt64(2, transformatorId);
            insert.executeUpdate();
        }
    }
    insert.finalizeStatement();
}

// Writes the ids that Spectra.AcquisitionKey already refers to, so it has to follow the extra scan
// that gave them out.
void CacheGenerator::Impl::insertAcquisitionKeys() {
    CppSQLite3Statement insert = db_.prepareStatement(
        "INSERT INTO AcquisitionKeys (Id,Polarity,ScanMode,AcquisitionMode,MsLevel) VALUES (?,?,?,?,?)");
    for (const AcquisitionKeyMap::Entry& entry : *keys_) {
        insert.bindInt64(1, entry.id);
        insert.bindInt64(2, entry.key.polarity);
        insert.bindInt64(3, entry.key.scanMode);
        insert.bindInt64(4, entry.key.acquisitionMode);
        insert.bindInt64(5, entry.key.msLevel);
        insert.executeUpdate();
    }
    insert.finalizeStatement();
}

// ---- variables ----

void CacheGenerator::Impl::variableScan(ZORBlockedReader& reader) {
    const Logger logger = Logger::getLogger("mivo.io.vanteq.vartab");
    // The index scan has used the same member for its own count, so it is cleared to begin again
    // at segment 1.
    currentSegment_ = boost::none;
    for (;;) {
        if (reader.nextResource() == 0)
            break;
        const ZOR::_RESOURCE_HEADER head = ZOR::readResourceHeader(reader);
        // The end marker finishes the scan, so the rest of the file is not walked.
        if (head.type == TYPE_END_OF_CONDITIONS_A || head.type == TYPE_END_OF_CONDITIONS_B) {
            reader.advance();
            break;
        }
        if (head.type == ZOR::RESTYPE_SEGMENT_CONDITION) {
            reader.seek(reader.position());
            ZOR::SegmentConditionBlock block;
            block.Read(reader);
            const uint32_t n = block.segmentNumber;
            LogRecord(logger, Level::TRACE) << "ZOR: segment condition #" << n;
            // The segments are counted independently and the file's number must agree. Segments 1
            // and 3 in a row fail, because 2 is expected at the second.
            currentSegment_ = currentSegment_ ? *currentSegment_ + 1 : 1;
            if (static_cast<int64_t>(n) != *currentSegment_)
                MIVO_THROW(std::runtime_error("Expected consecutive numbering of segments starting at one."));
            const VariableSettings settings(descriptions_, *keys_, block);
            settings.logSettings();
            copySegmentVariables(settings);
        } else if (head.type == ZOR::RESTYPE_SPECTRUM_CONDITION) {
            reader.seek(reader.position());
            ZOR::SpectrumConditionBlock block;
            block.Read(reader);
            LogRecord(logger, Level::TRACE) << "ZOR: Spectrum condition #" << static_cast<int32_t>(block.spectrumNumber)
                                            << " for segment #" << block.segmentNumber;
            // A spectrum condition must lie within its own segment. One that comes before the
            // first segment, or names another than the current one, ends the fill.
            if (!currentSegment_ || *currentSegment_ != static_cast<int64_t>(block.segmentNumber))
                MIVO_THROW(std::runtime_error("File format problem: expected different segment."));
            const VariableSettings settings(descriptions_, *keys_, block);
            settings.logSettings();
            copySpectrumVariables(settings, block.spectrumNumber);
        }
        reader.advance();
    }
}

// Stores the settings of one segment. They belong to an acquisition key, so one without a key is
// skipped with a warning, as is a name without a description; the other settings are still stored.
void CacheGenerator::Impl::copySegmentVariables(const VariableSettings& settings) {
    for (const auto& setting : settings.getSettings()) {
        const std::string& name = setting.first;
        if (setting.second.acquisitionKeyId == NO_ACQUISITION_KEY) {
            LogRecord(logger_, Level::WARN) << "copySegmentVariables(): unexpected setting of " << name
                                            << " for AK = -1. Skipping.";
            continue;
        }
        const boost::optional<const VariableInfo&> info = descriptions_->findByName(name);
        if (!info) {
            LogRecord(logger_, Level::WARN) << "copySegmentVariables(): no variable info for " << name
                                            << ". Skipping.";
            continue;
        }
        // The id and the type come from the description, the value and the key from the setting.
        insertAnyLogged(setting.second.acquisitionKeyId, info->variableId, info->type, setting.second.value);
    }
}

void CacheGenerator::Impl::insertAnyLogged(uint32_t acquisitionKeyId, uint32_t variableId, VariableType type,
                                           const boost::any& value) {
    // The segment is not a parameter but the scan's current one. The variable scan sets it before
    // it calls copySegmentVariables, so it has a value here.
    perSegAcqKeyInsert_.bindInt64(1, *currentSegment_);
    perSegAcqKeyInsert_.bindInt64(2, acquisitionKeyId);
    perSegAcqKeyInsert_.bindInt64(3, variableId);
    try {
        insertAnyIntoSQLite(perSegAcqKeyInsert_, 4, type, value);
    } catch (const CppSQLite3Exception& e) {
        // A constraint error is taken as a second definition of the same variable: the first value
        // stays and the scan goes on. Other database errors, such as a full disk, must not be
        // passed over and are raised again.
        if (e.errorCode() != SQLITE_CONSTRAINT_CODE)
            throw;
        if (!segmentDuplicateReported_) {
            segmentDuplicateReported_ = true;
            LogRecord(logger_, Level::WARN)
                << "ZOR contains multiply defined per-segment variable (schema variable ID = " << variableId
                << "). Ignoring this and all other duplicates.";
        }
    }
}

// The counterpart of copySegmentVariables for one spectrum, with the test reversed: these settings
// carry no acquisition key, and one that does is skipped with a warning.
void CacheGenerator::Impl::copySpectrumVariables(const VariableSettings& settings, uint32_t spectrumNumber) {
    for (const auto& setting : settings.getSettings()) {
        const std::string& name = setting.first;
        if (setting.second.acquisitionKeyId != NO_ACQUISITION_KEY) {
            LogRecord(logger_, Level::WARN) << "copySpectrumVariables(): unexpected setting of " << name
                                            << " for AK != -1. Skipping.";
            continue;
        }
        const boost::optional<const VariableInfo&> info = descriptions_->findByName(name);
        if (!info) {
            LogRecord(logger_, Level::WARN) << "copySpectrumVariables(): no variable info for " << name
                                            << ". Skipping.";
            continue;
        }
        // The number is stored as the condition block gives it, with no 1 added, unlike the
        // numbers taken from the index entries.
        perSpectrumInsert_.bindInt64(1, spectrumNumber);
        perSpectrumInsert_.bindInt64(2, info->variableId);
        try {
            // The value is parameter 3 here and 4 in the segment insert, which has the acquisition
            // key as an extra column.
            insertAnyIntoSQLite(perSpectrumInsert_, 3, info->type, setting.second.value);
        } catch (const CppSQLite3Exception& e) {
            if (e.errorCode() != SQLITE_CONSTRAINT_CODE)
                throw;
            if (!spectrumDuplicateReported_) {
                spectrumDuplicateReported_ = true;
                LogRecord(logger_, Level::WARN) << "ZOR contains multiply defined variable " << name
                                                << ". Ignoring this and all other duplicates.";
            }
        }
    }
}

void CacheGenerator::Impl::insertSupportedVariables() {
    // No column names are given, so the eight values must follow the order in which the schema
    // declares the table's columns.
    CppSQLite3Statement insert = db_.prepareStatement("INSERT INTO SupportedVariables VALUES (?,?,?,?,?,?,?,?)");
    for (const auto& item : descriptions_->entries()) {
        const VariableInfo& info = item.second;
        const ZOR::VarTabDescEntryBlock& d = info.description;
        const std::string dimension = windows1252ToUtf8(d.displayDimension);
        LogRecord(logger_, Level::TRACE) << "Supported variable ID = " << info.variableId
                                         << ", permname = " << d.permanentName << ", dimension = " << dimension;
        insert.bindInt64(1, info.variableId);
        insert.bindText(2, d.permanentName.c_str());
        // The type as a number tells a reader of the cache in which form insertAnyIntoSQLite
        // stored the values of this variable.
        insert.bindInt64(3, static_cast<int64_t>(info.type));
        insert.bindText(4, d.displayGroupName.c_str());
        insert.bindText(5, d.displayName.c_str());
        insert.bindText(6, d.displayValueText.c_str());
        insert.bindText(7, d.displayFormat.c_str());
        insert.bindText(8, dimension.c_str());
        insert.executeUpdate();
    }
    insert.finalizeStatement();
}

// ---- public ----

CacheGenerator::CacheGenerator(const fs::path& zorPath, CppSQLite3DB& db, bool allVariables,
                               const std::unordered_set<std::string>& requested,
                               TransformatorDeserializer deserializer)
    : impl_(new Impl(zorPath, db, allVariables, requested, std::move(deserializer))) {}

// Defined here, where Impl is a complete type, because destroying the held pointer needs its
// destructor.
CacheGenerator::~CacheGenerator() = default;

boost::shared_ptr<mivo::calibration::ICalibrationTransformator>
deserializeTransformatorBlob(const std::vector<unsigned char>& blob) {
    // One per thread: making a serializer makes its factory, which costs about as much as
    // reading a small blob, and reading one changes neither.
    thread_local const auto serialization =
        boost::make_shared<mivo::calibration::Transformation::CalibrationTransformatorFactorySerialization>();
    return serialization->DeserializeFromBlob(blob);
}

std::string utcToLocalTimeIso8601(uint16_t year, uint16_t month, uint16_t day, uint32_t hour, uint32_t minute,
                                  uint32_t second, uint32_t millisecond, int32_t utcOffsetMinutes) {
    // Widened before the sign is changed: the negative of the smallest 32-bit integer does not fit
    // into 32 bits.
    const int64_t offset = utcOffsetMinutes;
    const int64_t absOffset = offset < 0 ? -offset : offset;
    if (absOffset >= 1440)
        MIVO_THROW(std::out_of_range("Time-zone offset > 23:59."));
    namespace pt = boost::posix_time;
    // Boost raises an error for a date that does not exist, such as 30 February, so a damaged
    // header date ends here.
    const boost::gregorian::date date(year, month, day);
    const pt::ptime utc(date, pt::hours(hour) + pt::minutes(minute) + pt::seconds(second) +
                                  pt::milliseconds(millisecond));
    // The date moves with the time: 1 March 23:30 UTC with an offset of 60 minutes becomes 2 March
    // 00:30.
    const pt::ptime local = utc + pt::minutes(offset);
    char suffix[16];
    // The sign comes from the offset itself and the digits from its absolute value, so that -30
    // gives "-00:30", which the hours alone could not show. An offset of -90 gives "-01:30" and 0
    // gives "+00:00".
    std::snprintf(suffix, sizeof suffix, "%c%02d:%02d", offset >= 0 ? '+' : '-', static_cast<int>(absOffset / 60),
                  static_cast<int>(absOffset % 60));
    return mivo::sys::posix::toIsoExtendedString(local, 5) + suffix;
}

}}} // namespace mivo::io::vanteq
