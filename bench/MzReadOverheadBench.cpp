// What an m/z read through the C interface costs beyond computing its values, for the
// raw calibration and each re-calibration source ("calibration.sqlite" frame and
// reference states, lock-mass and reference calibrators of "Calibrator.ami"): whole reads
// of 1,000-point profiles against the same model's batch conversion called directly, in
// one run, alternating the sources. Each source's overhead is also given as a ratio to
// the raw calibration's, for the first read of each spectrum and for repeated reads, and
// each whole read of the raw calibration as a ratio to a plain -O2 loop over its points
// (its own cubic formula, and the cheaper quadratic one), timed next to it.
#include "bench/BenchSupport.h"
#include "bench/LargeProfileAnalysis.h"
#include "bench/PlainMzLoops.h"
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationConstantsPhysical.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "io/calibration-access/CalibrationReaderSqlite.h"
#include "io/calibrator-ami-reader/CalibratorAmiReader.h"
#include "io/vanteq-c/vanteq.h"
#include "io/vanteq/ArrayId.h"
#include "tests/support/CalibrationDatabaseWriter.h"
#include "tests/support/CalibratorAmiWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using mivo::bench::lastError;

namespace cal = mivo::calibration;
namespace tr = mivo::calibration::Transformation;
using cal::ICalibrationTransformatorPtr;

constexpr uint32_t kPoints = 1000;
constexpr uint32_t kSpectra = 200;
constexpr int kRepeatedPasses = 5;

// Each spectrum its own TOF2 calibration that measured its own temperatures, so that every
// spectrum has a row of its own in the cache's Transformators; or, for the quadratic
// formula, its own TOF2 quadratic calibration (which the factory makes of constants
// without c3 and dm).
ICalibrationTransformatorPtr rawModel(uint32_t spectrum, bool quadratic = false) {
    const tr::CalibrationTransformatorFactory factory;
    if (quadratic)
        return factory.createTransformator(cal::createConstantsFunctionalTOF2(2, 1e6 + spectrum, 1e-3, 0, 0),
                                           cal::createConstantsPhysicalTOF(1e4, 0.5));
    return factory.createTransformator(
        cal::createConstantsFunctionalTOF2TemperatureCompensation(2, 1e6 + spectrum, 1e-3, 1e-6, 0.5,
                                                                  {25.0 + 1e-3 * spectrum, 26.0},
                                                                  cal::TemperatureCompensationMode(2)),
        cal::createConstantsPhysicalTOF(1e4, 0.5));
}

std::string blobOf(const ICalibrationTransformatorPtr& m) {
    std::vector<unsigned char> blob;
    tr::CalibrationTransformatorFactorySerialization().SerializeToBlob(m, blob);
    return std::string(blob.begin(), blob.end());
}

// The raw calibration once more with quadratic models, for the whole read against the
// plain loop of the cheaper formula.
enum SourceKind { Raw, FrameState, ReferenceState, LockMass, AmiReference, RawQuadratic, SourceCount };
const char* const kNames[] = {"raw", "frame_state", "reference_state", "lock_mass", "ami_reference", "raw_quadratic"};

class SourceAnalysis {
public:
    explicit SourceAnalysis(SourceKind kind) : kind_(kind) {
        mivo::test::ZorAnalysis analysis;
        mivo::test::ZorSegment segment;
        segment.number = 1;
        analysis.blocks.emplace_back(std::in_place_type<mivo::test::ZorSegment>, segment);
        mivo::test::ZorProfileSpectrum profile;
        profile.dataType = 6;
        profile.elementSize = 4;
        profile.dataSize = kPoints;
        std::vector<uint32_t> values(kPoints);
        for (uint32_t s = 1; s <= kSpectra; ++s) {
            const std::string blob = blobOf(rawModel(s, quadratic()));
            const mivo::test::ZorSpectrum spectrum = mivo::bench::calibratedSpectrum(s, &blob, kPoints);
            analysis.blocks.emplace_back(std::in_place_type<mivo::test::ZorSpectrum>, spectrum);
            for (uint32_t i = 0; i < kPoints; ++i)
                values[i] = (i * 2654435761u + s) >> 12;
            profile.data.assign(reinterpret_cast<const char*>(values.data()), kPoints * 4);
            analysis.blocks.push_back(mivo::test::profileSpectrumBlock(profile));
        }
        const mivo::test::ZorWrittenAnalysis files = mivo::test::ZorAnalysisWriter::write(analysis, dir_.path());
        for (std::size_t b = 2; b < analysis.blocks.size(); b += 2)
            profileMzIds_.push_back(mivo::io::makeArrayId(files.blockOffsets[b], mivo::io::ProfileMzId));
        writeSource();
        for (uint32_t s = 1; s <= kSpectra; ++s)
            models_.push_back(expectedModel(s));
    }

    // 1 for the raw calibration, else 0: the source applies.
    int32_t rawFlag() const { return kind_ == Raw || kind_ == RawQuadratic ? 1 : 0; }
    bool quadratic() const { return kind_ == RawQuadratic; }
    const std::string dir() const { return dir_.path().string(); }
    const std::vector<uint64_t>& profileMzIds() const { return profileMzIds_; }
    // The model the library must use for the spectrum at index i, made the way the
    // sources' own readers make it.
    const ICalibrationTransformatorPtr& model(std::size_t i) const { return models_[i]; }

private:
    void writeSource() {
        const tr::CalibrationTransformatorFactory factory;
        if (kind_ == FrameState || kind_ == ReferenceState) {
            mivo::test::CalibrationDatabaseWriter w(dir_ / "calibration.sqlite");
            const bool frames = kind_ == FrameState;
            const int64_t state = w.addState("state", "lab", frames);
            w.addDigitizerConstants(state, 0.5, 1e4);
            if (frames) {
                for (uint32_t s = 1; s <= kSpectra; ++s)
                    w.mapFrame(state, s, w.addFrameCalibration(state, 1, {2, 1.2e6 + s, 0}));
            } else {
                const int64_t ref = w.addRefCalibration(state, 1, 20, 30, 2, 1, {0, 1.05e6, 0});
                w.execute("UPDATE CalibrationState SET PositiveReferenceCalibratorId=" + std::to_string(ref));
            }
        } else if (kind_ == LockMass || kind_ == AmiReference) {
            mivo::test::AmiOrganizer organizer;
            if (kind_ == LockMass) {
                std::vector<mivo::test::AmiBytes> calibrations;
                for (uint32_t s = 1; s <= kSpectra; ++s)
                    calibrations.push_back(mivo::test::amiLockMassCalibration(
                        2, blobOf(factory.createTransformatorTof(1e4, 0.5, 1.0, 0.9e6 + s, 0.0))));
                organizer.lockMass = mivo::test::amiLockMassManager(1, calibrations);
                organizer.useLockMass = true;
            } else {
                const ICalibrationTransformatorPtr reference = factory.createTransformator(
                    cal::createConstantsFunctionalTOF2TemperatureCompensation(
                        2, 1.05e6, 1e-3, 1e-6, 0.5, {24.0, 27.0}, {0.5, 0.25}, cal::TemperatureCompensationMode(3)),
                    cal::createConstantsPhysicalTOF(1e4, 0.5));
                std::vector<unsigned char> blob;
                tr::CalibrationTransformatorFactorySerialization().SerializeRefToBlob(reference, blob, 0, 0, 0, 0);
                organizer.referenceCalibrators = mivo::test::amiReferenceList(
                    3, {mivo::test::amiReferenceEntry(
                           0, 0, mivo::test::amiEmbeddedReference(1, 0, std::string(blob.begin(), blob.end())))});
            }
            mivo::test::writeFile(dir_ / "Calibrator.ami", mivo::test::amiFile(organizer.bytes()));
        }
    }

    ICalibrationTransformatorPtr expectedModel(uint32_t s) {
        switch (kind_) {
        case FrameState:
        case ReferenceState: {
            if (!database_)
                database_ = std::make_shared<mivo::io::calibration::CalibrationReaderSqlite>(
                    dir_.path(), mivo::io::calibration::CalibrationStateSelector(std::string("state"), true, boost::none, false));
            if (kind_ == FrameState)
                return database_->getMzTrafo(s);
            return database_->getTemperatureCompensatedMzTrafo(s, false, 25.0 + 1e-3 * s, 26.0, false);
        }
        case LockMass:
        case AmiReference: {
            if (!ami_) {
                ami_ = std::make_shared<mivo::io::CalibratorAmiReader>();
                ami_->open(dir_ / "Calibrator.ami");
            }
            ICalibrationTransformatorPtr trafo = rawModel(s);
            ami_->getCalibrator(s - 1, mivo::io::CalibratorAmiReader::Positive, trafo);
            return trafo;
        }
        default: return rawModel(s, quadratic());
        }
    }

    SourceKind kind_;
    mivo::test::TempDir dir_;
    std::vector<uint64_t> profileMzIds_;
    std::vector<ICalibrationTransformatorPtr> models_;
    std::shared_ptr<mivo::io::calibration::CalibrationReaderSqlite> database_;
    std::shared_ptr<mivo::io::CalibratorAmiReader> ami_;
};

std::vector<std::unique_ptr<SourceAnalysis>>& analyses() {
    static std::vector<std::unique_ptr<SourceAnalysis>> all = [] {
        std::vector<std::unique_ptr<SourceAnalysis>> made;
        for (int k = 0; k < SourceCount; ++k)
            made.emplace_back(new SourceAnalysis(static_cast<SourceKind>(k)));
        return made;
    }();
    return all;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& f) {
    const auto before = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - before).count();
}

// The plain -O2 loops a whole read of the raw calibration is held against: its models'
// cubic formula, and the quadratic one of the quadratic analysis, over a spectrum's points.
struct PlainLoops {
    tr::RMShift<tr::RMCubic<tr::SquareRoot>> cubic;
    tr::RMShift<tr::RMQuadratic<tr::SquareRoot>> quadratic;
    tr::RILinear index;
    PlainLoops() {
        cubic.UpdateFunctionalConstants(rawModel(1)->GetFunctionalConstants());
        const ICalibrationTransformatorPtr q = rawModel(1, true);
        quadratic.UpdateFunctionalConstants(q->GetFunctionalConstants());
        index.UpdatePhysicalConstants(q->GetPhysicalConstants());
    }
    void run(bool quadraticFormula, double* out) const {
        if (quadraticFormula)
            mivo::bench::plainMzLoop(quadratic, index, static_cast<int>(kPoints), out, 1);
        else
            mivo::bench::plainMzLoop(cubic, index, static_cast<int>(kPoints), out, 1);
    }
};

// Per pass: each read's excess over the same model's batch conversion, the conversion
// itself, and each whole read over the plain loop timed next to it.
struct PassTimes {
    std::vector<double> overheads, computes, overPlain;
};

// Reads every spectrum's m/z once, each read next to the same model's batch conversion
// called directly and the plain loop (in turns before and after); false when a read fails.
bool overheadPass(const SourceAnalysis& a, uint64_t handle, std::vector<double>& dest, std::vector<double>& out,
                  const PlainLoops& plain, PassTimes& times) {
    for (std::size_t i = 0; i < a.profileMzIds().size(); ++i) {
        int32_t status = 0;
        const auto read = [&] { status = vanteq_array_read_double(handle, a.profileMzIds()[i], dest.data()); };
        const auto compute = [&] {
            a.model(i)->IndexRangeToMasses(0, static_cast<int>(kPoints) - 1, out);
            benchmark::DoNotOptimize(out.data());
        };
        const auto loop = [&] {
            plain.run(a.quadratic(), out.data());
            benchmark::DoNotOptimize(out.data());
        };
        double readSeconds, computeSeconds, plainSeconds;
        if (i % 2 == 0) {
            readSeconds = secondsOf(read);
            computeSeconds = secondsOf(compute);
            plainSeconds = secondsOf(loop);
        } else {
            plainSeconds = secondsOf(loop);
            computeSeconds = secondsOf(compute);
            readSeconds = secondsOf(read);
        }
        if (status != 1)
            return false;
        times.overheads.push_back(readSeconds - computeSeconds);
        times.computes.push_back(computeSeconds);
        times.overPlain.push_back(readSeconds / plainSeconds);
    }
    return true;
}

bool sameValues(const SourceAnalysis& a, uint64_t handle) {
    std::vector<double> read(kPoints), expected;
    for (std::size_t i = 0; i < a.profileMzIds().size(); ++i) {
        if (vanteq_array_read_double(handle, a.profileMzIds()[i], read.data()) != 1)
            return false;
        a.model(i)->IndexRangeToMasses(0, static_cast<int>(kPoints) - 1, expected);
        if (expected != read)
            return false;
    }
    return true;
}

void mzReadOverheadBySource(benchmark::State& state) {
    vanteq_set_num_threads(1);
    std::vector<std::unique_ptr<SourceAnalysis>>& all = analyses();
    std::vector<PassTimes> first(SourceCount), repeated(SourceCount);
    const PlainLoops plain;
    std::vector<double> dest(kPoints), out(kPoints);
    bool same = true;
    int round = 0;
    for (auto _ : state) {
        // Alternating the order of the sources from round to round.
        for (int j = 0; j < SourceCount; ++j) {
            const int k = (round % 2 == 0) ? j : SourceCount - 1 - j;
            const SourceAnalysis& a = *all[k];
            const uint64_t handle = vanteq_array_open_storage(a.rawFlag(), a.dir().c_str());
            bool ok = handle != 0 && overheadPass(a, handle, dest, out, plain, first[k]);
            for (int p = 0; ok && p < kRepeatedPasses; ++p)
                ok = overheadPass(a, handle, dest, out, plain, repeated[k]);
            if (ok && round == 0)
                same = same && sameValues(a, handle);
            if (handle != 0)
                vanteq_array_close_storage(handle);
            if (!ok) {
                state.SkipWithError(lastError().c_str());
                return;
            }
        }
        ++round;
    }
    state.counters["same_values"] = same ? 1 : 0;
    const double rawFirst = median(first[Raw].overheads), rawRepeated = median(repeated[Raw].overheads);
    for (int k = 0; k < SourceCount; ++k) {
        const std::string name = kNames[k];
        state.counters[name + "_first_us"] = median(first[k].overheads) * 1e6;
        state.counters[name + "_repeated_us"] = median(repeated[k].overheads) * 1e6;
        if (k != Raw) {
            // Goal: at most 2.
            state.counters[name + "_first_over_raw"] = median(first[k].overheads) / rawFirst;
            state.counters[name + "_repeated_over_raw"] = median(repeated[k].overheads) / rawRepeated;
        }
    }
    // Goal: a whole read at most 0.5 of the plain loop over its points.
    for (const int k : {Raw, RawQuadratic}) {
        state.counters[std::string(kNames[k]) + "_compute_us"] = median(repeated[k].computes) * 1e6;
        state.counters[std::string(kNames[k]) + "_first_read_over_plain"] = median(first[k].overPlain);
        state.counters[std::string(kNames[k]) + "_repeated_read_over_plain"] = median(repeated[k].overPlain);
    }
}

} // namespace

// Per-read overheads in microseconds (each read minus the model's own batch conversion next to it), medians.
BENCHMARK(mzReadOverheadBySource)->Unit(benchmark::kMillisecond)->Iterations(6);
