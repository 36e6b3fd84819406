// The high-precision correction: its polynomial (order, equality, text, dump)
// and its decorator (the correction function and its inverse, transparency,
// batches, the HPC record, the text block and the dump).
#include "AffineTransformator.h"
#include "LegacyBlockReads.h"

#include "calibration-core/transformation/CalibrationPolynomialSimple.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "calibration-core/transformation/hpc/CalibrationTransformatorHPC.h"
#include "calibration-core/transformation/linear/CalibrationTransformatorLinear.h"

#include "diagnostics/StackTrace.h"

#include <boost/exception/get_error_info.hpp>
#include <boost/make_shared.hpp>
#include <boost/smart_ptr/bad_weak_ptr.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace cal = mivo::calibration;
namespace tr = mivo::calibration::Transformation;
using mivo::test::AffineTransformator;
using mivo::test::readF64;
using mivo::test::readLittleEndian;

namespace {

// The defaults give a correction without c0 and c2 terms on the mass range [100, 200], which the
// numbers in the tests below rely on.
boost::shared_ptr<tr::CalibrationPolynomialHPC> polynomial(const std::vector<double>& coefficients, double c0 = 0.0,
                                                           double c2 = 0.0, double minMass = 100.0,
                                                           double maxMass = 200.0) {
    return boost::make_shared<tr::CalibrationPolynomialHPC>(coefficients, c0, c2, minMass, maxMass);
}

// The result is owned by a shared_ptr, which SerializeToBlob needs, as the record test shows.
boost::shared_ptr<tr::CalibrationTransformatorHPC> hpcOver(const cal::ICalibrationTransformatorPtr& inner,
                                                           const std::vector<double>& coefficients) {
    return boost::make_shared<tr::CalibrationTransformatorHPC>(inner, polynomial(coefficients));
}

// The order is the number of coefficients minus one. The text prints it as an unsigned 64-bit
// number, so -1 appears as 2^64 - 1, while the dump keeps the sign. Starting from "head" shows
// that Serialize appends.
TEST(CalibrationPolynomialHPCTest, EmptyPolynomialHasOrderMinusOneInTextAndDump) {
    const auto empty = polynomial({});
    EXPECT_EQ(-1, empty->GetOrder());
    std::string text = "head";
    empty->Serialize(text);
    EXPECT_EQ("head V1.0CHPCData  Order 18446744073709551615 vCoeff V1.0VectorDouble 0  c2 0 c0 0 minMass 100 "
              "maxMass 200 bUse 0 endCHPCData ",
              text);
    EXPECT_NE(std::string::npos, empty->ToString().find("\t\torder = -1, coefficients = ()\n"));
}

// The text writes 0.1 with 18 significant digits, and the dump writes it short. The two also
// differ in content: the parent mass of 1000 appears in the dump but not in the text, and the text
// puts c2 before c0 although the constructor takes c0 first.
TEST(CalibrationPolynomialHPCTest, TextAndDumpOfAFullPolynomial) {
    const auto p = polynomial({1.5, 0.1}, 0.25, -3.0, 100.0, 200.5);
    p->SetParentMass(1000.0);
    std::string text;
    p->Serialize(text);
    EXPECT_EQ(" V1.0CHPCData  Order 1 vCoeff V1.0VectorDouble 2 1.5 0.100000000000000006  c2 -3 c0 0.25 minMass 100 "
              "maxMass 200.5 bUse 0 endCHPCData ",
              text);
    EXPECT_EQ("\tCalibrationPolynomialHPC[ \n"
              "\t\tc0 = 0.25, c2 = -3, global mass range = [100,200.5]\n"
              "\t\tparent mass = 1000, arg range = [0,0]\n"
              "\t\torder = 1, coefficients = (1.5,0.1)\n"
              "\t] \n",
              p->ToString());
}

// The factor 1 + 2e-16 rounds to the next double above 1, so that c0 differs from 0.5 by one last
// digit and still counts as equal, while a difference of 1e-7 does not. Coefficients get no such
// allowance: one step of nextafter is enough to differ. A trailing zero coefficient describes the
// same function but changes the order, so it is unequal too.
TEST(CalibrationPolynomialHPCTest, EqualityUsesTheToleranceForNumbersAndExactCoefficients) {
    const auto base = polynomial({1.0, 2.0}, 0.5, 0.25);
    const struct {
        const char* name;
        cal::ICalibrationPolynomialPtr other;
        bool equal;
    } cases[] = {
        {"same", polynomial({1.0, 2.0}, 0.5, 0.25), true},
        {"c0 in the last digits", polynomial({1.0, 2.0}, 0.5 * (1 + 2e-16), 0.25), true},
        {"c0 beyond the tolerance", polynomial({1.0, 2.0}, 0.5000001, 0.25), false},
        {"coefficient in the last digit", polynomial({1.0, std::nextafter(2.0, 3.0)}, 0.5, 0.25), false},
        {"other order", polynomial({1.0, 2.0, 0.0}, 0.5, 0.25), false},
        {"other mass range", polynomial({1.0, 2.0}, 0.5, 0.25, 100.0, 300.0), false},
        {"simple polynomial", boost::make_shared<tr::CalibrationPolynomialSimple>(std::vector<double>{1.0, 2.0}, 0, 0, 0),
         false},
        {"nothing", cal::ICalibrationPolynomialPtr(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.equal, base->IsEqual(c.other)) << c.name;
}

// MassToRaw applies the correction and then the inner model; RawToMass runs the inner model first
// and then inverts the correction. With an identity model inside, the raw value is therefore the
// corrected mass itself.
TEST(CalibrationTransformatorHPCTest, OneCoefficientOverAnIdentityModel) {
    const auto hpc = hpcOver(AffineTransformator::make(), {2.0});
    const double raw = hpc->MassToRaw(201.0);
    // At 201 the distance to the upper limit is 1, so the correction is 2 exp(-k), about 1.6875,
    // and the negative logarithm of its ratio to 2 gives k directly.
    EXPECT_DOUBLE_EQ(202.68751083803176, raw);
    // Outside the range the correction fades as exp(-k (p - 200)^2).
    EXPECT_NEAR(0.16989261427869032, -std::log((raw - 201.0) / 2.0), 1e-12);
    EXPECT_NEAR(201.0, hpc->RawToMass(raw), 1e-6);
    // Inside, g(p) = p + 2, inverted in one step.
    EXPECT_EQ(152.0, hpc->PreciseMassToMass(150.0));
    // The inverse of p + 2 at 150 is 148, and RawToMass agrees because the identity model passes
    // 150 through unchanged.
    EXPECT_EQ(148.0, hpc->MassToPreciseMass(150.0));
    EXPECT_EQ(148.0, hpc->RawToMass(150.0));
}

TEST(CalibrationTransformatorHPCTest, LargeNegativeCorrectionsInvertWhereTheRootIsUnique) {
    // g(p) = 0.95 p - 20 inside [100, 200]: the first estimate misses, the window
    // must span the correction of about -30 at the upper end.
    const auto hpc = hpcOver(AffineTransformator::make(), {-20.0, -0.05});
    // Solving 0.95 p - 20 = 150 gives p = 170 / 0.95, about 178.95. Merely subtracting the
    // correction taken at 150, which is -27.5, would give 177.5, and g(177.5) is 148.625, too far
    // off to be accepted.
    const double precise = hpc->MassToPreciseMass(150.0);
    EXPECT_NEAR(170.0 / 0.95, precise, 1e-6);
    EXPECT_NEAR(150.0, hpc->PreciseMassToMass(precise), 1e-6);
}

// The single call reports the failed inversion itself, while the batch replaces it with a general
// message, so callers cannot tell from a batch error which element failed.
TEST(CalibrationTransformatorHPCTest, MassesThatCannotBeInvertedRaiseInsteadOfGivingAValue) {
    const auto hpc = hpcOver(AffineTransformator::make(), {2.0, 0.001});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    try {
        hpc->MassToPreciseMass(nan);
        // ADD_FAILURE records the failure without throwing, so a call that returns normally is
        // noticed here instead of passing unseen.
        ADD_FAILURE() << "no refusal";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("hpc polynomial could not be inverted in a unique way", e.what());
        // The cast to a reference throws std::bad_cast if the error does not derive from
        // boost::exception, so the line checks both the type and the attached trace.
        EXPECT_NE(nullptr, boost::get_error_info<mivo::diag::StackTraceInfo>(dynamic_cast<const boost::exception&>(e)));
    }
    std::vector<double> masses(300, 150.0);
    // One bad value among 300 good ones is enough to make the whole batch fail.
    masses[123] = nan;
    try {
        hpc->RawsToMasses(masses);
        ADD_FAILURE() << "no refusal";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("a transformation failed, most likely due to bad calibration constants", e.what());
    }
}

// The correction itself does not fail on any number: a stand-in refuses one, so
// that every batch form shows the failure it reports after its parallel loop.
class RefusingHPC : public tr::CalibrationTransformatorHPC {
public:
    static constexpr double kRefused = 123.0;
    using tr::CalibrationTransformatorHPC::CalibrationTransformatorHPC;
    // The throw sits in a conditional expression, which then takes the type of its other operand,
    // double. The base call must be qualified: an unqualified one would dispatch back to this
    // override and recurse without end.
    double PreciseMassToMass(double p) const override {
        return p == kRefused ? throw std::runtime_error("refused") : tr::CalibrationTransformatorHPC::PreciseMassToMass(p);
    }
    // Both directions refuse the same value because the batch forms under test run in both
    // directions.
    double MassToPreciseMass(double m) const override {
        return m == kRefused ? throw std::runtime_error("refused") : tr::CalibrationTransformatorHPC::MassToPreciseMass(m);
    }
};

TEST(CalibrationTransformatorHPCTest, EachBatchFormReportsItsFailureOnceWithTheTraceAttached) {
    const RefusingHPC hpc(AffineTransformator::make(), polynomial({2.0, 0.001}));
    std::vector<double> values(300, 150.0);
    values[77] = RefusingHPC::kRefused;
    const std::string forward = "HPC transformation failed, most likely due to bad calibration constants";
    const std::string other = "a transformation failed, most likely due to bad calibration constants";
    // The message depends on the form: PreciseMassesToMasses with a separate output names the HPC
    // transformation, and the other three use the general wording. The in-place cases work on a
    // copy, so the refused element is still in values for the next case.
    const struct {
        std::function<void()> batch;
        std::string message;
    } cases[] = {
        {[&] { std::vector<double> out; hpc.PreciseMassesToMasses(values, out); }, forward},
        {[&] { std::vector<double> out; hpc.MassesToPreciseMasses(values, out); }, other},
        {[&] { std::vector<double> v(values); hpc.PreciseMassesToMasses(v); }, other},
        {[&] { std::vector<double> v(values); hpc.MassesToPreciseMasses(v); }, other},
    };
    for (const auto& c : cases) {
        try {
            c.batch();
            ADD_FAILURE() << "no refusal: " << c.message;
        } catch (const std::logic_error& e) {
            EXPECT_EQ(c.message, e.what());
            EXPECT_NE(nullptr, boost::get_error_info<mivo::diag::StackTraceInfo>(dynamic_cast<const boost::exception&>(e)))
                << c.message;
        }
    }
}

// Contrast with the batch of 300 above: here the caller is already inside a parallel region, and
// the element's own message arrives instead of the general one.
TEST(CalibrationTransformatorHPCTest, InsideAParallelRegionABatchRaisesTheElementsOwnError) {
    const auto hpc = hpcOver(AffineTransformator::make(), {2.0, 0.001});
    std::vector<double> masses(3, 150.0);
    masses[1] = std::numeric_limits<double>::quiet_NaN();
    std::string error;
#pragma omp parallel num_threads(2)
    {
#pragma omp single
        {
            std::vector<double> precise;
            // OpenMP requires an exception to be caught within the region by the thread that threw
            // it, so the handler must sit inside the single block. Only the text is carried out,
            // for the check after the region.
            try {
                hpc->MassesToPreciseMasses(masses, precise);
            } catch (const std::logic_error& e) {
                error = e.what();
            }
        }
    }
    EXPECT_EQ("hpc polynomial could not be inverted in a unique way", error);
}

// A switched-off correction and one without coefficients must both act as if the decorator were
// absent. The comparisons are exact, so even a rounding error from applying and undoing a
// correction would show. The value 250 lies outside the polynomial's mass range and 120 and 150
// inside it.
TEST(CalibrationTransformatorHPCTest, InactiveOrEmptyPolynomialIsTransparentInEverySlot) {
    const auto model = AffineTransformator::make(1.0, 1.5, 2.0, 0.5);
    auto inactive = hpcOver(model, {2.0, 0.01});
    // Needed because a decorator is active from construction; the empty one is left active on
    // purpose, to show that missing coefficients alone make it transparent.
    inactive->SetHPCActive(false);
    const auto empty = hpcOver(model, {});
    for (const auto& hpc : {inactive, empty}) {
        for (const double v : {120.0, 150.0, 250.0}) {
            EXPECT_EQ(model->RawToMass(v), hpc->RawToMass(v));
            EXPECT_EQ(model->MassToRaw(v), hpc->MassToRaw(v));
            EXPECT_EQ(model->DIndexToMass(v), hpc->DIndexToMass(v));
            EXPECT_EQ(model->MassToDIndex(v), hpc->MassToDIndex(v));
            EXPECT_EQ(model->MassToIndex(v), hpc->MassToIndex(v));
        }
        std::vector<double> masses;
        hpc->IndexRangeToMasses(0, 300, masses);
        std::vector<double> expected;
        model->IndexRangeToMasses(0, 300, expected);
        EXPECT_EQ(expected, masses);
        std::vector<double> raws;
        hpc->MassesToRaws(expected, raws);
        std::vector<double> expectedRaws;
        model->MassesToRaws(expected, expectedRaws);
        EXPECT_EQ(expectedRaws, raws);
    }
}

// The masses run from 50 to 249.8 and so cross both ends of the range [100, 200], covering the
// fading part as well as the polynomial itself.
TEST(CalibrationTransformatorHPCTest, BatchesEqualTheSingleValuesAndEmptyInputGivesEmptyOutput) {
    const auto hpc = hpcOver(AffineTransformator::make(), {2.0, 0.01, -0.0001});
    std::vector<double> masses;
    for (int i = 0; i < 1000; ++i)
        masses.push_back(50.0 + 0.2 * i);
    std::vector<double> precise;
    hpc->MassesToPreciseMasses(masses, precise);
    std::vector<double> back;
    hpc->PreciseMassesToMasses(precise, back);
    // Must be fatal, since the loop below indexes precise by the size of masses.
    ASSERT_EQ(masses.size(), precise.size());
    for (std::size_t i = 0; i < masses.size(); ++i) {
        // Exact equality holds because a batch has to give the same result as the single call,
        // with no separate approximation.
        EXPECT_EQ(hpc->MassToPreciseMass(masses[i]), precise[i]);
        // A first estimate within 1e-5 is accepted.
        EXPECT_NEAR(masses[i], back[i], 1e-5);
    }
    // The output starts with one element, so the check proves that an empty input clears it rather
    // than leaving it alone.
    std::vector<double> none = {1.0};
    hpc->MassesToPreciseMasses(std::vector<double>(), none);
    EXPECT_TRUE(none.empty());
}

// The decorator copies the polynomial both when it receives it and when it hands it out. Were the
// given object shared, setting its coefficient to 5 would move the last result from 148 to 145.
TEST(CalibrationTransformatorHPCTest, PolynomialIsAPrivateCopy) {
    const auto given = polynomial({2.0});
    const auto hpc = boost::make_shared<tr::CalibrationTransformatorHPC>(AffineTransformator::make(), given);
    given->SetCoefficients({5.0});
    const auto first = hpc->GetPolynomial();
    // first is still alive here, so the second copy cannot reuse its address and the pointers must
    // differ.
    EXPECT_NE(first, hpc->GetPolynomial());
    first->SetCoefficients({7.0});
    EXPECT_EQ(std::vector<double>{2.0}, hpc->GetPolynomial()->GetCoefficients());
    EXPECT_EQ(148.0, hpc->MassToPreciseMass(150.0));
}

// The record is appended behind the existing byte and the four bytes of the inner model. It has a
// fixed part of 40 bytes and then 8 bytes for each coefficient, here 24, which makes 69 bytes in
// all.
TEST(CalibrationTransformatorHPCTest, RecordFollowsTheInnerBlock) {
    auto hpc = boost::make_shared<tr::CalibrationTransformatorHPC>(
        AffineTransformator::make(), polynomial({1.5, -0.25, 3e-5}, 0.125, -2.5, 100.0, 1500.0));
    std::vector<unsigned char> blob = {0x07};
    hpc->SerializeToBlob(blob);
    ASSERT_EQ(1u + 4u + 40u + 24u, blob.size());
    EXPECT_EQ((std::vector<unsigned char>{0x07, 0xA1, 0xA2, 0xA3, 0xA4}), std::vector<unsigned char>(blob.begin(), blob.begin() + 5));
    // Offsets count from the start of the record. After four doubles come the active flag at 32, a
    // zero byte at 33, the coefficient count in two bytes at 34 and the value 40 in four bytes at
    // 36; coefficient i is at 40 + 8 i.
    const std::size_t r = 5;
    EXPECT_EQ(0.125, readF64(blob, r + 0));
    EXPECT_EQ(-2.5, readF64(blob, r + 8));
    EXPECT_EQ(100.0, readF64(blob, r + 16));
    EXPECT_EQ(1500.0, readF64(blob, r + 24));
    EXPECT_EQ(1u, readLittleEndian(blob, r + 32, 1));
    EXPECT_EQ(0u, readLittleEndian(blob, r + 33, 1));
    EXPECT_EQ(3u, readLittleEndian(blob, r + 34, 2));
    EXPECT_EQ(40u, readLittleEndian(blob, r + 36, 4));
    EXPECT_EQ(1.5, readF64(blob, r + 40));
    EXPECT_EQ(-0.25, readF64(blob, r + 48));
    EXPECT_EQ(3e-5, readF64(blob, r + 56));
    EXPECT_EQ(4098, hpc->GetBlobTypeId());

    hpc->SetHPCActive(false);
    blob.clear();
    hpc->SerializeToBlob(blob);
    // The blob was cleared, so the record now starts at 4, right behind the inner block, without
    // the leading extra byte.
    EXPECT_EQ(0u, readLittleEndian(blob, 4 + 32, 1));

    // An object on the stack has no owning shared_ptr, and SerializeToBlob needs one: it throws
    // bad_weak_ptr instead of writing a record.
    tr::CalibrationTransformatorHPC unowned(AffineTransformator::make(), polynomial({1.0}));
    EXPECT_THROW(unowned.SerializeToBlob(blob), boost::bad_weak_ptr);
}

TEST(CalibrationTransformatorHPCTest, TextBlockCarriesTheFlagAndKeepsOneCoefficient) {
    const auto model = AffineTransformator::make();
    std::string modelText;
    model->SerializeToString(modelText);
    // The model's own text already contains a correction block. Cutting behind its end marker, 12
    // characters with the blank, leaves the data that must follow the decorator's block unchanged.
    const std::string modelData = modelText.substr(modelText.find("endCHPCData ") + 12);
    // The number after V1.0VectorDouble is the count, so "2 2 0.5" means two coefficients, 2 and
    // 0.5. Without coefficients the block is written with zeros throughout: order 0 instead of -1,
    // the range 100 to 200 replaced by 0 to 0, and the flag 0 although the decorator was set
    // active.
    const struct {
        std::vector<double> coefficients;
        bool active;
        std::string block;
    } cases[] = {
        {{2.0}, true, " V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 1 2  c2 0 c0 0 minMass 100 maxMass 200 bUse 1 "
                      "endCHPCData "},
        {{2.0, 0.5}, false, " V1.0CHPCData  Order 1 vCoeff V1.0VectorDouble 2 2 0.5  c2 0 c0 0 minMass 100 maxMass 200 "
                            "bUse 0 endCHPCData "},
        {{}, true, " V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 c0 0 minMass 0 maxMass 0 bUse 0 "
                   "endCHPCData "},
    };
    for (const auto& c : cases) {
        auto hpc = hpcOver(model, c.coefficients);
        hpc->SetHPCActive(c.active);
        std::string text;
        hpc->SerializeToString(text);
        EXPECT_EQ("V3.0CCalibrator 4 1 0 0 -2147483648 2147483647 " + c.block + modelData, text);
    }
}

// The polynomial's part equals the dump of the object passed in, although the decorator holds a
// copy.
TEST(CalibrationTransformatorHPCTest, DumpShowsPrefixInnerModelAndPolynomial) {
    const auto model = AffineTransformator::make();
    const auto p = polynomial({2.0});
    const auto hpc = boost::make_shared<tr::CalibrationTransformatorHPC>(model, p);
    EXPECT_EQ("CalibrationTransformatorHPC[ V3.0CLinearCalibrationConstants\n" + model->ToString() + "\n" +
                  p->ToString() + "\n] \n",
              hpc->ToString());
}

// The last check shows that the polynomial survives the change of inner model: with an identity
// inside, 150 still maps to 148.
TEST(CalibrationTransformatorHPCTest, PolynomialOnlyDecoratorHoldsADefaultLinearModelUntilItsInnerModelIsSet) {
    const auto hpc = boost::make_shared<tr::CalibrationTransformatorHPC>(polynomial({2.0}));
    EXPECT_TRUE(hpc->IsHPCActive());
    // Fatal, because the next line dereferences the pointer.
    ASSERT_TRUE(hpc->GetDecoratedTransformator());
    EXPECT_TRUE(hpc->GetDecoratedTransformator()->IsEqual(cal::createDefaultTransformatorLinear()));
    hpc->SetDecoratedTransformator(AffineTransformator::make());
    EXPECT_EQ(148.0, hpc->RawToMass(150.0));
}

} // namespace
