// The facade and the analysis behind it, driven directly: element conversions, m/z
// arrays through the linear test model, reads into the caller's array from a mapped and
// from a streamed raw file, the choice of the calibration source and its refusals,
// spectra without a usable calibration, the cache's compressor text, and damaged blocks
// that fail every time without allocating for their counts.
#include "io/vanteq/Vanteq.h"

#include "io/vanteq/ArrayId.h"
#include "io/vanteq/VanteqImpl.h"
#include "io/vanteq/compression/CompressVLCImpl.h"
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"
#include "io/vanteq/compression/CompressZLibImpl.h"
#include "io/vanteq/zorlib/ZORBlockedReader.h"
#include "logger/Logger.h"
#include "sqlite/CppSQLite3.h"
#include "tests/io/vanteq/AnalysisFixture.h"
#include "tests/io/vanteq/LinearTestTransformator.h"
#include "tests/support/CapturedOutput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <boost/lexical_cast.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace mivo { namespace test { namespace {

using ::testing::HasSubstr;
namespace fs = boost::filesystem;

// The preferences of a storage: the raw files' calibration only, or the default state
// selector with "Calibrator.ami" allowed.
io::Vanteq::CalibrationPrefs calibrationPrefs(bool rawCalibration) {
    io::Vanteq::CalibrationPrefs prefs;
    if (!rawCalibration) {
        prefs.selector = io::calibration::CalibrationStateSelector();
        prefs.useCalibratorAmi = true;
    }
    return prefs;
}

// Builds a new storage over the analysis directory on each call. Nothing is shared between two
// results except the files, so a test changes the cache and calls this again to see the effect.
std::unique_ptr<io::Vanteq> open(const FixtureAnalysis& a, bool rawCalibration = true) {
    return std::make_unique<io::Vanteq>(a.dir.path(), calibrationPrefs(rawCalibration), io::Vanteq::VariablesPrefs());
}

// The text of the error that f ends with; "no error" when it returns.
std::string errorOf(const std::function<void()>& f) {
    // Only std::exception is turned into text; anything else passes through. Whatever f changed
    // before it threw stays changed, which tests use to look at output arrays after a failed read.
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// Reads an array that must be stored and checks that its size agrees with getArrayLength. EXPECT
// is used because the ASSERT macros return without a value and so do not fit a function that
// returns a vector.
template <class T>
std::vector<T> readAll(io::Vanteq& v, uint64_t id) {
    std::vector<T> out;
    EXPECT_TRUE(v.readArrayData<T>(id, out));
    EXPECT_EQ(v.getArrayLength(id), out.size());
    return out;
}

// The data type in which a line field of the layout is stored.
uint8_t lineFieldType(uint32_t layout, int field) { return layout == 2 || (layout == 3 && field == 0) ? 10 : 9; }

// A stored value v of the data type (6 uint32, 9 float, 10 double) as double.
double storedAsDouble(uint8_t dataType, double v) {
    // The round trip through the stored type applies its loss to the expected value: 2.7 stored as
    // uint32 comes back as 2, and 0.1 stored as float comes back as about 0.100000001.
    return dataType == 6 ? double(uint32_t(v)) : dataType == 9 ? double(float(v)) : v;
}


// The analysis's cache, made by opening it once.
void openCache(const FixtureAnalysis& a, CppSQLite3DB& db) {
    // The temporary storage is destroyed at the end of this statement, so the cache file exists
    // and that storage is gone before db opens it.
    open(a);
    db.openFile((a.dir / "analysis.sqlite").string());
}

void writeZLibFixture(FixtureAnalysis& a) { writeFixtureAnalysis(a, boost::make_shared<compression::CompressZLibImpl>()); }

// m/z comes from the linear test model.
class VanteqFacade : public ::testing::Test {
protected:
    // The reader is a process-wide setting. The former one is kept and put back in TearDown, which
    // also runs after a fatal failure in the test body, so other suites do not get the linear
    // model.
    void SetUp() override { previousReader_ = io::setTransformatorBlobReaderForTests(&LinearTestTransformator::fromBlob); }
    void TearDown() override { io::setTransformatorBlobReaderForTests(previousReader_); }

private:
    io::TransformatorBlobReader previousReader_;
};

// Pins how stored elements become the requested type, with values picked at the edges of each
// conversion: fractions, negatives, numbers past 32 and 64 bits, and integers too fine for a
// float.
TEST_F(VanteqFacade, ConversionsFollowTheElementRules) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    CppSQLite3DB db;
    openCache(a, db);
    const auto v = open(a);
    // Spectrum 3 stores doubles 1.9, -1.0, 4294967296.5; spectrum 1 the unsigned 2^24 + 1.
    const std::vector<uint32_t> u = readAll<uint32_t>(*v, idsOf(db, 3).profileIntensity);
    // The fraction is cut off, not rounded: 1.9 gives 1.
    EXPECT_EQ(1u, u[0]);
    // A negative value keeps the low 32 bits of its signed 64-bit form, so -1 becomes 0xFFFFFFFF.
    EXPECT_EQ(4294967295u, u[1]);
    // 4294967296.5 is cut to 2^32, whose low 32 bits are all zero.
    EXPECT_EQ(0u, u[2]);
    EXPECT_EQ(0u, u[3]);  // 1e300: beyond the signed 64-bit range
    const std::vector<float> f = readAll<float>(*v, idsOf(db, 1).profileIntensity);
    // 16777217 lies halfway between two floats and rounds to the even one, 16777216.
    EXPECT_EQ(16777216.0f, f[2]);
    const std::vector<double> d = readAll<double>(*v, idsOf(db, 1).profileIntensity);
    // Treating the stored 32-bit value as signed would give -1 here.
    EXPECT_EQ(4294967295.0, d[3]);
}

// Compares m/z arrays with a model built from the same offset and slope that the fixture spectrum
// was given. The cache is consulted only for the array ids.
TEST_F(VanteqFacade, MzArraysAreTheModelsValuesAtTheIndices) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    CppSQLite3DB db;
    openCache(a, db);
    const auto v = open(a);
    for (const SpectrumArrays& s : a.spectra) {
        const SpectrumIds ids = idsOf(db, s.number);
        const LinearTestTransformator model(s.mzOffset, s.mzSlope);
        const std::vector<double> profileMz = readAll<double>(*v, ids.profileMz);
        ASSERT_EQ(s.profile->values.size(), profileMz.size());
        // A profile has no stored indices: its m/z array is the model at 0, 1, 2 and so on, one
        // value per intensity.
        for (std::size_t i = 0; i < profileMz.size(); ++i)
            EXPECT_EQ(model.mass(double(i)), profileMz[i]) << s.number;
        // Layout 0 is a spectrum without line arrays, so there is no line m/z id to read and no
        // first line field to dereference.
        if (s.lineLayout == 0)
            continue;
        // Line field 0 holds the indices that the model turns into line m/z, so both arrays must
        // have its length.
        const std::vector<double>& indices = *s.lineFields[0];
        const uint8_t type = lineFieldType(s.lineLayout, 0);
        const std::vector<double> lineMz = readAll<double>(*v, ids.lineMz);
        const std::vector<float> lineMzFloat = readAll<float>(*v, ids.lineMz);
        ASSERT_EQ(indices.size(), lineMz.size());
        ASSERT_EQ(indices.size(), lineMzFloat.size());
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // The index passes through its stored type before it reaches the model. Where the
            // layout stores floats, using the unrounded fixture value would give a slightly
            // different mass and break the exact comparison.
            EXPECT_EQ(model.mass(storedAsDouble(type, indices[i])), lineMz[i]) << s.number;
            // Reading as float must equal the double result rounded once at the end, not a
            // calculation carried out in float.
            EXPECT_EQ(float(lineMz[i]), lineMzFloat[i]) << s.number;
        }
    }
}

// An empty scan has a valid length of 0, yet reading its m/z fails: the index range runs from 0 to
// count - 1, which is -1. The length query must therefore succeed without going through the model.
TEST_F(VanteqFacade, ProfileMzOfAnEmptyScanFailsWithTheModelsRangeError) {
    FixtureAnalysis a;
    writeEmptyScanAnalysis(a, compression::CompressZLibImpl().GetIdString(), "ZLib");
    const auto v = open(a);
    // The id is put together from the offset of the block at position 2 and the array kind,
    // without a look into the cache.
    const uint64_t mz = io::makeArrayId(a.files.blockOffsets[2], io::ProfileMzId);
    EXPECT_EQ(0u, v->getArrayLength(mz));
    std::vector<double> out{-1};
    EXPECT_THAT(errorOf([&] { v->readArrayData<double>(mz, out); }),
                HasSubstr("range invalid: last < first with last = -1 and first = 0"));
}

// Every array of the fixture (profile, line fields of each layout, both m/z kinds) read as T
// into a vector and into a caller's array one longer than the count.
template <class T>
std::vector<std::vector<T>> readEveryArray(io::Vanteq& v, CppSQLite3DB& db, const FixtureAnalysis& a) {
    // Results are collected in fixture order, and an array that is not stored still adds its
    // vector. Two storages thus give lists that can be compared position by position.
    std::vector<std::vector<T>> arrays;
    // The one scratch vector goes through all the reads, so leftovers of a longer array must not
    // show up in a shorter one after it.
    std::vector<T> buffer;
    for (const SpectrumArrays& s : a.spectra) {
        const SpectrumIds ids = idsOf(db, s.number);
        std::vector<uint64_t> toRead{ids.profileIntensity, ids.profileMz};
        // A line index id of 0 marks a spectrum without lines; without this check the loop would
        // build ids from offset 0.
        if (ids.lineIndex != 0) {
            // Kinds 0x10 to 0x15 are the six line fields. A layout need not store them all, which
            // is how the case of a read that returns false comes up below.
            for (int f = 0; f < 6; ++f)
                toRead.push_back(io::makeArrayId(io::arrayIdOffset(ids.lineIndex), io::ArrayKind(0x10 + f)));
            toRead.push_back(ids.lineMz);
        }
        for (const uint64_t id : toRead) {
            std::vector<T> read;
            const bool stored = v.readArrayData<T>(id, read);
            const uint64_t count = v.getArrayLength(id);
            // The array is filled with 77 and has one element more than the count. The last
            // element reveals a write past the end, and the others show whether a read that
            // returns false left the caller's memory alone.
            std::vector<T> into(static_cast<std::size_t>(count) + 1, T(77));
            EXPECT_EQ(stored, v.readArrayDataInto<T>(id, into.data(), buffer)) << id;
            EXPECT_EQ(T(77), into.back()) << "written beyond the count of " << id;
            into.pop_back();
            if (stored)
                EXPECT_EQ(read, into) << id;
            else
                EXPECT_EQ(std::vector<T>(static_cast<std::size_t>(count), T(77)), into) << id;
            arrays.push_back(read);
        }
    }
    return arrays;
}

// Runs each compressor's fixture through two storages over the same files, one opened with file
// mapping and one without, and demands identical results for double, float and uint32 elements.
TEST_F(VanteqFacade, ReadsFromAMappedAndFromAStreamedRawFileAreTheSame) {
    const std::vector<std::function<boost::shared_ptr<compression::ICompressor>()>> compressors = {
        [] { return boost::make_shared<compression::CompressZLibImpl>(); },
        [] { return boost::make_shared<compression::CompressVLCImpl>(); },
        [] { return boost::make_shared<compression::CompressVariableVLI2Impl>(); }};
    for (const auto& make : compressors) {
        FixtureAnalysis a;
        writeFixtureAnalysis(a, make());
        CppSQLite3DB db;
        openCache(a, db);
        const auto mapped = open(a);
        // The switch is process-wide. errorOf holds back an exception from opening and the ASSERT
        // comes after the reset, so the former setting returns on failure too and later tests are
        // not affected.
        const bool previous = io::ZORBlockedReader::setFileMappingForTests(false);
        std::unique_ptr<io::Vanteq> streamed;
        const std::string error = errorOf([&] { streamed = open(a); });
        io::ZORBlockedReader::setFileMappingForTests(previous);
        ASSERT_EQ("no error", error);
        EXPECT_EQ(readEveryArray<double>(*mapped, db, a), readEveryArray<double>(*streamed, db, a));
        EXPECT_EQ(readEveryArray<float>(*mapped, db, a), readEveryArray<float>(*streamed, db, a));
        EXPECT_EQ(readEveryArray<uint32_t>(*mapped, db, a), readEveryArray<uint32_t>(*streamed, db, a));
    }
}

// The INFO lines of the calibration source choice that reach the console.
std::vector<std::string> calibrationLines(const std::string& output) {
    // Each text found is stored with its position in front, such as "120:no state found in
    // Calibrator.ami", so that sorting restores the order of the output. A text that is missing
    // adds nothing, and one that occurs repeatedly counts once, at its first position.
    std::vector<std::string> lines;
    for (const char* text : {"no state found in CalibrationReaderSqlite", "no state found in Calibrator.ami",
                             "no re-calibration found; using calibration state from ZOR"}) {
        const std::string::size_type at = output.find(text);
        if (at != std::string::npos)
            lines.push_back(std::to_string(at) + ":" + text);
    }
    // stoul stops at the colon, so positions compare as numbers. Compared as strings, "1000:"
    // would come before "90:".
    std::sort(lines.begin(), lines.end(), [](const std::string& x, const std::string& y) {
        return std::stoul(x) < std::stoul(y);
    });
    // Cutting at the first colon removes just the position, since its digits hold no colon.
    for (std::string& line : lines)
        line = line.substr(line.find(':') + 1);
    return lines;
}

TEST_F(VanteqFacade, CalibrationSourceChoiceLogsItsLinesInOrder) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    for (const bool raw : {true, false}) {
        // Capturing starts before the storage is opened and ends before the first ASSERT.
        // GoogleTest reports on standard output as well, so a failure reported earlier would land
        // in the captured text.
        CapturedOutput out(STDOUT_FILENO);
        std::unique_ptr<io::Vanteq> v;
        const std::string error = errorOf([&] { v = open(a, raw); });
        const std::string output = out.finish();
        ASSERT_EQ("no error", error);
        // With the raw calibration no other source is consulted, so no line is expected. Otherwise
        // the sources are tried in the order listed, ending with the state in the raw file.
        const std::vector<std::string> expectedLines =
            raw ? std::vector<std::string>()
                : std::vector<std::string>{"no state found in CalibrationReaderSqlite", "no state found in Calibrator.ami",
                                           "no re-calibration found; using calibration state from ZOR"};
        EXPECT_EQ(expectedLines, calibrationLines(output)) << output;
    }
}

// A Calibrator.ami that is present but unusable, whether a file with wrong content or a directory,
// must stop the opening instead of being passed over for the next source.
TEST_F(VanteqFacade, UnusableCalibrationFilesRefuseOpeningUnlessTheRawCalibrationIsAskedFor) {
    const struct {
        const char* entry;
        bool directory;
        std::string text;
    } cases[] = {
        {"Calibrator.ami", false, "Couldn't open AMI file "},
        {"Calibrator.ami", true, "Couldn't open AMI file "},
    };
    for (const auto& c : cases) {
        // Each case gets its own analysis, because the entry put into the directory would
        // otherwise still be there for the next one.
        FixtureAnalysis a;
        writeZLibFixture(a);
        if (c.directory)
            fs::create_directory(a.dir / c.entry);
        else
            writeFile(a.dir / c.entry, "not read");
        const std::string error = errorOf([&] { open(a, false); });
        EXPECT_THAT(error, HasSubstr(c.text)) << c.entry;
        // The message must also carry the full path of the entry, not just its name.
        if (std::string(c.entry) == "Calibrator.ami") {
            EXPECT_THAT(error, HasSubstr("Couldn't open AMI file " + (a.dir / c.entry).string()));
        }
        // The bad entry is still in place, so this success shows that the raw calibration does not
        // depend on it.
        EXPECT_EQ("no error", errorOf([&] { open(a); })) << c.entry;
    }
}

// Covers three reasons for a missing model, each with its own text: a blob that no reader accepts,
// a NULL calibration id, and an m/z id that no spectrum row holds. Each read is done twice to
// catch a failure that turns into a different answer once remembered.
TEST_F(VanteqFacade, SpectrumWithoutTransformatorOrWithNullIdsGivesAnErrorTextOnEveryRead) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    CppSQLite3DB db;
    openCache(a, db);
    // The ids are taken before the rows are changed; they stay valid as array ids whatever happens
    // to the calibration columns.
    const SpectrumIds one = idsOf(db, 1), two = idsOf(db, 2);
    // Spectrum 1: a blob of a model that nothing reads; spectrum 2: no calibration at all.
    // An opened analysis reads its cache as it was when opened: the changes come first.
    db.executeUpdate("UPDATE Transformators SET Blob = x'0100000000000000' WHERE Id = 1");
    db.executeUpdate("UPDATE Spectra SET TransformatorId = NULL WHERE Id = 2");
    const struct {
        uint64_t id;
        std::string text;
    } cases[] = {
        {one.profileMz, "getTransformatorForSpectrum( ProfileMzId = " + std::to_string(one.profileMz) +
                            " ) failed: calibration 1 of spectrum 1 yields no transformator"},
        {one.lineMz, "getTransformatorForSpectrum( LineMzId = " + std::to_string(one.lineMz) +
                         " ) failed: calibration 1 of spectrum 1 yields no transformator"},
        {two.profileMz, "getTransformatorForSpectrum( ProfileMzId = " + std::to_string(two.profileMz) +
                            " ) failed: the spectrum has no calibration (TransformatorId is NULL)"},
    };
    std::vector<double> out;
    {
        const auto v = open(a);
        // A failure is not remembered as anything else: the second read fails alike.
        for (int read = 0; read < 2; ++read)
            for (const auto& c : cases)
                EXPECT_THAT(errorOf([&] { v->readArrayData<double>(c.id, out); }), HasSubstr(c.text)) << read;
    }
    // An id that no row holds.
    const uint64_t unknown = one.profileMz;
    // The id still names an m/z array, but no row leads from it to a spectrum any more. A second
    // storage is opened afterwards because the first one had read the old row.
    db.executeUpdate("UPDATE Spectra SET ProfileMzId = NULL WHERE Id = 1");
    const auto v = open(a);
    for (int read = 0; read < 2; ++read)
        EXPECT_EQ("getTransformatorForSpectrum( ProfileMzId = " + std::to_string(unknown) + " ) failed",
                  errorOf([&] { v->readArrayData<double>(unknown, out); }))
            << read;
}

// Sets the spectrum row bounds of the analyses opened while it lives.
class RowBounds {
public:
    // The setter returns the bounds it replaces, which the destructor puts back. The object must
    // exist before a storage is opened, or that storage gets the former bounds.
    explicit RowBounds(io::SpectrumRowBounds bounds) : previous_(io::setSpectrumRowBoundsForTests(bounds)) {}
    ~RowBounds() { io::setSpectrumRowBoundsForTests(previous_); }
    // A copy would restore the old bounds a second time, possibly while the other object is still
    // meant to be in force.
    RowBounds(const RowBounds&) = delete;
    RowBounds& operator=(const RowBounds&) = delete;

private:
    io::SpectrumRowBounds previous_;
};

// Gives the implementation instead of the facade, for tests that call
// getTransformatorForSpectrumWhere and keptRowsOf directly.
std::unique_ptr<io::VanteqImpl> openImpl(const FixtureAnalysis& a) {
    return std::make_unique<io::VanteqImpl>(logging::Logger::getLogger("mivo.io.vanteq"), a.dir.path(),
                                            calibrationPrefs(true), io::Vanteq::VariablesPrefs());
}

// The m/z of the first indices through the transformator of the spectrum whose column
// holds the value, or the error that finding it ends with.
std::string modelOf(io::VanteqImpl& v, const std::string& column, uint64_t value) {
    // Turns a model into text so that values and errors can be compared in the same list.
    // std::to_string writes six decimals, which limits how finely two models are told apart.
    // Masses gathered before an error are dropped in favour of its text.
    std::string result;
    const std::string error = errorOf([&] {
        std::vector<double> masses;
        v.getTransformatorForSpectrumWhere(column, value)->IndexRangeToMasses(0, 3, masses);
        for (const double m : masses)
            result += std::to_string(m) + " ";
    });
    return error == "no error" ? result : error;
}

// The ids of every spectrum's m/z arrays in the cache, as (column, value).
std::vector<std::pair<std::string, uint64_t>> mzIdsOf(CppSQLite3DB& db) {
    // The result runs by spectrum id, profile before line, with NULL columns left out. SQLite
    // integers are signed, and the cast back to uint64_t restores ids above the signed range
    // unchanged.
    std::vector<std::pair<std::string, uint64_t>> ids;
    for (CppSQLite3Query q = db.executeQuery("SELECT ProfileMzId, LineMzId FROM Spectra ORDER BY Id"); !q.isAtEnd();
         q.nextRow()) {
        if (!q.isColumnNull(0))
            ids.emplace_back("ProfileMzId", static_cast<uint64_t>(q.columnInt64Or(0, 0)));
        if (!q.isColumnNull(1))
            ids.emplace_back("LineMzId", static_cast<uint64_t>(q.columnInt64Or(1, 0)));
    }
    return ids;
}

// The rows of a whole column, of windows over it (with a cap below the spectrum count),
// and of one row at a time answer like a storage that is asked for one spectrum only.
const io::SpectrumRowBounds kRowBoundCases[] = {{65536, 256}, {100, 2}, {2, 2}, {3, 4}, {1, 2}};

// Checks that bulk loading and dropping of spectrum rows is invisible in the answers. The
// reference values come from storages that are asked a single question each; the same questions
// then go to one storage in mixed order, under each pair of bounds.
TEST_F(VanteqFacade, ReadsInAnyOrderGiveTheValuesOfAStorageThatReadsOneSpectrumAndKeepTheirCap) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    CppSQLite3DB db;
    openCache(a, db);
    const std::vector<std::pair<std::string, uint64_t>> ids = mzIdsOf(db);
    ASSERT_GE(ids.size(), 8u);
    std::vector<std::string> alone;
    for (const auto& id : ids)
        alone.push_back(modelOf(*openImpl(a), id.first, id.second));
    std::vector<std::size_t> order(ids.size());
    // Steps of 5 from 3 scatter the reads over the rows: for 8 ids the order is 3, 0, 5, 2, 7, 4,
    // 1, 6. It reaches each position once only if the count is no multiple of 5 (10 ids would give
    // 3, 8, 3, 8 and so on), which the next ASSERT verifies.
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = (i * 5 + 3) % order.size();
    ASSERT_EQ(order.size(), std::set<std::size_t>(order.begin(), order.end()).size());
    for (const io::SpectrumRowBounds& bounds : kRowBoundCases) {
        // Must come before openImpl, since the bounds are taken by storages opened while this
        // object lives.
        const RowBounds set(bounds);
        const auto v = openImpl(a);
        for (int pass = 0; pass < 2; ++pass) {
            for (const std::size_t i : order) {
                EXPECT_EQ(alone[i], modelOf(*v, ids[i].first, ids[i].second)) << bounds.kept << "/" << bounds.window;
                // The cap is checked after each read and for the column just used, so even a brief
                // overshoot left by one read is noticed.
                EXPECT_LE(v->keptRowsOf(ids[i].first), bounds.kept);
            }
            // The second pass goes backwards and asks for rows that may have been dropped.
            // Reversing again after it gives the next bounds the original order.
            std::reverse(order.begin(), order.end());
        }
    }
}

// Damages several spectra in different ways and checks that loading rows in bulk does not spread
// an error to a neighbour or change its text.
TEST_F(VanteqFacade, DamagedSpectrumRowsFailOnlyTheirOwnReadsWithTheirTextsWhateverTheRowsLoadedInBulk) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    CppSQLite3DB db;
    openCache(a, db);
    const std::vector<std::pair<std::string, uint64_t>> ids = mzIdsOf(db);
    std::vector<std::string> intact;
    for (const auto& id : ids)
        intact.push_back(modelOf(*openImpl(a), id.first, id.second));
    // These ids are read while the cache is intact. After the updates below, the rows of spectra 3
    // and 5 no longer hold their profile m/z ids.
    const SpectrumIds one = idsOf(db, 1), two = idsOf(db, 2), three = idsOf(db, 3), four = idsOf(db, 4),
                      five = idsOf(db, 5);
    ASSERT_NE(0u, five.profileMz);
    ASSERT_NE(0u, three.lineMz);
    // Spectrum 1 has no calibration, spectrum 2 a calibration id that is no number,
    // spectra 4 and 5 share spectrum 4's profile m/z id (the lower spectrum id answers,
    // and its calibration row is gone), the profile m/z ids of spectra 3 and 5 are in no
    // row, and spectrum 3's blob reads as no model.
    const int64_t third = db.queryScalarInt("SELECT TransformatorId FROM Spectra WHERE Id = 3", 0);
    const int64_t fourth = db.queryScalarInt("SELECT TransformatorId FROM Spectra WHERE Id = 4", 0);
    // The calibrations must be separate rows, or deleting the fourth and spoiling the third would
    // also hit other spectra and the expected texts would be wrong.
    ASSERT_NE(third, fourth);
    ASSERT_NE(fourth, db.queryScalarInt("SELECT TransformatorId FROM Spectra WHERE Id = 5", 0));
    db.executeUpdate(("DELETE FROM Transformators WHERE Id = " + std::to_string(fourth)).c_str());
    db.executeUpdate(("UPDATE Transformators SET Blob = x'0100000000000000' WHERE Id = " + std::to_string(third)).c_str());
    db.executeUpdate("UPDATE Spectra SET TransformatorId = NULL WHERE Id = 1");
    db.executeUpdate("UPDATE Spectra SET TransformatorId = 'two' WHERE Id = 2");
    db.executeUpdate(("UPDATE Spectra SET ProfileMzId = " + std::to_string(four.profileMz) + " WHERE Id = 5").c_str());
    db.executeUpdate("UPDATE Spectra SET ProfileMzId = NULL WHERE Id = 3");
    // The expected text is produced by the same failing conversion rather than written out, so it
    // follows the wording of the Boost library in use.
    const std::string notANumber = errorOf([] { boost::lexical_cast<int64_t>("two"); });
    const auto failed = [](const std::string& column, uint64_t value) {
        return "getTransformatorForSpectrum( " + column + " = " + std::to_string(value) + " ) failed";
    };
    // Starting from the intact answers means that an id no branch below touches must still give
    // its undamaged values.
    std::vector<std::string> expected = intact;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const uint64_t value = ids[i].second;
        if (value == one.profileMz || value == one.lineMz)
            expected[i] = failed(ids[i].first, value) + ": the spectrum has no calibration (TransformatorId is NULL)";
        if (value == two.profileMz || value == two.lineMz)
            expected[i] = notANumber;
        // These two ids are still asked for although no row holds them now, so the text ends
        // without a reason.
        if (value == three.profileMz || value == five.profileMz)
            expected[i] = failed(ids[i].first, value);
        // The id is shared by spectra 4 and 5. If the higher spectrum answered, its intact
        // calibration would give masses instead of this error.
        if (value == four.profileMz || value == four.lineMz)
            expected[i] = "Couldn't get transformator blob.";
        if (value == three.lineMz)
            expected[i] = failed(ids[i].first, value) + ": calibration " + std::to_string(third) + " of spectrum 3" +
                          " yields no transformator (its model is not supported)";
    }
    for (const io::SpectrumRowBounds& bounds : kRowBoundCases) {
        const RowBounds set(bounds);
        const auto v = openImpl(a);
        // The second pass repeats the questions once rows have been loaded, so kept rows and
        // freshly read ones must lead to the same answers and errors.
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < ids.size(); ++i)
                EXPECT_EQ(expected[i], modelOf(*v, ids[i].first, ids[i].second))
                    << ids[i].first << " " << i << " " << bounds.kept << "/" << bounds.window;
    }
}

// The compressor text is read from the cache whenever a storage opens, so each update takes effect
// at the next open. NULL and text that is no uuid are refused with different messages.
TEST_F(VanteqFacade, CompressorTextOfTheCacheDecidesWhetherAnAnalysisOpens) {
    FixtureAnalysis a;
    writeZLibFixture(a);
    CppSQLite3DB db;
    openCache(a, db);
    const uint64_t rawProfile = idsOf(db, 1).profileIntensity;
    db.executeUpdate("UPDATE Info SET Compressor = NULL");
    EXPECT_EQ("Compressor ID not in SQLite cache.", errorOf([&] { open(a); }));
    db.executeUpdate("UPDATE Info SET Compressor = 'not a uuid'");
    EXPECT_EQ("invalid uuid string", errorOf([&] { open(a); }));
    // No compressor at all: raw profiles still read.
    db.executeUpdate("UPDATE Info SET Compressor = ''");
    const auto v = open(a);
    EXPECT_EQ(a.spectra[0].profile->values.size(), readAll<double>(*v, rawProfile).size());
}

// The default selector needs the highest spectrum id and the polarities, so a cache lacking either
// refuses to open. The raw calibration needs neither and opens the same directory.
TEST_F(VanteqFacade, DefaultCalibrationNeedsSpectraAndPolaritiesInTheCache) {
    FixtureAnalysis a;
    ZorAnalysis analysis;
    // A single segment block holds no spectrum, so the Spectra table stays empty and MAX(Id) is
    // NULL.
    analysis.blocks.push_back(ZorSegment());
    a.files = ZorAnalysisWriter::write(analysis, a.dir.path());
    EXPECT_EQ("Query result unexpectedly NULL: SELECT MAX(Id) FROM Spectra", errorOf([&] { open(a, false); }));
    EXPECT_EQ("no error", errorOf([&] { open(a); }));

    FixtureAnalysis b;
    writeZLibFixture(b);
    CppSQLite3DB db;
    openCache(b, db);
    // The spectra remain, so the query for the highest id succeeds and the polarity check is
    // reached.
    db.executeUpdate("DELETE FROM AcquisitionKeys");
    EXPECT_EQ("Missing polarity information!", errorOf([&] { open(b, false); }));
}

// Builds one file with a block that cannot be decompressed, a block whose count is far too large,
// and a good block behind them. The two bad ones must fail alike on each attempt, while the good
// one stays readable in the same storage.
TEST_F(VanteqFacade, DamagedBlocksFailEveryTimeAndCountsBeyondTheBlockFailBeforeAllocating) {
    FixtureAnalysis a;
    ZorAnalysis analysis;
    analysis.blocks.push_back(ZorSegment());
    analysis.blocks.push_back(calibratedSpectrum(1, 0, 0.0, 1.0));
    // Forty equal bytes are declared as compressed data, so the failure comes from decompression
    // and not from a length check.
    analysis.blocks.push_back(profileSpectrumBlock(ZorProfileSpectrum::compressed(6, std::string(40, '\x5A'))));
    ZorLineSpectrum line;
    line.fields[0] = std::vector<double>{1, 2, 3};
    // Three values are stored but 2147483647 are announced. As doubles that would take about 16
    // GiB, so the count has to be checked against the block before memory is requested.
    line.lineCount = 0x7FFFFFFFu;
    analysis.blocks.push_back(lineSpectrumBlock(line));
    analysis.blocks.push_back(calibratedSpectrum(2, 0, 0.0, 1.0));
    analysis.blocks.push_back(profileSpectrumBlock(ZorProfileSpectrum::raw(6, {4, 5})));
    a.files = ZorAnalysisWriter::write(analysis, a.dir.path());
    const auto v = open(a);
    // Positions in blockOffsets follow the order of the push_back calls above: 2 is the damaged
    // profile, 3 the line block and 5 the good profile. Adding a block in between shifts them.
    const uint64_t damaged = io::makeArrayId(a.files.blockOffsets[2], io::ProfileIntensityId);
    const uint64_t tooLong = io::makeArrayId(a.files.blockOffsets[3], io::LineIndexId);
    const uint64_t good = io::makeArrayId(a.files.blockOffsets[5], io::ProfileIntensityId);
    for (int attempt = 0; attempt < 2; ++attempt) {
        for (const uint64_t id : {damaged, tooLong}) {
            // Asking for the length already fails, because the count cannot be trusted without the
            // block. The text is kept, and the read below must end with the same one.
            const std::string first = errorOf([&] { v->getArrayLength(id); });
            EXPECT_THAT(first, HasSubstr(id == damaged ? "Decompression failed" : "does not end inside its block"))
                << attempt;
            std::vector<double> out{-1};
            EXPECT_EQ(first, errorOf([&] { v->readArrayData<double>(id, out); })) << attempt;
            // A failed read leaves the caller's vector as it was, with neither a new size nor
            // partial data.
            EXPECT_EQ(std::vector<double>{-1}, out);
        }
        EXPECT_EQ((std::vector<double>{4, 5}), readAll<double>(*v, good));
    }
}

}}} // namespace mivo::test::(anonymous)
