// Storage handles: each open storage is registered under a lock with a token that is
// never handed out again, and removed before it is destroyed, so that every export
// can tell a live handle from a closed, zero or foreign one. One handle is used by one
// thread at a time; the lock only guards the registry, never an array read.
#include "io/vanteq-c/ArrayStorage.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq-c/CInterfaceFrame.h"
#include "logger/LogRecord.h"

#include <boost/thread/mutex.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace mivo { namespace io { namespace vanteq_c {

using logging::Level;
using logging::LogRecord;

namespace {

// A storage's address would come back for the next storage once it is freed, and a
// caller still holding the old value would silently read another analysis; a counter
// of 64 bits does not run out within a process.
boost::mutex registryMutex;
uint64_t lastToken = 0;
// Never destroyed: a storage the caller did not close must not be torn down at exit,
// after the loggers and caches it uses may already be gone.
std::unordered_map<uint64_t, std::unique_ptr<ArrayStorage>>& liveStorages() {
    static auto* storages = new std::unordered_map<uint64_t, std::unique_ptr<ArrayStorage>>;
    return *storages;
}

} // namespace

ArrayStorage::ArrayStorage(const boost::filesystem::path& analysisPath, Vanteq::CalibrationPrefs calibrationPrefs,
                           const Vanteq::VariablesPrefs& variablesPrefs)
    : facade(analysisPath, std::move(calibrationPrefs), variablesPrefs) {}

ArrayStorage::~ArrayStorage() { LogRecord(cDllLogger(), Level::TRACE) << "Instance destroyed."; }

template <> std::vector<double>& ArrayStorage::buffer<double>() { return doubleBuffer; }
template <> std::vector<float>& ArrayStorage::buffer<float>() { return floatBuffer; }
template <> std::vector<uint32_t>& ArrayStorage::buffer<uint32_t>() { return uint32Buffer; }

Vanteq::CalibrationPrefs makeCalibrationPrefs(bool rawCalibration) {
    Vanteq::CalibrationPrefs prefs;
    if (!rawCalibration) {
        prefs.selector = calibration::CalibrationStateSelector();
        prefs.useCalibratorAmi = true;
    }
    return prefs;
}

uint64_t openStorage(int rawCalibration, const char* analysisPath) {
    requireNonNull(analysisPath, "vanteq_array_open_storage", "analysis_path");
    LogRecord(cDllLogger(), Level::TRACE) << "Opening " << analysisPath << ", raw_calibration = " << rawCalibration;
    validateUtf8Argument(analysisPath);
    Vanteq::VariablesPrefs variables;
    variables.mode = 1;
    std::unique_ptr<ArrayStorage> storage(
        new ArrayStorage(pathFromUtf8(analysisPath), makeCalibrationPrefs(rawCalibration != 0), variables));
    LogRecord(cDllLogger(), Level::TRACE) << "Instance created.";
    boost::mutex::scoped_lock lock(registryMutex);
    const uint64_t handle = ++lastToken;
    liveStorages().emplace(handle, std::move(storage));
    return handle;
}

void closeStorage(uint64_t handle) {
    LogRecord(cDllLogger(), Level::TRACE) << "Closing handle " << handle;
    if (handle == 0)
        return;
    std::unique_ptr<ArrayStorage> storage;
    {
        boost::mutex::scoped_lock lock(registryMutex);
        const auto it = liveStorages().find(handle);
        if (it == liveStorages().end())
            return;
        storage = std::move(it->second);
        liveStorages().erase(it);
    }
    // Destroyed outside the lock: closing an analysis must not hold up the other handles.
    storage.reset();
}

ArrayStorage& storageOf(uint64_t handle) {
    boost::mutex::scoped_lock lock(registryMutex);
    const auto it = handle == 0 ? liveStorages().end() : liveStorages().find(handle);
    if (it == liveStorages().end())
        MIVO_THROW(std::invalid_argument("invalid storage handle " + std::to_string(handle)));
    return *it->second;
}

uint64_t getNumElements(uint64_t handle, uint64_t arrayId) { return storageOf(handle).facade.getArrayLength(arrayId); }

template <class T>
void readArray(uint64_t handle, uint64_t arrayId, T* dest) {
    // Stored arrays reach dest in one pass; the buffer carries the computed ones.
    ArrayStorage& storage = storageOf(handle);
    storage.facade.readArrayDataInto<T>(arrayId, dest, storage.buffer<T>());
}

template <class T>
uint64_t readArrayIntoBuffer(uint64_t handle, uint64_t arrayId) {
    ArrayStorage& storage = storageOf(handle);
    std::vector<T>& buffer = storage.buffer<T>();
    return storage.facade.readArrayData<T>(arrayId, buffer) ? buffer.size() : 0;
}

template void readArray<double>(uint64_t, uint64_t, double*);
template void readArray<float>(uint64_t, uint64_t, float*);
template void readArray<uint32_t>(uint64_t, uint64_t, uint32_t*);
template uint64_t readArrayIntoBuffer<double>(uint64_t, uint64_t);
template uint64_t readArrayIntoBuffer<float>(uint64_t, uint64_t);
template uint64_t readArrayIntoBuffer<uint32_t>(uint64_t, uint64_t);

}}} // namespace mivo::io::vanteq_c
