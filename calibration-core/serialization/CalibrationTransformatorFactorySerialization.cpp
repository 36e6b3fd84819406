// The blob form: head, the block of the type id, the optional HPC record and
// the extension, all read through one bounded cursor; and the legacy factory
// faces over it.
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"

#include "calibration-core/CalibrationStrategy.h"
#include "calibration-core/Clone.h"
#include "calibration-core/InterfaceCast.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalTemperatureCompensation.h"
#include "calibration-core/legacycalibration/CalibrationBlocks.h"
#include "calibration-core/transformation/CCORefCalibKeyImpl.h"
#include "calibration-core/transformation/ICalibrationSerializationTransformators.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "calibration-core/utilities/ICalibrationUtilities.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

namespace CAL = wyrlegacy::CALIBRATION;

namespace {

// Turns transformators into blobs and back. On reading, the type id in the content header selects
// a row of kBlobTypes, whose function reads the block and builds the transformator; an HPC flag of
// 1 then wraps it with a further record, and the extension sets calib mode, parameter and possibly
// temperatures. These steps share one cursor, so each has to leave it right behind its own bytes
// for the next. Writing produces the same order in a local vector that replaces the caller's blob
// at the end. The legacy methods reuse this path and keep what they hand out alive in a map under
// a mutex.
typedef ICalibrationConstantsFunctionalTemperatureCompensation TemperatureCompensated;

const char* const kSerialization = "mivo::calibration::CalibrationTransformatorFactorySerialization::";

// One blob type the reader knows: its block, read and mapped.
struct BlobType {
    unsigned short id;
    // Selects the extension reader: the reference form of the temperature block also carries
    // correction factors and the compensation mode.
    bool reference;
    ICalibrationTransformatorPtr (*read)(CAL::CalibBlobReadAccess&, const ICalibrationTransformatorFactoryPtr&);
};

// One instantiation per block type gives the table functions of a single signature; the type of
// the local block picks the matching ReadBlock and MapZOR2CCO.
template <class Block>
ICalibrationTransformatorPtr readAndMap(CAL::CalibBlobReadAccess& access,
                                        const ICalibrationTransformatorFactoryPtr& factory) {
    Block block;
    CAL::ReadBlock(access, block);
    return CCOConversionUtil::MapZOR2CCO(block, factory);
}

// The blob types of the models in this build; model families add theirs here.
const BlobType kBlobTypes[] = {
    {1, false, &readAndMap<CAL::TOFCalibrationBlock>},
    {2, true, &readAndMap<CAL::TOFCORRCalibrationRefBlock>},
    {3, false, &readAndMap<CAL::TOFCORRCalibrationBlock>},
    {4, true, &readAndMap<CAL::TOFCalibrationRefBlock>},
    {6, false, &readAndMap<CAL::PSDCalibrationBlock>},
    {7, false, &CalibrationTransformatorFactorySerialization::DeserializeBlobTelm},
    {8, false, &readAndMap<CAL::Telm2CalibrationBlock>},
    {9, false, &readAndMap<CAL::TOF2CalibrationBlock>},
    {10, false, &readAndMap<CAL::Tof2TempCorrCalibrationBlock>},
    {11, true, &readAndMap<CAL::TOF2CalibrationRefBlock>},
    {12, true, &readAndMap<CAL::Tof2TempCorrCalibrationRefBlock>},
    {257, false, &readAndMap<CAL::FTMSCalibrationBlock>},
    {4097, false, &readAndMap<CAL::IonTrapCalibrationBlock>},
    {4098, false, &readAndMap<CAL::LINEARCalibrationBlock>},
};

// Null for an id that is not listed, which DeserializeFromBlob passes on as a null transformator
// and not as an error.
const BlobType* findBlobType(unsigned short id) {
    for (const BlobType& type : kBlobTypes)
        if (type.id == id)
            return &type;
    return nullptr;
}

// The decorated calib mode travels in the extension head for a decorator that
// has one (the post-source-decay correction), looking through bounds checkers
// and the HPC decorator.
std::uint32_t extensionParameter(const ICalibrationTransformatorPtr& transformator) {
    // These two strategies write 0 whatever decorators surround them, so the test comes before the
    // search for a decorator.
    const int strategy = transformator->GetCalibrationStrategy();
    if (strategy == CalibrationStrategy::TELM1 || strategy == CalibrationStrategy::TELM2)
        return 0;
    ICalibrationTransformatorPtr target = transformator;
    // Bounds checkers and the HPC decorator are decorators themselves, so without this step the
    // cast below would find the wrapper and store its mode instead of the inner one. One layer is
    // removed: for HPC around a decorator D the mode of D is written, while a D that stands alone
    // is used directly.
    if (interfacePointerCast<ICalibrationTransformatorIndexBoundsChecker>(transformator) ||
        interfacePointerCast<ICalibrationTransformatorRawBoundsChecker>(transformator) ||
        interfacePointerCast<ICalibrationTransformatorHPC>(transformator))
        target =
            interfacePointerCast<ICalibrationTransformatorDecorator>(transformator)->GetDecoratedTransformator();
    if (const auto decorator = interfacePointerCast<ICalibrationTransformatorDecorator>(target))
        return static_cast<std::uint32_t>(decorator->GetDecoratedCalibMode());
    const bool compensated =
        static_cast<bool>(interfacePointerCast<TemperatureCompensated>(transformator->GetFunctionalConstants()));
    return compensated && transformator->GetMeasurementModeInfo() ? 0xFFFFFFFFu : 0u;
}

void applyExtensionParameter(const ICalibrationTransformatorPtr& transformator, std::uint32_t parameter) {
    // Every blob read passes here: the casts take no part in the ownership.
    const auto* hpc = interfaceCast<ICalibrationTransformatorHPC>(transformator.get());
    // The shared pointer held here keeps the inner transformator alive while the raw target is
    // used. A candidate that is no decorator ignores the parameter.
    const ICalibrationTransformatorPtr candidate = hpc ? hpc->GetDecoratedTransformator() : transformator;
    if (auto* target = interfaceCast<ICalibrationTransformatorDecorator>(candidate.get()))
        target->SetDecoratedCalibMode(static_cast<int>(parameter));
}

// Reads the extension head, applies calib mode and parameter; false when the magic is wrong.
bool readExtensionHead(CAL::CalibBlobReadAccess& access, const ICalibrationTransformatorPtr& transformator,
                       std::uint16_t& magic) {
    CAL::CALIB_EXTENSION_BLOCK_INFO head;
    CAL::ReadBlock(access, head);
    magic = head.u16(CAL::CALIB_EXTENSION_BLOCK_INFO::MAGIC);
    // Returns before the transformator is touched; the caller gets the magic it found for its
    // error text.
    if (magic != CAL::CALIB_EXTENSION_BLOCK_INFO_MAGIC)
        return false;
    int calibMode = 0;
    std::uint32_t parameter = 0;
    CCOConversionUtil::MapZOR2CCO(head, calibMode, parameter);
    // The calib mode goes to the outermost transformator, whereas the parameter goes to the one
    // beneath an HPC decorator.
    transformator->SetCalibMode(calibMode);
    applyExtensionParameter(transformator, parameter);
    return true;
}

// The extension after a block: its head (a wrong magic gives reader's
// idUnknown text), then, when bytes remain, the temperature block, applied to
// temperature-compensated constants only (others keep theirs); nothing may follow.
template <class Block, class IdUnknown, class Apply>
void readExtension(CAL::CalibBlobReadAccess& access, const ICalibrationTransformatorPtr& transformator,
                   const char* reader, IdUnknown idUnknown, Apply apply) {
    // A blob may end right behind its block; the transformator then keeps the calib mode it was
    // built with.
    if (access.GetRemaining() == 0)
        return;
    std::uint16_t magic = 0;
    if (!readExtensionHead(access, transformator, magic))
        MIVO_THROW(std::runtime_error(std::string(kSerialization) + reader + ": " + idUnknown(magic)));
    // The block is read even when the constants cannot use it, because the cursor has to pass it
    // for the end check below to succeed.
    if (access.GetRemaining() > 0) {
        Block block;
        CAL::ReadBlock(access, block);
        if (const auto constants =
                interfacePointerCast<TemperatureCompensated>(transformator->GetFunctionalConstants())) {
            // The constants are changed first and then given back to the transformator, so it
            // adopts them with the new values already in place.
            apply(block, *constants);
            transformator->AdoptFunctionalConstants(constants);
        }
    }
    if (!access.AtEnd())
        MIVO_THROW(std::runtime_error(std::string(kSerialization) + reader +
                                      ": Invalid serialization: data invalid. Was data written with newer software?"));
}

// Writes the content header and lets the transformator add its own bytes. The face has to append
// to the vector: if it replaced the contents, the header written just before would be lost.
void appendHeadAndBlocks(std::vector<unsigned char>& out, const ICalibrationTransformatorPtr& transformator,
                         const ICalibrationSerializationTransformators& face) {
    CAL::CalibBlobWriteAccess access(out);
    CAL::CALIBRATION_CONTENT_HEADER head;
    head.setU16(CAL::CALIBRATION_CONTENT_HEADER::TYPE_ID, face.GetBlobTypeId());
    // The flag is strictly 0 or 1, since DeserializeFromBlob takes 1 as the sign of an HPC record
    // behind the block and throws for values above it.
    head.setU16(CAL::CALIBRATION_CONTENT_HEADER::HPC_FLAG, createCalibrationUtilities()->HasHPC(transformator) ? 1 : 0);
    CAL::CalibratorUtil::WriteAndThrow(access, head.bytes, head.SIZE);
    face.SerializeToBlob(out);
}

// Both writers call this even when no temperature block follows, so the calib mode is stored in
// each blob they write for a transformator with a serialization face.
void appendExtensionHead(std::vector<unsigned char>& out, int calibMode, std::uint32_t parameter) {
    CAL::CalibBlobWriteAccess access(out);
    CAL::CALIB_EXTENSION_BLOCK_INFO head;
    CCOConversionUtil::MapCCO2ZOR(head, calibMode, parameter);
    CAL::CalibratorUtil::WriteAndThrow(access, head.bytes, head.SIZE);
}

// Decides whether a temperature block is written. Sizes 0 and 1 give false, as do constants
// without temperature compensation, and the blob then ends with the extension head; size 2 gives
// true.
bool moreThanOneTemperature(const ICalibrationTransformatorPtr& transformator) {
    const auto constants = interfacePointerCast<TemperatureCompensated>(transformator->GetFunctionalConstants());
    return constants && constants->GetTemperatures().size() > 1;
}

// The two writers treat a null face differently: SerializeToBlob throws, while SerializeRefToBlob
// gives back an empty blob.
boost::shared_ptr<ICalibrationSerializationTransformators>
serializationFace(const ICalibrationTransformatorPtr& transformator) {
    return interfacePointerCast<ICalibrationSerializationTransformators>(transformator);
}

} // namespace

CalibrationTransformatorFactorySerialization::CalibrationTransformatorFactorySerialization()
    : m_factory(boost::make_shared<CalibrationTransformatorFactory>()) {}

CalibrationTransformatorFactorySerialization::CalibrationTransformatorFactorySerialization(
    ICalibrationTransformatorFactoryPtr factory)
    : m_factory(std::move(factory)) {}

// The copy shares the factory but starts with no handed-out objects, so a pointer created by the
// original has to be released through the original.
boost::shared_ptr<ICloneable> CalibrationTransformatorFactorySerialization::Clone() const {
    return boost::make_shared<CalibrationTransformatorFactorySerialization>(m_factory);
}

// ---- reading ----

ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeBlobTelm(ReadAccess& access,
                                                                  const ICalibrationTransformatorFactoryPtr& factory) {
    typedef CAL::TelmCalibrationBlock::Head H;
    CAL::TelmCalibrationBlock block;
    // Taken before the head is read, because the coefficient offset counts from the start of this
    // block and not from the start of the blob or from the cursor.
    const std::int64_t start = access.GetSize();
    CAL::ReadBlock(access, block.head);
    // Some writers leave the offset 0 with the coefficients right behind the
    // fixed part; a count the blob cannot back fails like any short read.
    const std::uint32_t offset = block.head.u32(H::COEFFICIENTS_OFFSET);
    CAL::ReadDoubleArray(access, start, offset != 0 ? offset : static_cast<std::uint32_t>(H::SIZE),
                         block.head.u16(H::COEFFICIENTS_COUNT), block.coefficients);
    return CCOConversionUtil::MapZOR2CCO(block, factory);
}

// Callers have to expect two kinds of failure: an empty blob or an unlisted type id gives null,
// while an HPC flag other than 0 or 1, a wrong extension magic or bytes left over at the end
// throw.
ICalibrationTransformatorPtr
CalibrationTransformatorFactorySerialization::DeserializeFromBlob(const std::vector<unsigned char>& blob) const {
    if (blob.empty())
        return ICalibrationTransformatorPtr();
    ReadAccess access(blob.data(), blob.data(), blob.data() + blob.size());
    CAL::CALIBRATION_CONTENT_HEADER head;
    CAL::ReadBlock(access, head);
    const BlobType* type = findBlobType(head.u16(CAL::CALIBRATION_CONTENT_HEADER::TYPE_ID));
    if (!type)
        return ICalibrationTransformatorPtr();
    // The block has to be consumed before the HPC flag is acted on, because the HPC record lies
    // behind it and is read through the same cursor.
    ICalibrationTransformatorPtr result = type->read(access, m_factory);
    const std::uint16_t hpcFlag = head.u16(CAL::CALIBRATION_CONTENT_HEADER::HPC_FLAG);
    if (hpcFlag == 1) {
        result = decorateWithHPCRecord(access, result);
        // The extension readers dereference the transformator, so a null result has to leave here.
        if (!result)
            return result;
    } else if (hpcFlag != 0)
        MIVO_THROW(std::runtime_error(std::string(kSerialization) +
                                      "DeserializeFromBlob: Invalid serialization: transformator type unknown."));
    // The extension comes last in the blob and is applied to the decorated result, which is why
    // applyExtensionParameter has to look beneath an HPC decorator.
    if (type->reference)
        DeserializeRefExtension(access, result);
    else if (access.GetRemaining() > 0)
        DeserializeExtension(access, result);
    return result;
}

// Sets the temperatures alone; correction factors and compensation mode stay as they were after
// the block was mapped.
void CalibrationTransformatorFactorySerialization::DeserializeExtension(
    ReadAccess& access, const ICalibrationTransformatorPtr& transformator) const {
    readExtension<CAL::TofTempCorrCalibrationExtensionBlock>(
        access, transformator, "DeserializeExtension",
        [](std::uint16_t) { return std::string("invalid serialization: id unknown"); },
        [](const CAL::TofTempCorrCalibrationExtensionBlock& block, TemperatureCompensated& constants) {
            constants.SetTemperatures(block.temperatures);
        });
}

void CalibrationTransformatorFactorySerialization::DeserializeRefExtension(
    ReadAccess& access, const ICalibrationTransformatorPtr& transformator) const {
    readExtension<CAL::TofTempCorrCalibrationRefExtensionBlock>(
        access, transformator, "DeserializeRefExtension",
        [](std::uint16_t magic) {
            return "invalid serialization: id unknown: Should be CALIB_EXTENSION_BLOCK_INFO_MAGIC (" +
                   std::to_string(CAL::CALIB_EXTENSION_BLOCK_INFO_MAGIC) + ") but is " + std::to_string(magic) + ".";
        },
        [](const CAL::TofTempCorrCalibrationRefExtensionBlock& block, TemperatureCompensated& constants) {
            constants.SetCorrectionFactors(block.correctionFactors);
            constants.SetTemperatures(block.temperatures);
            // Kept as stored; the mode is checked where it is used.
            constants.SetCompensationMode(static_cast<TemperatureCompensated::ENUM_TEMPERATURE_COMPENSATION_MODE>(
                block.head.i32(CAL::TofTempCorrCalibrationRefExtensionBlock::Head::MODE)));
        });
}

// ---- writing ----

void CalibrationTransformatorFactorySerialization::SerializeToBlob(ICalibrationTransformatorPtr transformator,
                                                                   std::vector<unsigned char>& blob) const {
    // The bytes are collected apart and swapped in at the end, so an exception on the way leaves
    // the caller's blob as it was. On success its former contents are replaced, not extended.
    std::vector<unsigned char> out;
    if (!transformator) {
        // Null is stored as four 0xFF bytes. A 16-bit type id read from them is 65535, which
        // kBlobTypes does not list, so reading yields null again.
        out.assign(4, 0xFF);
        blob.swap(out);
        return;
    }
    // Measurement mode info is what SerializeRefToBlob attaches to its copy, so its presence marks
    // a reference, which has to be written through that method.
    if (transformator->GetMeasurementModeInfo())
        MIVO_THROW(std::logic_error("invalid serialization: a reference transformator is serialized as a normal one"));
    const auto face = serializationFace(transformator);
    if (!face)
        MIVO_THROW(std::invalid_argument(std::string(kSerialization) + "SerializeToBlob: transformer is not of type "
                                                                       "ICalibrationSerializationTransformators"));
    appendHeadAndBlocks(out, transformator, *face);
    appendExtensionHead(out, transformator->GetCalibMode(), extensionParameter(transformator));
    // Both conditions are needed: the TOF2 temperature-compensated strategy gets no temperature
    // block here, however many temperatures it has.
    if (transformator->GetCalibrationStrategy() == CalibrationStrategy::TOF_TEMPERATURE_COMPENSATED &&
        moreThanOneTemperature(transformator)) {
        CAL::TofTempCorrCalibrationExtensionBlock extension;
        CCOConversionUtil::MapCCO2ZOR(extension, transformator);
        CAL::CalibBlobWriteAccess access(out);
        CAL::WriteBlock(access, extension);
    }
    blob.swap(out);
}

void CalibrationTransformatorFactorySerialization::SerializeRefToBlob(
    ICalibrationTransformatorPtr transformator, std::vector<unsigned char>& blob, unsigned char polarity,
    unsigned char acquisitionMode, unsigned char scanMode, unsigned char msmsLevel) const {
    std::vector<unsigned char> out;
    if (!transformator) {
        out.assign(4, 0xFF);
        blob.swap(out);
        return;
    }
    // Works on a clone because the mode info is attached below. Attached to the caller's object,
    // it would make a later SerializeToBlob of that object throw.
    const ICalibrationTransformatorPtr copy = CloneTransformator(transformator);
    const int strategy = copy->GetCalibrationStrategy();
    // For strategies other than these four the polarity, acquisition mode, scan mode and MSMS
    // level passed in are ignored.
    if (strategy == CalibrationStrategy::TOF || strategy == CalibrationStrategy::TOF_TEMPERATURE_COMPENSATED ||
        strategy == CalibrationStrategy::TOF2 || strategy == CalibrationStrategy::TOF2_TEMPERATURE_COMPENSATED) {
        const boost::shared_ptr<MeasurementModeInfo> mode = boost::make_shared<MeasurementModeInfo>();
        mode->SetPolarity(polarity);
        mode->SetAcquisitionMode(acquisitionMode);
        mode->SetScanMode(scanMode);
        mode->SetMSMSLevel(msmsLevel);
        copy->SetMeasurementModeInfo(mode);
    }
    const auto face = serializationFace(copy);
    // Without a face nothing is written and the swap below empties the caller's blob, which
    // DeserializeFromBlob reads as null.
    if (face) {
        appendHeadAndBlocks(out, copy, *face);
        // The parameter is a fixed all-ones value here, not the result of extensionParameter, so a
        // decorated calib mode is not carried in a reference blob.
        appendExtensionHead(out, copy->GetCalibMode(), 0xFFFFFFFFu);
        if (strategy == CalibrationStrategy::TOF_TEMPERATURE_COMPENSATED && moreThanOneTemperature(copy)) {
            CAL::TofTempCorrCalibrationRefExtensionBlock extension;
            CCOConversionUtil::MapCCO2ZOR(extension, copy);
            CAL::CalibBlobWriteAccess access(out);
            CAL::WriteBlock(access, extension);
        }
    }
    blob.swap(out);
}

// ---- legacy faces ----

wyrlegacy::ICalibSerialization*
CalibrationTransformatorFactorySerialization::CreateFromString(const std::string& text) {
    return handOut(DeserializeFromString(text));
}

wyrlegacy::ICalibSerialization*
CalibrationTransformatorFactorySerialization::CreateFromBlob(const std::vector<unsigned char>& blob) {
    return handOut(DeserializeFromBlob(blob));
}

// Stores the shared pointer under the raw pointer it returns, as the caller's pointer alone would
// not keep the object alive. A null transformator, or one without the legacy interface, gives null
// and leaves the map unchanged.
wyrlegacy::ICalibSerialization*
CalibrationTransformatorFactorySerialization::handOut(const ICalibrationTransformatorPtr& transformator) {
    wyrlegacy::ICalibSerialization* legacy = dynamic_cast<wyrlegacy::ICalibSerialization*>(transformator.get());
    if (legacy) {
        // The lock covers the map alone; the text or blob has already been read by then, so slow
        // reads do not block other threads.
        std::lock_guard<std::mutex> lock(m_handedOutMutex);
        m_handedOut[legacy] = transformator;
    }
    return legacy;
}

// Drops the reference held by the map, which destroys the object if no other owner is left. That
// happens while the mutex is locked, so a destructor must not call back into this factory's map. A
// pointer that is not in the map, such as null, has no effect; an object that is not released
// stays until the factory itself goes.
void CalibrationTransformatorFactorySerialization::Release(wyrlegacy::ICalibSerialization* object) {
    std::lock_guard<std::mutex> lock(m_handedOutMutex);
    m_handedOut.erase(object);
}

// Reads the whole blob to get at its mode info and gives null when there is no transformator or
// its mode info offers no key, as with a normal blob.
wyrlegacy::IRefCalibKey*
CalibrationTransformatorFactorySerialization::CreateRefCalibKey(const std::vector<unsigned char>& blob) {
    const ICalibrationTransformatorPtr transformator = DeserializeFromBlob(blob);
    if (!transformator)
        return nullptr;
    const IMeasurementModeInfoPtr mode = transformator->GetMeasurementModeInfo();
    const auto key = interfacePointerCast<wyrlegacy::IRefCalibKey>(mode);
    if (!key)
        return nullptr;
    // A copy is needed because the mode info is held through local shared pointers that end with
    // this call, while the caller keeps the key.
    return new CCORefCalibKeyImpl(*key);
}

// Keys are not entered in the handed-out map, so they may outlive the factory and each has to be
// given back once. Null is allowed, since delete ignores it.
void CalibrationTransformatorFactorySerialization::ReleaseRefCalibKey(wyrlegacy::IRefCalibKey* key) { delete key; }

}}} // namespace mivo::calibration::Transformation
