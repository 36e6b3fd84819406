// Storage handles: each open storage is registered under a lock with a token that is
// never handed out again, and removed before it is destroyed, so that every export
// can tell a live handle from a closed, zero or foreign one. Every call on a handle
// holds that storage's own lock, because a storage reads through one file position,
// one set of cached blocks and statements and one set of buffers; the registry's lock
// is held only while a storage is looked up, so different handles never wait for
// each other's reads.
#include "io/vanteq-c/ArrayStorage.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq-c/CInterfaceFrame.h"
#include "logger/LogRecord.h"

#include <boost/thread/mutex.hpp>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace mivo { namespace io { namespace vanteq_c {

using logging::Level;
using logging::LogRecord;

// One registered handle. A call that has to wait for another one on the same handle
// keeps a share of the slot, never of the storage: a close empties the slot under its
// lock, so such a call either ends before the storage goes or finds it gone. The lock
// is not fair, so a close first marks the slot: calls still queued for it then give
// way at once instead of keeping the close waiting behind them.
struct StorageSlot {
    explicit StorageSlot(std::unique_ptr<ArrayStorage> s) : storage(std::move(s)) {}
    boost::mutex mutex;
    std::atomic<bool> closing{false};
    std::unique_ptr<ArrayStorage> storage;
};

namespace {

// A storage's address would come back for the next storage once it is freed, and a
// caller still holding the old value would silently read another analysis; a counter
// of 64 bits does not run out within a process.
boost::mutex registryMutex;
uint64_t lastToken = 0;
// Never destroyed: a storage the caller did not close must not be torn down at exit,
// after the loggers and caches it uses may already be gone.
std::unordered_map<uint64_t, std::shared_ptr<StorageSlot>>& liveStorages() {
    static auto* storages = new std::unordered_map<uint64_t, std::shared_ptr<StorageSlot>>;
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
    liveStorages().emplace(handle, std::make_shared<StorageSlot>(std::move(storage)));
    return handle;
}

void closeStorage(uint64_t handle) {
    LogRecord(cDllLogger(), Level::TRACE) << "Closing handle " << handle;
    if (handle == 0)
        return;
    std::shared_ptr<StorageSlot> slot;
    {
        boost::mutex::scoped_lock lock(registryMutex);
        const auto it = liveStorages().find(handle);
        if (it == liveStorages().end())
            return;
        slot = std::move(it->second);
        liveStorages().erase(it);
    }
    slot->closing = true;
    std::unique_ptr<ArrayStorage> storage;
    {
        // Waits for a call that another thread runs on this handle.
        boost::mutex::scoped_lock lock(slot->mutex);
        storage = std::move(slot->storage);
    }
    // Destroyed outside both locks: closing an analysis must hold up neither the other
    // handles nor the calls on this one, which only have to learn that it is gone.
    storage.reset();
}

HeldStorage::HeldStorage(uint64_t handle) {
    if (handle != 0) {
        boost::mutex::scoped_lock registry(registryMutex);
        const auto it = liveStorages().find(handle);
        if (it != liveStorages().end()) {
            // Usually nobody else is on this handle: its lock is then taken while the
            // slot is still registered, so a close, which unregisters it first, waits
            // for this call without the call holding a share of the slot.
            StorageSlot& slot = *it->second;
            if (slot.mutex.try_lock()) {
                lock_ = boost::unique_lock<boost::mutex>(slot.mutex, boost::adopt_lock);
                storage_ = slot.storage.get();
                return;
            }
            slot_ = it->second;
        }
    }
    if (slot_ && !slot_->closing) {
        lock_ = boost::unique_lock<boost::mutex>(slot_->mutex);
        if (!slot_->closing)
            storage_ = slot_->storage.get();
    }
    if (storage_ == nullptr)
        MIVO_THROW(std::invalid_argument("invalid storage handle " + std::to_string(handle)));
}

HeldStorage::~HeldStorage() = default;

uint64_t getNumElements(uint64_t handle, uint64_t arrayId) { return HeldStorage(handle)->facade.getArrayLength(arrayId); }

template <class T>
void readArray(uint64_t handle, uint64_t arrayId, T* dest) {
    // Stored arrays reach dest in one pass; the buffer carries the computed ones.
    const HeldStorage storage(handle);
    storage->facade.readArrayDataInto<T>(arrayId, dest, storage->buffer<T>());
}

template <class T>
uint64_t readArrayIntoBuffer(uint64_t handle, uint64_t arrayId) {
    const HeldStorage storage(handle);
    std::vector<T>& buffer = storage->buffer<T>();
    return storage->facade.readArrayData<T>(arrayId, buffer) ? buffer.size() : 0;
}

template void readArray<double>(uint64_t, uint64_t, double*);
template void readArray<float>(uint64_t, uint64_t, float*);
template void readArray<uint32_t>(uint64_t, uint64_t, uint32_t*);
template uint64_t readArrayIntoBuffer<double>(uint64_t, uint64_t);
template uint64_t readArrayIntoBuffer<float>(uint64_t, uint64_t);
template uint64_t readArrayIntoBuffer<uint32_t>(uint64_t, uint64_t);

}}} // namespace mivo::io::vanteq_c
