// Writes the seed corpora of the fuzz targets from the test-side writers: valid inputs
// of every kind each target reads, small enough to keep in the repository.
// Usage: fuzz_make_seeds <corpus root>; each target's seeds go to <root>/<target>/seeds.
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "io/vanteq/compression/CompressVLCImpl.h"
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"
#include "io/vanteq/compression/CompressZLibImpl.h"
#include "tests/io/vanteq/AnalysisFixture.h"
#include "tests/support/CalibrationDatabaseWriter.h"
#include "tests/support/CalibratorAmiWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <boost/filesystem/operations.hpp>
#include <boost/make_shared.hpp>

#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

namespace {

namespace fs = boost::filesystem;
namespace cal = mivo::calibration;
using namespace mivo::test;
using cal::ICalibrationTransformatorPtr;

// Base of every seed path. It stays empty until main sets it from the command line, so main must
// do that before it calls a generator.
fs::path root;

// Puts one input at root/target/seeds/name and creates the directories on first use. The bytes
// travel as a std::string with its own length, so zero bytes inside a binary seed are kept.
void seed(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path dir = root / target / "seeds";
    fs::create_directories(dir);
    writeFile(dir / name, bytes);
}

// Uses the same five values that the Calibrator.ami fuzz target passes when it builds the
// transformator to be filled in.
ICalibrationTransformatorPtr tof() {
    return cal::Transformation::CalibrationTransformatorFactory().createTransformatorTof(1e4, 1e3, 0.0, 1e6, 0.0);
}
ICalibrationTransformatorPtr tof2() {
    return cal::Transformation::CalibrationTransformatorFactory().createTransformator(
        cal::createConstantsFunctionalTOF2(5.0, 2.0e6, 1e-4, 0.0, 0.0), cal::createConstantsPhysicalTOF(120.0, 0.25));
}
// Differs from tof2 by its compensation part: two lists of equal length, passed side by side, and
// the one-sensor mode.
ICalibrationTransformatorPtr tof2Compensated() {
    return cal::Transformation::CalibrationTransformatorFactory().createTransformator(
        cal::createConstantsFunctionalTOF2TemperatureCompensation(
            10.0, 2.5e6, 1e-3, 0.0, 0.0, {20.0, 30.0}, {1.0, 2.0},
            cal::ICalibrationConstantsFunctionalTemperatureCompensation::COMPENSATED_ONE_SENSOR),
        cal::createConstantsPhysicalTOF(110.0, 0.5));
}

std::string blobOf(const ICalibrationTransformatorPtr& t, bool reference = false) {
    const cal::Transformation::CalibrationTransformatorFactorySerialization serializer;
    std::vector<unsigned char> blob;
    if (reference)
        serializer.SerializeRefToBlob(t, blob, 0, 2, 0, 1);
    else
        serializer.SerializeToBlob(t, blob);
    // Built from an iterator pair rather than a C string, so a zero byte in the blob does not cut
    // it short.
    return std::string(blob.begin(), blob.end());
}
std::string textOf(const ICalibrationTransformatorPtr& t) {
    std::string text;
    cal::Transformation::CalibrationTransformatorFactorySerialization().SerializeToString(t, text);
    return text;
}

// Every model gives three seeds, numbered by its place in the array: a plain blob, a reference
// blob and a text. The bound of the loop must follow the array when a model is added.
void calibrationSeeds() {
    const ICalibrationTransformatorPtr models[] = {tof(), tof2(), tof2Compensated()};
    for (std::size_t i = 0; i < 3; ++i) {
        seed("transformator_blob", "model" + std::to_string(i), blobOf(models[i]));
        seed("transformator_blob", "reference" + std::to_string(i), blobOf(models[i], true));
        seed("transformator_text", "model" + std::to_string(i), textOf(models[i]));
    }
}

// Each seed is one selector byte followed by a compressed stream, as decompressBothWays expects:
// it takes the byte modulo 5 as an index into {5, 6, 7, 9, 10}. So 0 selects type 5 (Int32), 1
// selects type 6 (UInt32) and 3 selects type 9 (Float). The selector must agree with the Compress
// call that made the stream, and reordering that table would change what the seeds mean.
template <class Compressor>
void decompressorSeeds(const std::string& target, bool takesFloats) {
    Compressor c;
    // Mixes repeated values, a run of four zeros, small and large steps, and 4000000000, which
    // fits an unsigned 32-bit value but not a signed one.
    const std::vector<std::uint32_t> words = {0, 1, 1, 5, 300, 70000, 70000, 2, 0, 0, 0, 0, 4000000000u, 9};
    // Both are reused by all the calls below, so each result is copied into its seed before the
    // next call overwrites them.
    std::uint8_t* out = nullptr;
    std::uint32_t n = 0;
    c.CompressUInt32(words.data(), static_cast<std::uint32_t>(words.size()), &out, &n);
    seed(target, "uint32", std::string(1, '\1') + std::string(reinterpret_cast<char*>(out), n));
    const std::vector<std::int32_t> ints = {-5, 0, 7, -70000, 3, 3, 3};
    c.CompressInt32(ints.data(), static_cast<std::uint32_t>(ints.size()), &out, &n);
    seed(target, "int32", std::string(1, '\0') + std::string(reinterpret_cast<char*>(out), n));
    // A profile long enough for the decoders' fast loops: baseline noise, zero stretches
    // (single zeros and runs) and peaks whose flanks need the long codes and escapes.
    std::vector<std::uint32_t> profile(400);
    // A fixed start value and unsigned arithmetic, which wraps modulo 2^32, give the same profile
    // on every run, so regenerating the corpus does not change this input.
    std::uint32_t noise = 1;
    for (std::size_t i = 0; i < profile.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        // Blocks of 60 values repeat in threes, the third being zero: indices 120 to 179 and 300
        // to 359. Elsewhere the upper bits of the noise give values from 40 to 63.
        profile[i] = (i / 60) % 3 == 2 ? 0 : 40 + (noise >> 16) % 24;
    }
    // Adds a triangular peak over indices 100 to 111, inside a noise block: 600 at i = 0, 9000 at
    // i = 6 and 2000 at i = 11. The conditional picks the order of the subtraction because the
    // indices are unsigned and a negative distance would wrap.
    for (std::size_t i = 0; i < 12; ++i)
        profile[100 + i] += 9000 - 1400 * (i > 6 ? i - 6 : 6 - i);
    c.CompressUInt32(profile.data(), static_cast<std::uint32_t>(profile.size()), &out, &n);
    seed(target, "profile", std::string(1, '\1') + std::string(reinterpret_cast<char*>(out), n));
    if (takesFloats) {
        // Streams written by other zlib writers at their usual level.
        std::vector<Bytef> deflated(compressBound(static_cast<uLong>(4 * profile.size())));
        // On entry this is the capacity of the buffer, and compress2 replaces it with the length
        // it wrote. The seed must therefore use this value and not deflated.size(), which would
        // append unused bytes.
        uLongf deflatedBytes = static_cast<uLongf>(deflated.size());
        compress2(deflated.data(), &deflatedBytes, reinterpret_cast<const Bytef*>(profile.data()),
                  static_cast<uLong>(4 * profile.size()), 6);
        seed(target, "profile-level6", std::string(1, '\1') + std::string(reinterpret_cast<char*>(deflated.data()),
                                                                         deflatedBytes));
        const std::vector<float> floats = {0.5f, 1e6f, -2.0f};
        c.CompressFloat(floats.data(), static_cast<std::uint32_t>(floats.size()), &out, &n);
        seed(target, "float", std::string(1, '\3') + std::string(reinterpret_cast<char*>(out), n));
    }
}

// All four parameters have the same type, so the compiler accepts them in any order; key(1, 2, 1,
// 2) means polarity 1, acquisition mode 2, level 1 and scan mode 2.
ZorKey key(uint8_t polarity, uint8_t mode, uint8_t level, uint8_t scan) {
    ZorKey k;
    k.polarity = polarity;
    k.acquisitionMode = mode;
    k.msLevel = level;
    k.scanMode = scan;
    return k;
}

// Derives the quick info from the number, so that spectra can be told apart: number 2 gets
// retention time 2000, maximum intensity 2 and summed intensity 21. The blob is split, its first
// byte giving the type id and the bytes from offset 4 the calibration. Profile and line data are
// not part of the result; callers append them as blocks of their own.
ZorSpectrum spectrum(uint32_t number, uint32_t segment, const ZorKey& k, std::vector<float> precursors,
                     const std::string& blob) {
    ZorSpectrum s;
    s.number = number;
    s.segment = segment;
    ZorQuickInfo q;
    q.key = k;
    q.retentionTime = 1000 * number;
    q.precursors = std::move(precursors);
    q.lowerIndex = 1.0f;
    q.upperIndex = 100.0f;
    q.maximumIntensity = static_cast<float>(number);
    q.summedIntensity = static_cast<float>(10 * number + 1);
    // The step through unsigned char matters where char is signed: a byte 0x80 would otherwise be
    // widened with its sign and end up as 65408 instead of 128.
    q.calibrationTypeId = blob.size() >= 2 ? static_cast<uint16_t>(static_cast<unsigned char>(blob[0])) : 0;
    // The size check is needed because substr throws when its start lies beyond the end, as it
    // would for a blob of fewer than four bytes.
    q.calibration = blob.size() >= 4 ? blob.substr(4) : std::string();
    s.quickInfo = q;
    s.tables = {{0x01, {}, {ZorTableEntry::ofInt(1, 3), ZorTableEntry::ofDouble(2, 2.5)}}};
    return s;
}

// The three files in the target's layout: two u32 lengths, then main, index and extra.
std::string packed(const ZorWrittenAnalysis& files) {
    const std::string main = readFile(files.main), index = readFile(files.index), extra = readFile(files.extra);
    std::string out;
    // Writes both lengths with the low byte first, the order in which InputSplitter::u32 reads: a
    // main file of 300 bytes starts the seed with 2C 01 00 00. The third file needs no length,
    // since it is whatever remains.
    for (std::uint32_t size : {static_cast<std::uint32_t>(main.size()), static_cast<std::uint32_t>(index.size())})
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(size >> (8 * i));
    return out + main + index + extra;
}
std::string packed(const ZorAnalysis& analysis) {
    // Must outlive the call below, which reads the written files back into memory before this
    // scope ends.
    TempDir dir;
    return packed(ZorAnalysisWriter::write(analysis, dir.path()));
}

// Builds analyses as lists of blocks in which order carries meaning: a segment comes first, then
// each spectrum, followed directly by the profile and line blocks that belong to it.
void analysisSeeds() {
    const std::string blob = blobOf(tof());
    ZorAnalysis a;
    a.header.text = "seed";
    a.header.description->texts[1] = "instrument";
    const char* names[] = {"IntVar", "DoubleVar", "TextVar", "IntsVar", "DoublesVar", "TextsVar"};
    // Runs parallel to names: the same three type codes twice, first for single values and then,
    // from i = 3, for vectors. The table entries further down refer to a variable by its index,
    // counted from 1, with a value of the matching kind, such as ofInt(1, ...) and ofTexts(6,
    // ...).
    const uint8_t types[] = {5, 10, 11, 5, 10, 11};
    for (uint16_t i = 0; i < 6; ++i) {
        ZorVariableDescription v;
        v.variableIndex = static_cast<uint16_t>(i + 1);
        v.typeCode = types[i];
        v.vectorFlag = i >= 3 ? 1 : 0;
        v.texts[0] = names[i];
        a.header.variables->push_back(v);
    }
    a.header.referenceCalibrations = {blob};
    a.instrumentInfo = ZorInstrumentInfo{{"SN", "x", "42"}, 1};
    const ZorKey ms1 = key(0, 2, 0, 0), msms = key(1, 2, 1, 2);
    // Together with the tables that spectrum() adds, these use all six variables. The first four
    // tables have an empty key, while the last two are tied to the ms1 key.
    a.blocks.push_back(ZorSegment{1,
                                  {{0x02, {}, {ZorTableEntry::ofText(3, "t")}},
                                   {0x11, {}, {ZorTableEntry::ofInts(4, {1, 2})}},
                                   {0x12, {}, {ZorTableEntry::ofDoubles(5, {1.0})}},
                                   {0x13, {}, {ZorTableEntry::ofTexts(6, {"a", "b"})}},
                                   {0x0D, ms1, {ZorTableEntry::ofInt(1, 4)}},
                                   {0x21, ms1, {ZorTableEntry::ofInts(4, {7})}}},
                                  boost::none});
    a.blocks.push_back(spectrum(1, 1, ms1, {}, blob));
    a.blocks.push_back(profileSpectrumBlock(ZorProfileSpectrum::raw(6, {1, 2, 3})));
    ZorSpectrum s2 = spectrum(2, 1, msms, {500.5f}, blob);
    // Here the blob is stored whole, whereas the quick info of the same spectrum holds it without
    // its first four bytes.
    s2.calibration = blob;
    s2.msmsWords = std::vector<uint32_t>{1, 2};
    a.blocks.push_back(s2);
    ZorLineSpectrum line;
    line.fields[0] = std::vector<double>{100.0, 200.0};
    line.fields[1] = std::vector<double>{5.0, 6.0};
    a.blocks.push_back(lineSpectrumBlock(line));
    seed("zor_analysis", "full", packed(a));

    // One segment without tables and one spectrum with no profile or line block after it.
    ZorAnalysis minimal;
    minimal.blocks.push_back(ZorSegment{1, {}, boost::none});
    minimal.blocks.push_back(spectrum(1, 1, ms1, {}, ""));
    seed("zor_analysis", "minimal", packed(minimal));

    // Profiles of every element type, raw and compressed by each compressor, and line
    // blocks of every layout, calibrated by a TOF model, for the reads that follow the
    // generation.
    const std::pair<const char*, boost::shared_ptr<mivo::compression::ICompressor>> compressors[] = {
        {"zlib", boost::make_shared<mivo::compression::CompressZLibImpl>()},
        {"vlc", boost::make_shared<mivo::compression::CompressVLCImpl>()},
        {"vli2", boost::make_shared<mivo::compression::CompressVariableVLI2Impl>()}};
    // Whole, non-negative numbers that UInt32, float and double all represent exactly, so the same
    // list serves every element type below.
    const std::vector<double> values = {10, 12, 9, 100000, 0, 65535, 3};
    for (const auto& c : compressors) {
        ZorAnalysis arrays;
        // Lists only the compressor of this round, under the identifier that the compressor itself
        // reports, to go with the compressed profiles added below.
        arrays.compression = std::vector<ZorCompressionEntry>{
            {storedCompressorGuid(c.second->GetIdString()), c.second->GetDescription()}};
        arrays.blocks.push_back(ZorSegment{1, {}, boost::none});
        // Both restart for each compressor. The layout takes the values 1, 2 and 3 along with the
        // three element types, while the number also advances for each compressed spectrum.
        uint32_t number = 0, layout = 0;
        for (const uint8_t type : {uint8_t(6), uint8_t(9), uint8_t(10)}) {
            arrays.blocks.push_back(spectrum(++number, 1, ms1, {}, blob));
            arrays.blocks.push_back(profileSpectrumBlock(ZorProfileSpectrum::raw(type, values)));
            ZorLineSpectrum lines;
            lines.layout = ++layout;
            lines.fields[0] = std::vector<double>{100.0, 200.0};
            lines.fields[1] = std::vector<double>{5.0, 6.0};
            arrays.blocks.push_back(lineSpectrumBlock(lines));
            // The raw profile is written for every type, the compressed one only where the
            // compressor accepts the type, so the number of spectra can differ between these
            // seeds.
            if (c.second->IsSupportedDataType(type)) {
                arrays.blocks.push_back(spectrum(++number, 1, ms1, {}, blob));
                arrays.blocks.push_back(
                    profileSpectrumBlock(ZorProfileSpectrum::compressed(type, compressedBytes(*c.second, type, values))));
            }
        }
        seed("zor_analysis", std::string("arrays-") + c.first, packed(arrays));
    }
}

// Each seed starts from a default organizer and fills in one part, so the parts of the format are
// reached separately. Calibrations are embedded both as blobs and as text.
void amiSeeds() {
    seed("calibrator_ami", "empty", amiFile(AmiOrganizer().bytes()));
    AmiOrganizer references;
    references.referenceCalibrators = amiReferenceList(
        3, {amiReferenceEntry(0, 0, amiEmbeddedReference(1, 0, blobOf(tof2(), true))),
            amiReferenceEntry(1, 0, amiEmbeddedReference(0, 2, textOf(tof())))},
        amiStatusContainer({amiStatus(1, 0)}));
    seed("calibrator_ami", "references", amiFile(references.bytes()));
    AmiOrganizer lockMass;
    // The middle entry carries no blob, and its first argument, 3, is repeated by the entry after
    // it, which does carry one.
    lockMass.lockMass = amiLockMassManager(
        1, {amiLockMassCalibration(2, blobOf(tof2())), amiLockMassCalibration(3, boost::none),
            amiLockMassCalibration(3, blobOf(tof2Compensated()))},
        amiLockMassParameters(1, 0));
    lockMass.useLockMass = true;
    seed("calibrator_ami", "lockmass", amiFile(lockMass.bytes()));
    AmiOrganizer withData;
    withData.minor = 1;
    withData.referenceCalibrators = amiReferenceList(1, {amiReferenceEntry(0, 0, amiEmbeddedReference(1, 0, blobOf(tof())))});
    seed("calibrator_ami", "older", amiFile(withData.bytes()));
}

// A "calibration.sqlite" made by fill, in pages of 512 bytes so that the image stays small.
std::string calibrationDatabase(const std::function<void(CalibrationDatabaseWriter&)>& fill, int coefficients = 10) {
    TempDir dir;
    const fs::path file = dir / "calibration.sqlite";
    {
        // The inner scope destroys the writer before the file is read back.
        CalibrationDatabaseWriter w(file, coefficients);
        fill(w);
        w.execute("PRAGMA page_size=512; VACUUM");
    }
    return readFile(file);
}

// A state whose frames 1 to 3 have a row of every model type; the seeds' frame count is 3.
void frameState(CalibrationDatabaseWriter& w, const std::string& key, const std::vector<int>& types) {
    const int64_t state = w.addState(key, "lab", true);
    w.addDigitizerConstants(state, 0.5, 0.25);
    // Indexed directly by model type, so the empty row 0 only fills the place of a type that is
    // not used. The types passed in must lie between 1 and 5.
    const std::vector<double> rows[] = {
        {},
        {10, 2.5e11, 1e-3},                                   // quadratic TOF
        {10, 2.5e11, 1e-3, 0.1, 0.2, 100, 200, 2, 1e-6, 2e-9}, // TOF with high-precision correction
        {1.5, 2.5, 0.5, 50, 7},                               // quadratic ion trap
        {4, 2.5, 1e6, 1e5, 9e5, 65536},
        {3, 0.5, 2.5, 1e6, 1e5, 9e5, 131072},
    };
    // Frame numbers start at 1: types {4, 5, 1} give frame 1 a row of type 4, frame 2 of type 5
    // and frame 3 of type 1.
    for (std::size_t i = 0; i < types.size(); ++i)
        w.mapFrame(state, static_cast<int64_t>(i + 1), w.addFrameCalibration(state, types[i], rows[types[i]]));
    // Copies the frames mapped just above, so it must run after the loop; earlier it would find no
    // rows for this state.
    w.execute("INSERT INTO TimsCalibrationMapping SELECT " + std::to_string(state) +
              ", FrameId FROM FrameMzCalibrationMapping WHERE CalibrationState=" + std::to_string(state));
}

// A reference state: positive and negative reference rows of the given types.
void referenceState(CalibrationDatabaseWriter& w, const std::string& key, int positiveType, int negativeType,
                    bool compensated) {
    const int64_t state = w.addState(key, "lab", false);
    w.addDigitizerConstants(state, 0.5, 0.25);
    const auto row = [&](int type, double t1) {
        // Type 2 and type 3 have rows of their own; any other type gets a TOF row chosen by t1. As
        // the positive row passes 30 and the negative one 20, a state with type 1 for both stores
        // five coefficients for positive and three for negative.
        const std::vector<double> tof = {5, 2e6, 1e-4}, cubic = {5, 2e6, 1e-4, 1e-9, 0.5},
                                  hpc = {0, 1e6, 0, 0.1, 0.2, 100, 200, 1, 1e-6}, trap = {1, 2, 0, 4, 5};
        const std::vector<double>& c = type == 2 ? hpc : type == 3 ? trap : t1 > 25 ? cubic : tof;
        return w.addRefCalibration(state, type, t1, t1 + 10, compensated ? 2 : 0, compensated ? 1 : 0, c);
    };
    const int64_t positive = row(positiveType, 30), negative = row(negativeType, 20);
    // The reference rows need the id of the state and the state needs theirs, so the state is
    // added first and its two links are filled in afterwards.
    w.execute("UPDATE CalibrationState SET PositiveReferenceCalibratorId=" + std::to_string(positive) +
              ", NegativeReferenceCalibratorId=" + std::to_string(negative) + " WHERE Id=" + std::to_string(state));
}

// The keys "frames" and "refs", the source "lab" and the three frames per state must stay in step
// with the selectors and FRAMES in the calibration.sqlite fuzz target, or its selection by key and
// source would no longer find these states.
void calibrationSqliteSeeds() {
    const std::string target = "calibration_sqlite";
    seed(target, "frames", calibrationDatabase([](CalibrationDatabaseWriter& w) { frameState(w, "frames", {1, 2, 3}); }));
    seed(target, "frames-ftms",
         calibrationDatabase([](CalibrationDatabaseWriter& w) { frameState(w, "frames", {4, 5, 1}); }));
    seed(target, "references", calibrationDatabase([](CalibrationDatabaseWriter& w) {
             referenceState(w, "refs", 1, 1, true);
         }));
    seed(target, "references-uncompensated", calibrationDatabase([](CalibrationDatabaseWriter& w) {
             referenceState(w, "refs", 2, 3, false);
         }));
    // Both kinds side by side, the reference state latest, as the default choice meets them.
    seed(target, "both", calibrationDatabase([](CalibrationDatabaseWriter& w) {
             frameState(w, "frames", {1, 1, 1});
             referenceState(w, "refs", 1, 2, true);
         }));
    // The fewest coefficient columns a row model reads.
    seed(target, "narrow", calibrationDatabase(
                               [](CalibrationDatabaseWriter& w) {
                                   // Only types 1 and 3 are used in this seed because their rows
                                   // have at most five coefficients; a type 2 row has nine or ten
                                   // and would not fit the five columns asked for below.
                                   frameState(w, "frames", {1, 3, 1});
                                   referenceState(w, "refs", 1, 3, false);
                               },
                               5));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus root>\n", argv[0]);
        return 2;
    }
    root = argv[1];
    // An exception from any generator ends the run with status 1. Seeds written before it stay on
    // disk, so the corpus may then be incomplete.
    try {
        calibrationSeeds();
        decompressorSeeds<mivo::compression::CompressZLibImpl>("decompress_zlib", true);
        decompressorSeeds<mivo::compression::CompressVLCImpl>("decompress_vlc", false);
        decompressorSeeds<mivo::compression::CompressVariableVLI2Impl>("decompress_vli2", false);
        analysisSeeds();
        amiSeeds();
        calibrationSqliteSeeds();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
