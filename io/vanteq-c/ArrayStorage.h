// The object behind a storage handle of the C interface: one opened analysis and the
// read buffers through which arrays reach the caller; and the registry of live
// handles, so that a closed or made-up handle is refused instead of followed, and a
// handle shared by several threads serves their calls one at a time.
#pragma once

#include "io/vanteq/Vanteq.h"

#include <boost/thread/mutex.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace mivo { namespace io { namespace vanteq_c {

class ArrayStorage {
public:
    ArrayStorage(const boost::filesystem::path& analysisPath, Vanteq::CalibrationPrefs calibrationPrefs,
                 const Vanteq::VariablesPrefs& variablesPrefs);
    ~ArrayStorage();
    ArrayStorage(const ArrayStorage&) = delete;
    ArrayStorage& operator=(const ArrayStorage&) = delete;

    Vanteq facade;
    std::vector<double> doubleBuffer;
    std::vector<float> floatBuffer;
    std::vector<uint32_t> uint32Buffer;

    template <class T> std::vector<T>& buffer();
};

// A raw-calibration flag as calibration preferences: the raw files only, or the default
// calibration state selector with "Calibrator.ami" allowed.
Vanteq::CalibrationPrefs makeCalibrationPrefs(bool rawCalibration);

// Opens the analysis and registers its storage under a new token (never 0, never
// handed out twice in a process), which is the handle.
uint64_t openStorage(int rawCalibration, const char* analysisPath);
// Unregisters the storage and destroys it once a call on it that another thread is
// running has ended; 0 and handles not (or no longer) open are ignored.
void closeStorage(uint64_t handle);

struct StorageSlot;

// The storage of an open handle, held for the length of one call: other calls on the
// same handle wait until it is released, and so does a close. Anything but an open
// handle raises std::invalid_argument "invalid storage handle <handle>".
class HeldStorage {
public:
    explicit HeldStorage(uint64_t handle);
    ~HeldStorage();
    HeldStorage(const HeldStorage&) = delete;
    HeldStorage& operator=(const HeldStorage&) = delete;

    ArrayStorage* operator->() const { return storage_; }
    ArrayStorage& operator*() const { return *storage_; }

private:
    std::shared_ptr<StorageSlot> slot_;
    boost::unique_lock<boost::mutex> lock_;
    ArrayStorage* storage_ = nullptr;
};

// The bodies of the count and read exports.
uint64_t getNumElements(uint64_t handle, uint64_t arrayId);
// Copies the array converted to T into dest; nothing is written when the spectrum does
// not store the component.
template <class T>
void readArray(uint64_t handle, uint64_t arrayId, T* dest);
// The same read into the storage's own buffer, for a caller that passed no destination:
// the number of values it would have written (0 when the component is not stored).
template <class T>
uint64_t readArrayIntoBuffer(uint64_t handle, uint64_t arrayId);

}}} // namespace mivo::io::vanteq_c
