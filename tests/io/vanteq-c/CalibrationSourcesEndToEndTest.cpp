// The calibration sources behind the C interface: a state of "calibration.sqlite" (frame
// calibrations or a temperature-compensated reference), else the re-calibrations of
// "Calibrator.ami", else the raw files; the INFO lines of the choice, in order, and the
// raw-calibration flag that always gives the raw files' calibration.
#include "io/vanteq-c/vanteq.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "io/calibration-access/CalibrationReaderSqlite.h"
#include "io/calibrator-ami-reader/CalibratorAmiReader.h"
#include "sqlite/CppSQLite3.h"
#include "tests/io/vanteq-c/CalibratedSpectrum.h"
#include "tests/io/vanteq-c/StorageReads.h"
#include "tests/io/vanteq/AnalysisFixture.h"
#include "tests/support/CalibrationDatabaseWriter.h"
#include "tests/support/CalibratorAmiWriter.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace mivo { namespace test { namespace {

namespace cal = mivo::calibration;
using cal::ICalibrationTransformatorPtr;
using ::testing::HasSubstr;

// Ten points, so the profile has the indices 0 to 9. The line indices are fractions within that
// range, which tests the conversion between whole indices as well.
const std::vector<double> kProfile = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const std::vector<double> kLineIndices = {0.5, 2.25, 8.75};

// In the order in which the sources are given up: database, "Calibrator.ami", raw files. The tests
// expect a leading part of this list, so with only the second source present just the first line
// appears.
const char* const kInfoLines[] = {"no state found in CalibrationReaderSqlite", "no state found in Calibrator.ami",
                                  "no re-calibration found; using calibration state from ZOR"};

// The raw files' calibrations: TOF spectra and one TOF2 spectrum that measured 25 and 26 degrees.
std::vector<ICalibrationTransformatorPtr> rawModels() {
    const cal::Transformation::CalibrationTransformatorFactory factory;
    return {
        factory.createTransformatorTof(1e4, 10.0, 0.0, 1e6, 0.0),
        factory.createTransformatorTof(1e4, 10.0, 5.0, 1.1e6, 1e-3),
        factory.createTransformator(cal::createConstantsFunctionalTOF2TemperatureCompensation(
                                        0, 1e6, 1e-3, 0, 0, {25, 26}, cal::TemperatureCompensationMode(2)),
                                    cal::createConstantsPhysicalTOF(1e4, 10.0)),
    };
}

std::string blobOf(const ICalibrationTransformatorPtr& model) {
    // The blob starts with the four bytes that appendCalibratedSpectrum splits off as type id and
    // flag; the rest goes into the quick info as constants.
    std::vector<unsigned char> blob;
    cal::Transformation::CalibrationTransformatorFactorySerialization().SerializeToBlob(model, blob);
    return std::string(blob.begin(), blob.end());
}

// raw[n - 1] belongs to spectrum n. A test that wants other spectra must change the vector before
// writeAnalysis, which writes one spectrum for each element.
struct SourcesAnalysis {
    TempDir dir;
    std::vector<ICalibrationTransformatorPtr> raw = rawModels();
};

// One spectrum per raw model, all of positive polarity.
void writeAnalysis(SourcesAnalysis& a) {
    ZorAnalysis analysis;
    analysis.blocks.push_back(ZorSegment());
    uint32_t number = 0;
    for (const ICalibrationTransformatorPtr& model : a.raw) {
        ZorQuickInfo q;
        // The range covers the ten points of kProfile, from index 0 to index 9.
        q.lowerIndex = 0.0f;
        q.upperIndex = 9.0f;
        appendCalibratedSpectrum(analysis, ++number, q, blobOf(model), kProfile, kLineIndices);
    }
    ZorAnalysisWriter::write(analysis, a.dir.path());
}

// A database whose only state is named by key: frame calibrations of every spectrum, or
// reference calibrations of the given polarities.
void writeDatabase(const SourcesAnalysis& a, const std::string& key, bool frames, bool positive, bool negative) {
    CalibrationDatabaseWriter w(a.dir / "calibration.sqlite");
    const int64_t state = w.addState(key, "lab", frames);
    w.addDigitizerConstants(state, 10.0, 1e4);
    // Frame calibrations are mapped to all spectra whatever their polarity, so this branch returns
    // without looking at the polarity flags.
    if (frames) {
        w.mapFrames(state, static_cast<int64_t>(a.raw.size()), w.addFrameCalibration(state, 1, {2, 1.2e6, 0}));
        return;
    }
    const int64_t ref = w.addRefCalibration(state, 1, 20, 30, 2, 1, {0, 1.05e6, 0});
    // With both flags the list becomes "PositiveReferenceCalibratorId=r,
    // NegativeReferenceCalibratorId=r", with one flag a single assignment and no comma. At least
    // one must be set, as an empty SET list is not valid SQL.
    w.execute("UPDATE CalibrationState SET " +
              std::string(positive ? "PositiveReferenceCalibratorId=" + std::to_string(ref) : "") +
              (positive && negative ? ", " : "") +
              (negative ? "NegativeReferenceCalibratorId=" + std::to_string(ref) : "") + " WHERE Id=" +
              std::to_string(state));
}

// Lock-mass re-calibrations of the three spectra.
void writeCalibratorAmi(const SourcesAnalysis& a) {
    const cal::Transformation::CalibrationTransformatorFactory factory;
    AmiOrganizer organizer;
    // One entry for each of the three raw models, in spectrum order. Each differs from the raw
    // calibration of its spectrum, so a source that was passed over shows in the m/z values.
    organizer.lockMass = amiLockMassManager(
        1, {amiLockMassCalibration(2, blobOf(factory.createTransformatorTof(1e4, 10.0, 1.0, 0.9e6, 0.0))),
            amiLockMassCalibration(2, blobOf(factory.createTransformatorTof(1e4, 10.0, 0.0, 1.3e6, 1e-4))),
            amiLockMassCalibration(2, blobOf(factory.createTransformatorTof(1e4, 10.0, 0.5, 1.2e6, 0.0)))});
    organizer.useLockMass = true;
    writeFile(a.dir / "Calibrator.ami", amiFile(organizer.bytes()));
}

// The caller closes the handle; nothing here does it on destruction.
struct Opened {
    uint64_t handle;
    std::vector<std::string> infoLines;  // in the order logged
};

Opened openStorage(const SourcesAnalysis& a, int32_t rawCalibration) {
    CapturedOutput out(STDOUT_FILENO);
    const uint64_t handle = vanteq_array_open_storage(rawCalibration, a.dir.path().string().c_str());
    const std::string log = out.finish();
    EXPECT_NE(0u, handle) << lastError();
    // Each text is paired with its position in the log, and sorting the pairs gives the order of
    // logging. Without the sort the result would follow kInfoLines, and a wrong order would go
    // unnoticed. A text logged twice counts once, at its first position.
    std::vector<std::pair<std::string::size_type, std::string>> found;
    for (const char* text : kInfoLines)
        if (log.find(text) != std::string::npos)
            found.emplace_back(log.find(text), text);
    std::sort(found.begin(), found.end());
    Opened opened{handle, {}};
    for (const auto& f : found)
        opened.infoLines.push_back(f.second);
    return opened;
}

// The m/z arrays of every spectrum equal those of the model given for its spectrum id.
void expectMz(const SourcesAnalysis& a, uint64_t handle,
              const std::function<ICalibrationTransformatorPtr(int64_t)>& modelOf, const std::string& what) {
    // The cache is opened beside the handle just to learn the array ids of each spectrum; the
    // values themselves are read through the C interface.
    CppSQLite3DB db;
    db.openFile(cacheFileOf(a.dir.path()));
    for (uint32_t number = 1; number <= a.raw.size(); ++number) {
        const ICalibrationTransformatorPtr model = modelOf(number);
        ASSERT_TRUE(model) << what << " " << number;
        const SpectrumIds ids = idsOf(db, number);
        std::vector<double> profile;
        // The last index is inclusive, so 0 to 9 gives ten values. They are compared without
        // tolerance: the interface must do the same calculation as the model, down to the last
        // bit.
        model->IndexRangeToMasses(0, static_cast<int>(kProfile.size()) - 1, profile);
        EXPECT_EQ(profile, readAll<double>(handle, ids.profileMz)) << what << " " << number;
        // The conversion replaces the indices by masses in place, so it works on a copy of the
        // shared constant.
        std::vector<double> line = kLineIndices;
        model->DIndicesToMasses(line);
        EXPECT_EQ(line, readAll<double>(handle, ids.lineMz)) << what << " " << number;
    }
}

// The readers that compute the expected values pick the state by the key under which writeDatabase
// stored it.
io::calibration::CalibrationStateSelector byKey(const std::string& key) {
    return io::calibration::CalibrationStateSelector(key, true, boost::none, false);
}

TEST(CalibrationSourcesEndToEnd, EachSourceGivesItsMzAndTheRawFlagAlwaysTheRawFiles) {
    const std::vector<double> noTemperatures;
    // The first row has both a database and a "Calibrator.ami" and expects no INFO line, which
    // shows that the database wins. In the third row the missing database is logged before
    // "Calibrator.ami" is used.
    const struct {
        const char* name;
        bool database, frames, ami;
        std::vector<std::string> infoLines;
    } cases[] = {
        {"frame calibrations", true, true, true, {}},
        {"reference calibration", true, false, false, {}},
        {"Calibrator.ami", false, false, true, {kInfoLines[0]}},
        {"raw files", false, false, false, {kInfoLines[0], kInfoLines[1], kInfoLines[2]}},
    };
    for (const auto& c : cases) {
        SourcesAnalysis a;
        writeAnalysis(a);
        if (c.database)
            writeDatabase(a, "state", c.frames, true, false);
        if (c.ami)
            writeCalibratorAmi(a);
        // The flag is tried with all sources of the case in place. The values must be the raw
        // ones, and no INFO line may appear, as no source is searched for.
        const Opened raw = openStorage(a, 1);
        EXPECT_TRUE(raw.infoLines.empty()) << c.name;
        expectMz(a, raw.handle, [&](int64_t id) { return a.raw[id - 1]; }, std::string(c.name) + ", raw flag");
        vanteq_array_close_storage(raw.handle);

        const Opened opened = openStorage(a, 0);
        EXPECT_EQ(c.infoLines, opened.infoLines) << c.name;
        std::function<ICalibrationTransformatorPtr(int64_t)> expected;
        // The readers are declared outside the branches because the lambdas capture them by
        // reference and run later, in expectMz.
        std::shared_ptr<io::calibration::CalibrationReaderSqlite> database;
        std::shared_ptr<io::CalibratorAmiReader> ami;
        if (c.database) {
            database = std::make_shared<io::calibration::CalibrationReaderSqlite>(a.dir.path(), byKey("state"));
            expected = [&](int64_t id) -> ICalibrationTransformatorPtr {
                if (c.frames)
                    return database->getMzTrafo(id);
                // Only the TOF2 spectrum measured temperatures.
                const double t1 = id == 3 ? 25 : 0, t2 = id == 3 ? 26 : 0;
                return database->getTemperatureCompensatedMzTrafo(id, false, t1, t2, false);
            };
        } else if (c.ami) {
            ami = std::make_shared<io::CalibratorAmiReader>();
            EXPECT_TRUE(ami->open(a.dir / "Calibrator.ami"));
            expected = [&](int64_t id) {
                // getCalibrator gets the model as an argument that it can change or replace, so
                // each call starts from a newly built one and a.raw stays as it was. The reader
                // counts spectra from 0, so id 1 asks for entry 0.
                ICalibrationTransformatorPtr trafo = rawModels()[id - 1];
                ami->getCalibrator(uint64_t(id - 1), io::CalibratorAmiReader::Positive, trafo);
                return trafo;
            };
        } else {
            expected = [&](int64_t id) { return a.raw[id - 1]; };
        }
        expectMz(a, opened.handle, expected, c.name);
        vanteq_array_close_storage(opened.handle);
    }
}

// The reference calibrator of "Calibrator.ami": TOF2 with temperature compensation.
void writeAmiReference(const SourcesAnalysis& a) {
    const cal::Transformation::CalibrationTransformatorFactory factory;
    // The constants differ from those of the raw TOF2 model, and the blob comes from
    // SerializeRefToBlob, not from blobOf as for the lock-mass entries. This file holds a
    // reference list and no lock-mass calibrations.
    const ICalibrationTransformatorPtr reference = factory.createTransformator(
        cal::createConstantsFunctionalTOF2TemperatureCompensation(0, 1.05e6, 1e-3, 0, 0, {24, 27}, {0.5, 0.25},
                                                                  cal::TemperatureCompensationMode(3)),
        cal::createConstantsPhysicalTOF(1e4, 10.0));
    std::vector<unsigned char> blob;
    cal::Transformation::CalibrationTransformatorFactorySerialization().SerializeRefToBlob(reference, blob, 0, 0, 0, 0);
    AmiOrganizer organizer;
    organizer.referenceCalibrators = amiReferenceList(
        3, {amiReferenceEntry(0, 0, amiEmbeddedReference(1, 0, std::string(blob.begin(), blob.end())))});
    writeFile(a.dir / "Calibrator.ami", amiFile(organizer.bytes()));
}

TEST(CalibrationSourcesEndToEnd, RepeatedReadsGiveTheFirstReadsValuesWithEverySource) {
    // Spectra 3 and 4 share one calibration row, so that one spectrum's re-calibration
    // could show in the other's values if it changed what they share.
    const auto models = [] {
        // The fourth model equals the third but is built separately, so the expected values cannot
        // influence each other through a shared object.
        std::vector<ICalibrationTransformatorPtr> m = rawModels();
        m.push_back(rawModels()[2]);
        return m;
    };
    enum Source { RawFiles, Frames, Reference, LockMass, AmiReference };
    const struct {
        const char* name;
        Source source;
    } cases[] = {{"raw files", RawFiles},
                 {"frame calibrations", Frames},
                 {"reference calibration", Reference},
                 {"lock-mass calibrators", LockMass},
                 {"reference calibrator of Calibrator.ami", AmiReference}};
    for (const auto& c : cases) {
        SourcesAnalysis a;
        a.raw = models();
        writeAnalysis(a);
        if (c.source == Frames || c.source == Reference)
            writeDatabase(a, "state", c.source == Frames, true, false);
        if (c.source == LockMass) {
            const cal::Transformation::CalibrationTransformatorFactory factory;
            AmiOrganizer organizer;
            std::vector<AmiBytes> calibrations;
            // The constant grows with the spectrum, 0.92e6 for spectrum 3 and 0.93e6 for spectrum
            // 4. Although their raw calibration is the same, their results differ, so a mix-up
            // between the two shows.
            for (std::size_t i = 0; i < a.raw.size(); ++i)
                calibrations.push_back(amiLockMassCalibration(
                    2, blobOf(factory.createTransformatorTof(1e4, 10.0, 1.0, 0.9e6 + 1e4 * double(i), 0.0))));
            organizer.lockMass = amiLockMassManager(1, calibrations);
            organizer.useLockMass = true;
            writeFile(a.dir / "Calibrator.ami", amiFile(organizer.bytes()));
        }
        if (c.source == AmiReference)
            writeAmiReference(a);
        std::shared_ptr<io::calibration::CalibrationReaderSqlite> database;
        std::shared_ptr<io::CalibratorAmiReader> ami;
        // The raw files' models are the default, and the branches below replace them where a
        // source re-calibrates.
        std::function<ICalibrationTransformatorPtr(int64_t)> expected = [&](int64_t id) { return a.raw[id - 1]; };
        if (c.source == Frames || c.source == Reference) {
            database = std::make_shared<io::calibration::CalibrationReaderSqlite>(a.dir.path(), byKey("state"));
            expected = [&](int64_t id) -> ICalibrationTransformatorPtr {
                if (c.source == Frames)
                    return database->getMzTrafo(id);
                // Spectra 3 and 4 are both the TOF2 model that measured 25 and 26 degrees; the TOF
                // spectra pass zeros.
                const double t1 = id >= 3 ? 25 : 0, t2 = id >= 3 ? 26 : 0;
                return database->getTemperatureCompensatedMzTrafo(id, false, t1, t2, false);
            };
        } else if (c.source == LockMass || c.source == AmiReference) {
            ami = std::make_shared<io::CalibratorAmiReader>();
            ASSERT_TRUE(ami->open(a.dir / "Calibrator.ami")) << c.name;
            expected = [&](int64_t id) {
                ICalibrationTransformatorPtr trafo = models()[id - 1];
                ami->getCalibrator(uint64_t(id - 1), io::CalibratorAmiReader::Positive, trafo);
                return trafo;
            };
        }
        if (c.source != RawFiles) {
            // The source really re-calibrates the spectra that share a calibration.
            std::vector<double> raw, recalibrated;
            // If the source left spectrum 4 unchanged, the repeated reads below would pass without
            // testing anything.
            a.raw[3]->IndexRangeToMasses(0, static_cast<int>(kProfile.size()) - 1, raw);
            expected(4)->IndexRangeToMasses(0, static_cast<int>(kProfile.size()) - 1, recalibrated);
            EXPECT_NE(raw, recalibrated) << c.name;
        }
        {
            // The scope closes the connection before the storage opens, so the handle sees both
            // spectra pointing to one row from its first read.
            CppSQLite3DB db;
            db.openFile(cacheFileOf(a.dir.path()));
            db.executeUpdate("UPDATE Spectra SET TransformatorId = (SELECT TransformatorId FROM Spectra WHERE Id = 3) "
                             "WHERE Id = 4");
        }
        // The raw case sets the flag, so it tests repeated reads of the unchanged calibration; the
        // other cases let their source be found.
        const Opened opened = openStorage(a, c.source == RawFiles ? 1 : 0);
        // All passes use one handle. A re-calibration applied to a kept model instead of a copy
        // would be applied again in the second pass and shift its values.
        for (int pass = 0; pass < 3; ++pass)
            expectMz(a, opened.handle, expected, std::string(c.name) + ", pass " + std::to_string(pass));
        vanteq_array_close_storage(opened.handle);
    }
}

TEST(CalibrationSourcesEndToEnd, SourcesReallyReplaceTheRawCalibration) {
    // Guards the table above against sources that silently give the raw values.
    for (const bool database : {true, false}) {
        SourcesAnalysis a;
        writeAnalysis(a);
        if (database)
            writeDatabase(a, "state", true, true, false);
        else
            writeCalibratorAmi(a);
        const Opened opened = openStorage(a, 0);
        CppSQLite3DB db;
        db.openFile(cacheFileOf(a.dir.path()));
        std::vector<double> raw;
        a.raw[0]->IndexRangeToMasses(0, static_cast<int>(kProfile.size()) - 1, raw);
        // One spectrum is enough here, since both sources calibrate spectrum 1 with constants
        // other than its raw ones.
        EXPECT_NE(raw, readAll<double>(opened.handle, idsOf(db, 1).profileMz)) << database;
        vanteq_array_close_storage(opened.handle);
    }
}

TEST(CalibrationSourcesEndToEnd, TheStateMustCoverThePolaritiesOfTheAnalysis) {
    // Positive spectra only: a state with only a negative reference is no state for them.
    const struct {
        // A state that covers more polarities than the analysis has is still chosen; one that
        // lacks a needed polarity is not.
        bool positive, negative;
        bool chosen;
    } cases[] = {{true, false, true}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        SourcesAnalysis a;
        writeAnalysis(a);
        writeDatabase(a, "state", false, c.positive, c.negative);
        const Opened opened = openStorage(a, 0);
        // No "Calibrator.ami" is written here, so a state that is passed over leads through all
        // three lines down to the raw files.
        EXPECT_EQ(c.chosen ? std::vector<std::string>() : std::vector<std::string>(std::begin(kInfoLines), std::end(kInfoLines)),
                  opened.infoLines)
            << c.positive << c.negative;
        vanteq_array_close_storage(opened.handle);
    }
}

TEST(CalibrationSourcesEndToEnd, AReferenceStateStillNeedsTheSpectrumsOwnCalibration) {
    SourcesAnalysis a;
    writeAnalysis(a);
    writeDatabase(a, "state", false, true, false);
    CppSQLite3DB db;
    db.openFile(cacheFileOf(a.dir.path()));
    const SpectrumIds ids = idsOf(db, 1);
    // The row belongs to spectrum 1. The storage still opens and reports the element count,
    // because the calibration is first needed when m/z values are read.
    db.executeUpdate("UPDATE Transformators SET Blob = NULL WHERE Id = 1");
    const Opened opened = openStorage(a, 0);
    uint64_t count = 0;
    ASSERT_EQ(1, vanteq_array_get_num_elements(opened.handle, ids.profileMz, &count));
    std::vector<double> out(count);
    // The second read must fail with the same text, so a failed attempt may not leave something
    // behind that a later read takes for a usable calibration.
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(0, vanteq_array_read_double(opened.handle, ids.profileMz, out.data()));
        EXPECT_THAT(lastError(), HasSubstr("getTransformatorForSpectrum( ProfileMzId = " +
                                           std::to_string(ids.profileMz) +
                                           " ) failed: calibration 1 of spectrum 1 yields no transformator"))
            << read;
    }
    vanteq_array_close_storage(opened.handle);
}

TEST(CalibrationSourcesEndToEnd, UnusableSourcesAndAnalysesFailToOpenWithTheirTexts) {
    {
        SourcesAnalysis a;
        writeAnalysis(a);
        // No database is written, so the search gets as far as this file. A file that is present
        // but unusable fails the opening and does not fall back to the raw files.
        writeFile(a.dir / "Calibrator.ami", amiFile(AmiBytes(), 7));
        EXPECT_EQ(0u, vanteq_array_open_storage(0, a.dir.path().string().c_str()));
        EXPECT_EQ("Couldn't open AMI file " + (a.dir / "Calibrator.ami").string(), lastError());
        // The same directory opens with the raw flag, for which the unusable file plays no part.
        const uint64_t handle = vanteq_array_open_storage(1, a.dir.path().string().c_str());
        EXPECT_NE(0u, handle) << lastError();
        vanteq_array_close_storage(handle);
    }
    {
        SourcesAnalysis a;
        writeAnalysis(a);
        writeDatabase(a, "state", true, true, false);
        const std::string cache = cacheFileOf(a.dir.path());
        CppSQLite3DB db;
        db.openFile(cache);
        // Without these rows the polarities of the spectra are unknown, so it cannot be decided
        // whether the state covers them. The connection is closed before the storage opens.
        db.executeUpdate("DELETE FROM AcquisitionKeys");
        db.closeDatabase();
        EXPECT_EQ(0u, vanteq_array_open_storage(0, a.dir.path().string().c_str()));
        EXPECT_EQ("Missing polarity information!", lastError());
    }
    {
        SourcesAnalysis a;
        // No models means an analysis without spectra. MAX over an empty table gives one row
        // holding NULL, not an empty result, which is what the error text names. With the raw flag
        // the empty analysis opens.
        a.raw.clear();
        writeAnalysis(a);
        EXPECT_EQ(0u, vanteq_array_open_storage(0, a.dir.path().string().c_str()));
        EXPECT_EQ("Query result unexpectedly NULL: SELECT MAX(Id) FROM Spectra", lastError());
        const uint64_t handle = vanteq_array_open_storage(1, a.dir.path().string().c_str());
        EXPECT_NE(0u, handle) << lastError();
        vanteq_array_close_storage(handle);
    }
}

}}} // namespace mivo::test::(anonymous)
