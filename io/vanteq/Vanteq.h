// The facade through which the C interface works on one analysis: typed reading of
// the arrays of its spectra by array id, with conversion between element types and
// m/z arrays computed through each spectrum's calibration; also the preferences that
// configure an analysis and the entry point to a valid SQLite cache.
#pragma once

#include "io/calibration-access/CalibrationStateSelector.h"
#include "io/vanteq/ArrayId.h"
#include "logger/Logger.h"

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class CppSQLite3DB;

namespace mivo { namespace io {

class VanteqImpl;

class Vanteq {
public:
    // Where m/z calibrations come from: a state of "calibration.sqlite" chosen with the
    // selector when one is set, else, when useCalibratorAmi, the re-calibrations of
    // "Calibrator.ami", else the raw files' own calibration.
    struct CalibrationPrefs {
        boost::optional<calibration::CalibrationStateSelector> selector;
        bool useCalibratorAmi = false;
    };

    // Which instrument variables a cache holds: mode 2 all of them, any other mode
    // the minimal set plus requestedVariables (ignored in mode 2).
    struct VariablesPrefs {
        int mode = 1;
        std::unordered_set<std::string> requestedVariables;
    };

    // Opens the analysis (its directory or main file), building or re-using its cache.
    Vanteq(const boost::filesystem::path& analysisPath, CalibrationPrefs calibrationPrefs,
           const VariablesPrefs& variablesPrefs);
    ~Vanteq();
    Vanteq(const Vanteq&) = delete;
    Vanteq& operator=(const Vanteq&) = delete;

    // The array converted to T (unsigned int, float or double); false, with out untouched,
    // when the spectrum does not store the component.
    template <class T>
    bool readArrayData(uint64_t id, std::vector<T>& out);
    // The same into dest, which has room for getArrayLength(id) values: a stored array
    // lands there in one pass, a computed one goes through buffer. Nothing is written to
    // dest when the read fails or the component is not stored.
    template <class T>
    bool readArrayDataInto(uint64_t id, T* dest, std::vector<T>& buffer);

    // The array in its stored type T (or computed, for the m/z kinds). Relies on a preceding
    // getNativeStorageFormat of the same id, which positions the raw file or loads the block.
    template <class T>
    void readNativeArrayData(uint64_t id, std::vector<T>& out);

    // The number of elements; 0 for a line field the block does not store.
    uint64_t getArrayLength(uint64_t id);
    vanteq_detail::NativeType getNativeStorageFormat(uint64_t id);

    // An open connection to a valid cache of the analysis (its directory or main file),
    // re-used when still valid, otherwise generated beside the main file or, when that
    // directory cannot take it, in the temporary directory. cachePath receives the file
    // used; *isTemporary (when given) tells whether it lies in the temporary directory
    // and is the caller's to delete.
    static std::unique_ptr<CppSQLite3DB> getValidSQLiteCache(const boost::filesystem::path& analysisPath,
                                                             boost::filesystem::path& cachePath,
                                                             bool* isTemporary, const VariablesPrefs& prefs);

private:
    // The body of both reads; dest null delivers into buffer.
    template <class T>
    bool readInto(uint64_t id, T* dest, std::vector<T>& buffer);

    logging::Logger logger;
    std::unique_ptr<VanteqImpl> impl;
};

extern template bool Vanteq::readArrayData<unsigned int>(uint64_t, std::vector<unsigned int>&);
extern template bool Vanteq::readArrayData<float>(uint64_t, std::vector<float>&);
extern template bool Vanteq::readArrayData<double>(uint64_t, std::vector<double>&);
extern template bool Vanteq::readArrayDataInto<unsigned int>(uint64_t, unsigned int*, std::vector<unsigned int>&);
extern template bool Vanteq::readArrayDataInto<float>(uint64_t, float*, std::vector<float>&);
extern template bool Vanteq::readArrayDataInto<double>(uint64_t, double*, std::vector<double>&);
extern template void Vanteq::readNativeArrayData<unsigned int>(uint64_t, std::vector<unsigned int>&);
extern template void Vanteq::readNativeArrayData<float>(uint64_t, std::vector<float>&);
// Doubles are also the type in which the m/z kinds are computed.
template <>
void Vanteq::readNativeArrayData<double>(uint64_t id, std::vector<double>& out);

}} // namespace mivo::io
