// Typed reading of the arrays of one analysis: the stored element type of an id is
// found from its block, the stored values go in one pass (a copy, or a conversion
// element by element) straight to the caller's array, and m/z arrays are computed from
// the stored indices by one batch call of the spectrum's transformator.
#include "io/vanteq/Vanteq.h"

#include "calibration-core/transformation/ICalibrationTransformator.h"
#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq/VanteqImpl.h"
#include "io/vanteq/zorlib/ScanSpectrumBlock.h"
#include "logger/LogRecord.h"

#include <stdexcept>
#include <string>

namespace mivo { namespace io {

using logging::Level;
using logging::LogRecord;
using vanteq_detail::NativeType;

namespace {

// Being noreturn, it can stand where a value-returning method would otherwise need a return
// statement. It ends the branches for id kinds that the method does not handle.
[[noreturn]] void shouldNotHappen() { MIVO_THROW(std::runtime_error("Shouldn't happen.")); }

// Ties an element type of the typed reads to its log text and its native format. The general
// template has no definition, so a read for a further type does not compile until it gets a
// specialization here.
template <class T> struct TypeName;
template <> struct TypeName<unsigned int> {
    static constexpr const char* text = "unsigned int";
    static constexpr NativeType native = vanteq_detail::NativeUInt32;
};
template <> struct TypeName<float> {
    static constexpr const char* text = "float";
    static constexpr NativeType native = vanteq_detail::NativeFloat;
};
template <> struct TypeName<double> {
    static constexpr const char* text = "double";
    static constexpr NativeType native = vanteq_detail::NativeDouble;
};

// The operation name under which checkId is asked about an id before its array is read.
template <class T> const char* readNativeName();
template <> const char* readNativeName<unsigned int>() { return "readNativeArrayData<uint32_t>"; }
template <> const char* readNativeName<float>() { return "readNativeArrayData<float>"; }
template <> const char* readNativeName<double>() { return "readNativeArrayData<double>"; }

// The operation name of reading a stored array of the native type.
const char* readNativeName(NativeType native) {
    switch (native) {
    case vanteq_detail::NativeFloat: return readNativeName<float>();
    case vanteq_detail::NativeDouble: return readNativeName<double>();
    // Takes every format besides float and double. readInto has turned away missing and unknown
    // formats before it asks, so there only unsigned 32-bit arrays end up here.
    default: return readNativeName<unsigned int>();
    }
}

// Replaces the whole content of out and sets its length to that of stored, so a reused buffer
// keeps no old values.
template <class T, class S>
void convertAll(const std::vector<S>& stored, std::vector<T>& out) {
    out.resize(stored.size());
    MIVO::io::ZOR::convertElements(stored.data(), stored.size(), out.data());
}

} // namespace

Vanteq::Vanteq(const boost::filesystem::path& analysisPath, CalibrationPrefs calibrationPrefs,
               const VariablesPrefs& variablesPrefs)
    : logger(logging::Logger::getLogger("mivo.io.vanteq")) {
    LogRecord(logger, Level::TRACE) << "Trying to open ZOR file: " << analysisPath;
    impl.reset(new VanteqImpl(logger, analysisPath, std::move(calibrationPrefs), variablesPrefs));
}

// Defined here because the header only forward-declares VanteqImpl, and the unique_ptr needs the
// complete type to delete it.
Vanteq::~Vanteq() { impl.reset(); }

// More than a query: it also moves the raw file to the line field or loads the scan block. The
// reads that follow work on that state, so no call for another id may come between.
NativeType Vanteq::getNativeStorageFormat(uint64_t id) {
    impl->checkId(id, "getNativeStorageFormat");
    const uint8_t kind = arrayIdKind(id);
    const uint64_t offset = arrayIdOffset(id);
    switch (kind) {
    case LineIndexId:
    case LineIntensityId:
    case LineIndexWidthId:
    case LinePeakAreaId:
    case LineSnrId:
    case LineField6Id: {
        // The seek has to come before lineBlockHeader is read, as the format depends on the layout
        // of this id's block as well as on whether the field is stored.
        const bool stored = impl->seekLineField(id);
        return vanteq_detail::nativeTypeOfLineField(impl->lineBlockHeader().layoutKind(), kind, stored);
    }
    case LineMzId:
        // Line m/z values are computed from the line indices of the same block, so they are
        // available exactly when the indices are, and come as doubles whatever type the indices
        // are stored in.
        return impl->seekLineField(makeArrayId(offset, LineIndexId)) ? vanteq_detail::NativeDouble
                                                                      : vanteq_detail::NativeNotAvailable;
    case ProfileIntensityId:
        impl->loadScanBlock(offset);
        return vanteq_detail::nativeTypeOfScanData(impl->loadedScanBlock().dataType());
    case ProfileMzId:
        impl->loadScanBlock(offset);
        return vanteq_detail::NativeDouble;
    default: shouldNotHappen();
    }
}

uint64_t Vanteq::getArrayLength(uint64_t id) {
    impl->checkId(id, "getArrayLength");
    const uint8_t kind = arrayIdKind(id);
    const uint64_t offset = arrayIdOffset(id);
    // The range test relies on the line kinds having consecutive values with LineMzId as the last.
    if (kind >= LineIndexId && kind <= LineMzId) {
        // An m/z array has one value per line index, so its length is found through the index
        // field at the same offset.
        impl->seekLineField(kind == LineMzId ? makeArrayId(offset, LineIndexId) : id);
        return impl->lineBlockHeader().valueCount();
    }
    if (kind == ProfileIntensityId || kind == ProfileMzId) {
        impl->loadScanBlock(offset);
        return static_cast<uint64_t>(impl->loadedScanBlock().GetNumberOfEntries());
    }
    shouldNotHappen();
}

template <class T>
bool Vanteq::readArrayData(uint64_t id, std::vector<T>& out) {
    // A null destination makes readInto size and fill the vector.
    return readInto<T>(id, nullptr, out);
}

template <class T>
bool Vanteq::readArrayDataInto(uint64_t id, T* dest, std::vector<T>& buffer) {
    // Null is no valid destination here: readInto would take it as the request to deliver into
    // buffer.
    return readInto<T>(id, dest, buffer);
}

template <class T>
bool Vanteq::readInto(uint64_t id, T* dest, std::vector<T>& buffer) {
    // Has to come first, since storedValueCount and the reads below use the position or block it
    // sets up.
    const NativeType native = getNativeStorageFormat(id);
    switch (native) {
    case vanteq_detail::NativeNotAvailable:
        LogRecord(logger, Level::TRACE) << "Requested component not available.";
        // Leaves before buffer or dest is touched, which is what lets the caller rely on unchanged
        // output when the result is false.
        return false;
    case vanteq_detail::NativeFloat: LogRecord(logger, Level::TRACE) << "Reading from native 32-bit floats."; break;
    case vanteq_detail::NativeDouble: LogRecord(logger, Level::TRACE) << "Reading from native 64-bit doubles."; break;
    case vanteq_detail::NativeUInt32:
        LogRecord(logger, Level::TRACE) << "Reading from native 32-bit unsigned integers.";
        break;
    default:
        MIVO_THROW(std::invalid_argument("readArrayData(): unknown native format " + std::to_string(native)));
    }
    // For example, a float intensity array read as double converts, read as float it does not. For
    // stored arrays this only chooses the log text; for computed m/z arrays it also chooses the
    // path below.
    const bool converting = native != TypeName<T>::native;
    LogRecord(logger, Level::TRACE) << (converting ? "Read array converting to " : "Read array non-converting to ")
                                    << TypeName<T>::text;
    const uint8_t kind = arrayIdKind(id);
    if (kind == ProfileIntensityId || (kind >= LineIndexId && kind <= LineField6Id)) {
        // The loaded scan block or the positioned line field holds the stored values: they
        // go in one pass, converted where the types differ, to where the caller wants them.
        // The check is the one of reading them in the stored type.
        impl->checkId(id, readNativeName(native));
        const std::size_t count = static_cast<std::size_t>(impl->storedValueCount(id));
        if (dest == nullptr) {
            buffer.resize(count);
            dest = buffer.data();
        }
        impl->readStoredArrayInto<T>(id, dest);
        return true;
    }
    // The computed m/z arrays: doubles first, converted for the other types in one pass
    // to where the caller wants them.
    if (!converting) {
        // Reached only with T as double, because both m/z kinds report NativeDouble. The values
        // are computed completely in buffer before the copy, so a failing calibration leaves dest
        // as it was.
        readNativeArrayData<T>(id, buffer);
        if (dest != nullptr)
            std::copy(buffer.begin(), buffer.end(), dest);
        return true;
    }
    // A separate vector is needed because buffer holds T, while the transformator works on
    // doubles.
    std::vector<double> computed;
    readNativeArrayData<double>(id, computed);
    if (dest == nullptr)
        convertAll(computed, buffer);
    else
        MIVO::io::ZOR::convertElements(computed.data(), computed.size(), dest);
    return true;
}

// The general form delivers stored values only; the m/z kinds are computed in the specialization
// for double.
template <class T>
void Vanteq::readNativeArrayData(uint64_t id, std::vector<T>& out) {
    impl->checkId(id, readNativeName<T>());
    impl->lowLevelReadNativeArrayData<T>(id, out);
}

// The header declares this specialization, so that readInto above calls it and does not
// instantiate the general form for double.
template <>
void Vanteq::readNativeArrayData<double>(uint64_t id, std::vector<double>& out) {
    impl->checkId(id, readNativeName<double>());
    const uint8_t kind = arrayIdKind(id);
    if ((kind >= LineIndexId && kind <= LineField6Id) || kind == ProfileIntensityId) {
        impl->lowLevelReadNativeArrayData<double>(id, out);
    } else if (kind == LineMzId) {
        // Goes through the full typed read because the indices may be stored in another type: it
        // seeks the index field and converts to double. The transformator then replaces the
        // indices in out by masses, in place.
        readArrayData<double>(makeArrayId(arrayIdOffset(id), LineIndexId), out);
        const TransformatorPtr trafo = impl->getTransformatorForSpectrumWhere("LineMzId", id);
        trafo->DIndicesToMasses(out);
    } else if (kind == ProfileMzId) {
        const TransformatorPtr trafo = impl->getTransformatorForSpectrumWhere("ProfileMzId", id);
        // Uses the scan block that getNativeStorageFormat loaded for this id. With 1000 entries
        // the range passed on is 0 to 999.
        const int count = impl->loadedScanBlock().GetNumberOfEntries();
        trafo->IndexRangeToMasses(0, count - 1, out);
    } else {
        shouldNotHappen();
    }
}

// The template bodies are visible only in this file, so each type offered to callers is
// instantiated here and declared extern in the header. A further type needs both, besides its
// TypeName and readNativeName.
template bool Vanteq::readArrayData<unsigned int>(uint64_t, std::vector<unsigned int>&);
template bool Vanteq::readArrayData<float>(uint64_t, std::vector<float>&);
template bool Vanteq::readArrayData<double>(uint64_t, std::vector<double>&);
template bool Vanteq::readArrayDataInto<unsigned int>(uint64_t, unsigned int*, std::vector<unsigned int>&);
template bool Vanteq::readArrayDataInto<float>(uint64_t, float*, std::vector<float>&);
template bool Vanteq::readArrayDataInto<double>(uint64_t, double*, std::vector<double>&);
// Double is absent from these two lines because its explicit specialization above is already a
// full definition.
template void Vanteq::readNativeArrayData<unsigned int>(uint64_t, std::vector<unsigned int>&);
template void Vanteq::readNativeArrayData<float>(uint64_t, std::vector<float>&);

}} // namespace mivo::io
