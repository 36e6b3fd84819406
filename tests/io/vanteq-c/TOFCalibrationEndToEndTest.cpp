// Calibrations end to end: synthetic analyses whose spectra and reference
// calibrations carry TOF, TOF2 (also with high-precision and post-source-decay
// corrections), TOF/TOF, ion-trap, linear and FTMS blobs written by the serializer; the
// cache's acquisition ranges and reference rows, and the m/z arrays of the C
// interface, against the models' own values.
#include "io/vanteq-c/vanteq.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "calibration-core/transformation/psd/CalibrationPolynomialPSDFAST.h"
#include "sqlite/CppSQLite3.h"
#include "tests/io/vanteq-c/CalibratedSpectrum.h"
#include "tests/io/vanteq-c/StorageReads.h"
#include "tests/io/vanteq/AnalysisFixture.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZorAnalysisWriter.h"

#include <boost/make_shared.hpp>
#include <boost/math/special_functions/round.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mivo { namespace test { namespace {

namespace cal = mivo::calibration;
using ::testing::HasSubstr;
using ::testing::Not;

// Checks that calibrations survive the way from a model through its blob and a written analysis to
// the cache and the exported arrays. A fixed list of models is serialized into one spectrum each,
// plus a last spectrum whose range is to come from a reference calibration in the header. Each
// test writes its own analysis, lets the library read it, and computes the expected values by
// calling the same model objects directly. The position in the model list ties everything
// together: spectrum number n belongs to entry n - 1.
struct CalibratedModel {
    // Points to a string literal, so it stays valid in every copy; it labels the failure messages.
    const char* name;
    cal::ICalibrationTransformatorPtr model;
};

// Fills the three head fields and the coefficients; the rest of the record stays as its default
// constructor leaves it.
wyrlegacy::CCalibPolynomial polynomialRecord(const std::vector<double>& coefficients, double parentMass, double minArg,
                                             double maxArg) {
    typedef wyrlegacy::CCalibPolynomial::Head H;
    wyrlegacy::CCalibPolynomial record;
    record.head.setF64(H::PARENT_MASS, parentMass);
    record.head.setF64(H::MIN_ARG, minArg);
    record.head.setF64(H::MAX_ARG, maxArg);
    record.coefficients = coefficients;
    return record;
}

// Flight times 1e4 + 10 i; computation C1 1e6 (stored 1e6) puts index 0 at m/z 100.
// The ion-trap and linear models start at m/z 100 as well; the FTMS band of 12
// points from 5e5 down to 1e5 with freq high 1e8 runs from m/z 200 to 1000.
std::vector<CalibratedModel> models() {
    const cal::Transformation::CalibrationTransformatorFactory factory;
    const auto physical = cal::createConstantsPhysicalTOF(1e4, 10.0);
    const auto linear = cal::createConstantsFunctionalLinear();
    // The maker takes no coefficients, so they must be set before the factory builds the model
    // from this object.
    linear->SetC0(100);
    linear->SetC1(0.5);
    // Each call makes new constants, so the two FTMS models do not share one object. The m/z ends
    // follow from 1e8 / 5e5 = 200 and 1e8 / 1e5 = 1000.
    const auto band = [] { return cal::createConstantsPhysicalFTMS(1e5, 4e5, 12); };
    // The order matters: the tests pick their reference by position, entry 0 being "TOF linear"
    // and entry 3 "TOF2 quadratic". New models belong at the end.
    return {
        {"TOF linear", factory.createTransformatorTof(1e4, 10.0, 0.0, 1e6, 0.0)},
        {"TOF quadratic", factory.createTransformatorTof(1e4, 10.0, 5.0, 1e6, 1e-3)},
        {"TOF2 linear", factory.createTransformator(cal::createConstantsFunctionalTOF2(0, 1e6, 0, 0, 0), physical)},
        {"TOF2 quadratic",
         factory.createTransformator(cal::createConstantsFunctionalTOF2(2, 1e6, 1e-3, 0, 0), physical)},
        {"TOF2 cubic",
         factory.createTransformator(cal::createConstantsFunctionalTOF2(2, 1e6, 1e-3, 1e-6, 0.5), physical)},
        {"TOF2 temperature-compensated",
         factory.createTransformator(cal::createConstantsFunctionalTOF2TemperatureCompensation(
                                         0, 1e6, 1e-3, 0, 0, {25, 26}, cal::TemperatureCompensationMode(2)),
                                     physical)},
        {"HPC over TOF",
         factory.createTransformator(cal::createConstantsFunctionalTOF1(0.0, 1e6, 0.0), physical,
                                     boost::make_shared<cal::Transformation::CalibrationPolynomialHPC>(
                                         std::vector<double>{0.5, 1e-3}, 0.0, 0.0, 90.0, 200.0))},
        // f(a) = 0.5 + 0.1 sqrt(a) + 0.99 a on the apparent masses of indices 0 to 11.
        {"PSD over TOF", factory.createTransformatorPsd(1e4, 10.0, 0.0, 1e6, 0.0, 1.0, 1.0, 150.0, 150.0, 0, 11,
                                                        {0.5, 0.1, 0.99}, {0, 0, 0})},
        {"Vindrel linear", factory.createTransformator(cal::createConstantsFunctionalVindrel(100, 1, 0),
                                                       cal::createConstantsPhysicalVindrel(0, 1))},
        {"Vindrel quadratic", factory.createTransformator(cal::createConstantsFunctionalVindrel(100, 1, 1e-3),
                                                          cal::createConstantsPhysicalVindrel(0, 1))},
        {"linear", factory.createTransformator(linear, cal::createConstantsPhysicalLinear())},
        {"FTMS04", factory.createTransformator(cal::createConstantsFunctionalFTMS04(0, 1e8), band())},
        {"FTMS15", factory.createTransformator(cal::createConstantsFunctionalFTMS1356(1e9, 0, 1e8, 1), band())},
        // TOF/TOF: m = 0.01 t on the flight times of the 12 points; t = 1000 sqrt(m).
        {"TELM1", factory.createTransformatorTelm(1e4, 10.0, 0.0, 1e6, 0.0, 1000, 0, {0, 0, 0.01}, 1000, 1e4, 1.1e4,
                                                  0, 11)},
        {"TELM2", factory.createTransformatorTelm2(1e4, 10.0, 0.0, 1e6, 0.0, {polynomialRecord({0, 1000}, 1000, 0, 20)},
                                                   polynomialRecord({0, 1}, 1000, 0, 5000), {}, 0, 1000, 0, 0, 0)},
    };
}

// Copies by iterators, so zero bytes inside the blob are kept. The start must not lie beyond the
// blob's size.
std::string bytesOf(const std::vector<unsigned char>& blob, std::size_t from) {
    return std::string(blob.begin() + static_cast<std::ptrdiff_t>(from), blob.end());
}

// Twelve points, indices 0 to 11, to match the index limits and the band length given to the
// models above.
const std::vector<double> kProfile = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
// Mostly between the points, so that fractional indices are converted too, and all inside 0 to 11.
// Each value is exact in binary, so storing it loses nothing.
const std::vector<double> kLineIndices = {0.25, 3.5, 7.0, 10.75};

// The entries of spectra stand in file order, the one with the reference's key last.
struct TOFAnalysis {
    TempDir dir;
    ZorWrittenAnalysis files;
    std::vector<CalibratedModel> spectra;
};

// One spectrum per model (positive polarity, acquisition mode 1, no reference),
// then one spectrum of the reference's key (negative polarity), whose range
// comes from the reference calibration.
void writeTOFAnalysis(TOFAnalysis& a, const cal::ICalibrationTransformatorPtr& reference) {
    const cal::Transformation::CalibrationTransformatorFactorySerialization serializer;
    ZorAnalysis analysis;
    std::vector<unsigned char> refBlob;
    // The 1 and 2 are the polarity and acquisition mode that the last spectrum gets in the loop
    // below; change them together, or that spectrum no longer matches the reference.
    serializer.SerializeRefToBlob(reference, refBlob, 1, 2, 0, 0);
    analysis.header.referenceCalibrations.push_back(std::string(refBlob.begin(), refBlob.end()));
    // A type no model has: the one reference the generator skips.
    analysis.header.referenceCalibrations.push_back(ZorAnalysisWriter::calibrationBlob(5, 0, "x"));
    // A TOF reference cut short: skipped with its read error, the generation goes on.
    analysis.header.referenceCalibrations.push_back(ZorAnalysisWriter::calibrationBlob(1, 0, "abc"));
    ZorSegment segment;
    analysis.blocks.push_back(segment);
    a.spectra = models();
    // The last spectrum carries the first model in its own blob, so its m/z arrays follow that
    // model while its range is expected from the reference.
    a.spectra.push_back({"reference key", a.spectra.front().model});
    uint32_t number = 0;
    for (const CalibratedModel& m : a.spectra) {
        std::vector<unsigned char> blob;
        serializer.SerializeToBlob(m.model, blob);
        // Counted up before use, so numbers start at 1 and the last spectrum is the one whose
        // number equals the list size.
        ++number;
        ZorQuickInfo q;
        q.key.polarity = number == a.spectra.size() ? 1 : 0;
        q.key.acquisitionMode = number == a.spectra.size() ? 2 : 1;
        // Neither limit is a whole index, and 11.5 lies past the last point, so the range has to
        // come from the model at these limits and not from the profile's end points.
        q.lowerIndex = 0.4f;
        q.upperIndex = 11.5f;
        appendCalibratedSpectrum(analysis, number, q, bytesOf(blob, 0), kProfile, kLineIndices);
    }
    a.files = ZorAnalysisWriter::write(analysis, a.dir.path());
}

// Joins the first column of all rows with commas, as in "100-102,100-101". A null shows as NULL
// and a query without rows gives an empty string, so one comparison covers values, order and row
// count.
std::string column(CppSQLite3DB& db, const std::string& sql) {
    std::string out;
    for (CppSQLite3Query q = db.executeQuery(sql); !q.isAtEnd(); q.nextRow())
        out += (out.empty() ? "" : ",") + std::string(q.isColumnNull(0) ? "NULL" : q.columnText(0));
    return out;
}

TEST(TOFCalibrationEndToEnd, CacheRangesAndReferenceRowsComeFromTheModels) {
    TOFAnalysis a;
    // Entry 3 is the quadratic TOF2 model, a different one from the model in the last spectrum's
    // own blob.
    const cal::ICalibrationTransformatorPtr reference = models()[3].model;
    writeTOFAnalysis(a, reference);
    std::string log;
    std::string cache;
    {
        // The cache has to be requested while stderr is captured, since the skip messages checked
        // below are written during that call.
        CapturedOutput err(STDERR_FILENO);
        cache = cacheFileOf(a.dir.path());
        log = err.finish();
    }
    // The messages count references from 1. The space after the number keeps "#1" from matching a
    // longer number such as "#10".
    EXPECT_THAT(log, Not(HasSubstr("Skipping reference calibration #1 ")));
    EXPECT_THAT(log,
                HasSubstr("Skipping reference calibration #2 of the analysis header: no calibration model reads it."));
    // Only the start is compared, because the text of the read error follows it.
    EXPECT_THAT(log, HasSubstr("Skipping reference calibration #3 of the analysis header: "));
    CppSQLite3DB db;
    db.openFile(cache);
    // Of the three references in the header only the first leaves a row.
    EXPECT_EQ("1", column(db, "SELECT COUNT(*) FROM ReferenceTransformators"));
    std::string expected;
    for (std::size_t i = 0; i < a.spectra.size(); ++i) {
        // The last spectrum is measured against the reference, every other one against its own
        // model.
        const cal::ICalibrationTransformatorPtr& m = i + 1 == a.spectra.size() ? reference : a.spectra[i].model;
        // The limit was stored as a float, and 0.4f widened to double is not 0.4, so the expected
        // value starts from the same float. For "TOF linear" the flight times 10004 and 10115 give
        // m/z 100.08 and 102.31, hence "100-102".
        const long lower = boost::math::lround(m->DIndexToMass(double(0.4f)));
        long upper = boost::math::lround(m->DIndexToMass(double(11.5f)));
        // A range is at least one unit wide: limits of 100.1 and 100.4 both round to 100 and are
        // expected as 100-101.
        if (upper <= lower)
            upper = lower + 1;
        expected += (expected.empty() ? "" : ",") + std::to_string(lower) + "-" + std::to_string(upper);
    }
    EXPECT_EQ(expected, column(db, "SELECT MzAcqRangeLower || '-' || MzAcqRangeUpper FROM Spectra ORDER BY Id"));
}

TEST(TOFCalibrationEndToEnd, ProfileAndLineMzAreTheModelsValues) {
    TOFAnalysis a;
    // The reference is of the same kind as the last spectrum's own model; this test looks at the
    // arrays, not the ranges.
    writeTOFAnalysis(a, models()[0].model);
    const uint64_t handle = vanteq_array_open_storage(1, a.dir.path().string().c_str());
    ASSERT_NE(0u, handle) << lastError();
    CppSQLite3DB db;
    db.openFile(cacheFileOf(a.dir.path()));
    for (uint32_t number = 1; number <= a.spectra.size(); ++number) {
        const CalibratedModel& m = a.spectra[number - 1];
        const SpectrumIds ids = idsOf(db, number);
        std::vector<double> expectedProfile;
        // The last index is included, so size - 1 = 11 yields the twelve values of the profile.
        m.model->IndexRangeToMasses(0, static_cast<int>(kProfile.size()) - 1, expectedProfile);
        // Compared without a tolerance: a coefficient that lost a bit on its way through the blob,
        // or a missing value, fails here.
        EXPECT_EQ(expectedProfile, readAll<double>(handle, ids.profileMz)) << m.name;
        // The conversion overwrites its argument, so it works on a copy of the shared indices.
        std::vector<double> expectedLine = kLineIndices;
        m.model->DIndicesToMasses(expectedLine);
        EXPECT_EQ(expectedLine, readAll<double>(handle, ids.lineMz)) << m.name;
        // Equality alone would also hold if both sides were zero. Every model starts at m/z 100 or
        // above, the PSD one at 0.5 + 0.1 * 10 + 0.99 * 100 = 100.5, so 90 leaves room for small
        // corrections.
        EXPECT_GT(expectedProfile.front(), 90.0) << m.name;
    }
    vanteq_array_close_storage(handle);
}

}}} // namespace mivo::test::(anonymous)
