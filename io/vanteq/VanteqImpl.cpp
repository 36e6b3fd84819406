// Opening an analysis and reading its stored arrays: the main raw file stays open,
// the cache is shared with the life cycle that made it, and the last line field and
// the last scan block are kept so that counting, typing and reading one id touch the
// file once.
#include "io/vanteq/VanteqImpl.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/calibration-access/CalibrationReaderSqlite.h"
#include "io/calibrator-ami-reader/CalibratorAmiReader.h"
#include "io/vanteq/SQLiteCache.h"
#include "io/vanteq/VanteqExceptions.h"
#include "io/vanteq/compression/CompressorFactory.h"
#include "logger/LogRecord.h"
#include "sqlite/CppSQLite3.h"

#include <boost/uuid/string_generator.hpp>

#include <stdexcept>
#include <type_traits>

namespace mivo { namespace io {

using logging::Level;
using logging::LogRecord;

VanteqImpl::VanteqImpl(const logging::Logger& logger_, const boost::filesystem::path& analysisPath,
                       Vanteq::CalibrationPrefs calibrationPrefs_, const Vanteq::VariablesPrefs& variablesPrefs,
                       std::shared_ptr<CppSQLite3DB> openCache)
    : logger(logger_),
      idLogger(logging::Logger::getLogger("mivo.io.vanteq.id")),
      zorPath(checkAndGetZorPath(analysisPath)),
      reader(zorPath),
      calibrationPrefs(std::move(calibrationPrefs_)),
      blobReader(currentTransformatorBlobReader()),
      rowBounds(currentSpectrumRowBounds()) {
    try {
        if (openCache) {
            cache = std::move(openCache);
        } else {
            bool isTemporary = false;
            std::unique_ptr<CppSQLite3DB> db =
                Vanteq::getValidSQLiteCache(zorPath, cachePath, &isTemporary, variablesPrefs);
            if (!db)
                MIVO_THROW(VanteqCacheError("mivo::io::Vanteq::getValidSQLiteCache() returned nullptr."));
            if (isTemporary)
                makeTemporaryCacheHandle(cache, std::move(db), cachePath);
            else
                makePersistentCacheHandle(cache, std::move(db));
        }
        LogRecord(logger, Level::TRACE) << "Using SQLite cache: " << cachePath;
        // One read transaction for the life of the analysis: outside one, SQLite locks,
        // checks and unlocks the file for every statement. It blocks nobody who matters:
        // a cache is never changed in place, only replaced by a new file under its name.
        cache->executeUpdate("BEGIN");

        CppSQLite3Query info = cache->executeQuery("SELECT Compressor FROM Info");
        if (info.isAtEnd() || info.isColumnNull(0))
            MIVO_THROW(VanteqCacheError("Compressor ID not in SQLite cache."));
        compressorId = info.columnText(0);
        info.finalizeQuery();
        if (!compressorId.empty())
            compressor = compression::makeCompressor(boost::uuids::string_generator()(compressorId));

        initCalibrationReader();
    } catch (const CppSQLite3Exception& e) {
        MIVO_THROW(VanteqCacheError(std::string("CppSQLite3Exception: ") + e.what()));
    }
}

VanteqImpl::~VanteqImpl() {
    // The statements go first, then the transaction ends, before the cache handle lets go.
    spectrumLookups.clear();
    blobQuery.reset();
    blobsAhead.statement.reset();
    if (!cache)
        return;
    try {
        cache->executeUpdate("COMMIT");
    } catch (...) {
    }
}

void VanteqImpl::checkId(uint64_t id, const char* operation) const {
    if (arrayIdKind(id) != 0) {
        if (idLogger.isEnabled(Level::TRACE))
            LogRecord(idLogger, Level::TRACE) << operation << ": " << arrayIdText(id);
        return;
    }
    checkArrayIdKind(id);
}

bool VanteqImpl::seekLineField(uint64_t id) {
    if (id == lineFieldId) {
        reader.seek(lineBlock.dataOffset());
        return lineFieldFound;
    }
    // Forgotten first, so that a read that fails half-way is repeated on the next request.
    lineFieldId = 0;
    lineFieldFound = false;
    reader.seek(arrayIdOffset(id));
    const bool found = lineBlock.ReadHeaderAndSeekToFieldData(reader, arrayIdKind(id));
    lineFieldFound = found;
    lineFieldId = id;
    return found;
}

void VanteqImpl::loadScanBlock(uint64_t offset) {
    if (offset == scanBlockOffset)
        return;
    // The offset is recorded only after a complete read: a failed read is tried again.
    scanBlockOffset = 0;
    reader.seek(offset);
    // The block lives no longer than the reader, so raw values may stay in the mapped file.
    scanBlock.ReadInPlace(reader, compressor);
    scanBlockOffset = offset;
}

template <class T>
void VanteqImpl::lowLevelReadNativeArrayData(uint64_t id, std::vector<T>& out) {
    switch (arrayIdKind(id)) {
    case LineMzId:
    case ProfileMzId:
        MIVO_THROW(std::runtime_error("ProfileMZ and LineMZ have no on-disk representation."));
    case ProfileIntensityId:
        scanBlock.template GetScanDataSave<T>(out);
        return;
    default: {
        // The line block checked that count values of the field's own type end inside the
        // block; another type would read other bytes than the field's.
        const uint64_t count = lineBlock.valueCount();
        const bool storedAsT = lineBlock.valueKind() == 2 ? std::is_same<T, double>::value
                                                          : std::is_same<T, float>::value;
        if (count != 0 && !storedAsT)
            MIVO_THROW(std::logic_error("Line field " + arrayIdText(id) + " is not stored as the requested type."));
        out.resize(static_cast<std::size_t>(count));
        // Elements are stored little-endian, the order of this platform.
        if (count != 0)
            reader.read(reinterpret_cast<char*>(out.data()), count * sizeof(T));
        return;
    }
    }
}

uint64_t VanteqImpl::storedValueCount(uint64_t id) const {
    if (arrayIdKind(id) == ProfileIntensityId)
        return static_cast<uint64_t>(scanBlock.GetNumberOfEntries());
    return lineBlock.valueCount();
}

template <class T>
void VanteqImpl::readStoredArrayInto(uint64_t id, T* dest) {
    if (arrayIdKind(id) == ProfileIntensityId) {
        scanBlock.CopyScanData(dest);
        return;
    }
    const uint64_t count = lineBlock.valueCount();
    if (count == 0)
        return;
    const bool doubles = lineBlock.valueKind() == 2;
    const uint64_t bytes = count * (doubles ? 8 : 4);
    // The line block checked that the field ends inside the block, so a mapped file holds it.
    const unsigned char* data = reader.view(lineBlock.dataOffset(), bytes);
    if (data == nullptr) {
        // Read whole before anything reaches dest, which a short read must leave untouched.
        lineFieldBytes.resize(static_cast<std::size_t>(bytes));
        reader.seek(lineBlock.dataOffset());
        reader.read(reinterpret_cast<char*>(lineFieldBytes.data()), bytes);
        data = lineFieldBytes.data();
    }
    if (doubles)
        MIVO::io::ZOR::convertStoredElements<T, double>(data, static_cast<std::size_t>(count), dest);
    else
        MIVO::io::ZOR::convertStoredElements<T, float>(data, static_cast<std::size_t>(count), dest);
}

template void VanteqImpl::readStoredArrayInto<unsigned int>(uint64_t, unsigned int*);
template void VanteqImpl::readStoredArrayInto<float>(uint64_t, float*);
template void VanteqImpl::readStoredArrayInto<double>(uint64_t, double*);

template void VanteqImpl::lowLevelReadNativeArrayData<unsigned int>(uint64_t, std::vector<unsigned int>&);
template void VanteqImpl::lowLevelReadNativeArrayData<float>(uint64_t, std::vector<float>&);
template void VanteqImpl::lowLevelReadNativeArrayData<double>(uint64_t, std::vector<double>&);

}} // namespace mivo::io
