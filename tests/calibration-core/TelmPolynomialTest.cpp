// The TOF/TOF polynomials: TELM1 scaling for the parent mass, equality, dump and
// text; TELM2 rescaling of the nearest parent and global polynomial, the VC0
// offset, the three interpolation modes, the prototype interpolation and copies.
#include "tests/support/ErrorText.h"

#include "calibration-core/transformation/CalibrationPolynomialSimple.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM1.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM2.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace cal = mivo::calibration;
namespace tr = mivo::calibration::Transformation;
using mivo::test::errorTextOf;

namespace {

// The derived coefficients are not filled here; they stay empty until the caller runs
// PrepareForParentMass, which needs both masses set.
boost::shared_ptr<tr::CalibrationPolynomialTELM1> telm1(const std::vector<double>& telm, double mc, double mp) {
    const auto p = boost::make_shared<tr::CalibrationPolynomialTELM1>();
    p->SetTelmCoefficients(telm);
    p->SetCalibrationParentMass(mc);
    p->SetParentMass(mp);
    return p;
}

cal::ICalibrationPolynomialSimplePtr simple(const std::vector<double>& c, double mass, double lo, double hi) {
    return boost::make_shared<tr::CalibrationPolynomialSimple>(c, mass, lo, hi);
}

// The size check comes first because it ends this helper at once and so keeps the loop from
// reading past the shorter vector. The calling test still runs on afterwards.
void expectNear(const std::vector<double>& expected, const std::vector<double>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(expected[i], actual[i], 1e-12 * std::max(1.0, std::fabs(expected[i]))) << "at " << i;
}

TEST(CalibrationPolynomialTELM1Test, PrepareScalesTheTelmCoefficientsForTheParentMass) {
    struct Case {
        double mc, mp;
        std::vector<double> expected;
    };
    // Coefficient i is multiplied by (mp / mc) to the power 1 - i / 4. For 500 / 1000 that is 10 *
    // 0.5 = 5, 20 * 0.5^0.75 = 11.89 and 30 * 0.5^0.5 = 21.21. Equal masses give a factor of 1
    // throughout.
    const Case cases[] = {
        {1000, 1000, {10, 20, 30}},
        {1000, 500, {5, 11.89207115002721, 21.213203435596423}},
        {1000, 0, {}},     // no parent mass: nothing derived
        {1e-12, 500, {}},  // calibration mass not above 1e-12
    };
    for (const Case& c : cases) {
        const auto p = telm1({10, 20, 30}, c.mc, c.mp);
        p->PrepareForParentMass();
        expectNear(c.expected, p->GetCoefficients());
        // The count has to follow the derived coefficients, not the three TELM ones, so it is 0
        // when the preparation was skipped.
        EXPECT_EQ(c.expected.size(), p->GetNumberOfCoefficients());
    }
    // Skipped preparation keeps what was there.
    const auto kept = telm1({10}, 1000, 0);
    // A parent mass of 0 makes the preparation return early without clearing, so coefficients from
    // before remain and may belong to another mass.
    kept->SetCoefficients({7});
    kept->PrepareForParentMass();
    EXPECT_EQ(std::vector<double>{7}, kept->GetCoefficients());
}

TEST(CalibrationPolynomialTELM1Test, CopiesStartWithoutDerivedCoefficientsAndStayEqual) {
    const auto p = telm1({10, 20}, 1000, 500);
    p->SetTelmTime(3.5);
    p->PrepareForParentMass();
    const auto copy = boost::dynamic_pointer_cast<cal::ICalibrationPolynomialTELM1>(p->Clone());
    ASSERT_TRUE(copy);
    // A copy takes the TELM coefficients and the masses but not the result derived from them, so
    // it has to be prepared again before its coefficients are used.
    EXPECT_TRUE(copy->GetCoefficients().empty());
    EXPECT_EQ(0u, copy->GetNumberOfCoefficients());
    // Equality holds although one side is prepared and the other is not: the derived coefficients
    // do not count, while the TELM time, changed below, does.
    EXPECT_TRUE(copy->IsEqual(p));
    EXPECT_EQ(3.5, copy->GetTelmTime());

    copy->SetTelmTime(3.6);
    EXPECT_FALSE(copy->IsEqual(p));
    p->SetMinArg(5);
    // The lower argument bound and the lower calibration time are one value under two names;
    // setting either changes both.
    EXPECT_EQ(5, p->GetMinCalibTime());
    // Another kind of polynomial is never equal.
    EXPECT_FALSE(p->IsEqual(simple({}, 0, 0, 0)));
    EXPECT_FALSE(p->IsEqual(boost::make_shared<tr::CalibrationPolynomialTELM2>()));
}

TEST(CalibrationPolynomialTELM1Test, DumpListsDerivedAndTelmCoefficientsAndTheRanges) {
    // Equal masses keep the scaling factor at 1, so the derived line of the dump shows the same
    // round numbers as the TELM line.
    const auto p = telm1({10, 20}, 1000, 1000);
    p->SetMinCalibTime(1.5);
    p->SetMaxCalibTime(90);
    p->SetMinIndex(3);
    p->SetMaxIndex(4000);
    p->SetIgnoreIndexBounds(true);
    p->SetCorrectionTime(0.25);
    p->SetTelmTime(2);
    p->PrepareForParentMass();
    // Pinned character by character, with the comma after the last coefficient and the double
    // blank before one equals sign.
    EXPECT_EQ("CalibrationPolynomialTELM1[ \n"
              "\t\tPolynomial coefficients[10,20,]\n"
              "\t\tTELM coefficients[10,20,] \n"
              "\t\tCalibration parent mass = 1000, calib time range = [1.5,90]\n"
              "\t\tidx range = [3,4000] ignore? yes\n"
              "\t\tparent mass = 1000, correction time  = 0.25, telm time = 2\n"
              "\t]\n",
              p->ToString());
}

TEST(CalibrationPolynomialTELM1Test, TextRoundTripsAndHandsBackWhatFollows) {
    const auto p = telm1({0.1, 20, 1e-7}, 1234.5, 987.25);
    p->SetMinCalibTime(1.5);
    p->SetMaxCalibTime(90);
    p->SetMinIndex(-3);
    p->SetMaxIndex(4000);
    p->SetIgnoreIndexBounds(true);
    p->SetCorrectionTime(0.25);
    p->SetTelmTime(2);
    std::string text;
    p->Serialize(text);
    // Only the start is pinned: index range, the ignore flag as 1, calibration times, TELM time
    // before correction time, then the calibration mass before the parent mass. The coefficients
    // follow behind their count of 3.
    EXPECT_EQ(0u, text.find("0 -3 4000 1 1.5 90 2 0.25 1234.5 987.25 V1.0VectorDouble 3 "));

    tr::CalibrationPolynomialTELM1 read;
    // The blank in front of the tail is the one that ends the serialized text. The reader stops
    // right behind the last value and leaves that blank to whoever reads on.
    EXPECT_EQ(" tail 1", read.Deserialize(text + "tail 1"));
    EXPECT_TRUE(read.IsEqual(p));
    // Exact equality: the text carries enough digits to restore 0.1 to the same double.
    EXPECT_EQ(0.1, read.GetTelmCoefficients()[0]);

    tr::CalibrationPolynomialTELM1 untouched;
    // The first 30 characters end inside 1234.5, so 1234 is still read as the calibration mass and
    // the parent mass is the first value missing.
    EXPECT_EQ("CalibrationPolynomialTELM1::Deserialize: invalid calibration constants text: cannot read parentMass",
              errorTextOf<std::runtime_error>([&] { untouched.Deserialize(text.substr(0, 30)); }));
    // The index bound 4000 had already been parsed when the error came. It is still 0 here, so
    // values reach the object only after the whole text was read.
    EXPECT_EQ(0, untouched.GetMaxIndex());
}

// Two parents, 1000 and 2000, with coefficients of the same length.
boost::shared_ptr<tr::CalibrationPolynomialTELM2> twoParents(int mode, double m) {
    const auto p = boost::make_shared<tr::CalibrationPolynomialTELM2>();
    // The argument ranges differ on purpose, so a test can tell whether a result took its range
    // from one parent or from both.
    p->SetParentPolynomials({simple({1, 2, 3}, 1000, 10, 20), simple({4, 5, 6}, 2000, 12, 30)});
    p->SetInterpolationMode(mode);
    p->SetMeasuredParentMass(m);
    return p;
}

TEST(CalibrationPolynomialTELM2Test, RescalesTheNearestParentAndTheGlobalPolynomial) {
    const auto p = boost::make_shared<tr::CalibrationPolynomialTELM2>();
    // A single parent leaves nothing to interpolate, so what comes out is the rescaling alone.
    p->SetParentPolynomials({simple({1, 2, 3}, 1000, 10, 20)});
    p->SetGlobalPolynomial(simple({0.5, 1, 0.001}, 1000, 100, 200));
    p->SetMeasuredParentMass(4000);
    p->PrepareForParentMass();
    // s = 2, each further power by sqrt(1000/4000) = 0.5.
    const cal::ICalibrationPolynomialSimplePtr t = p->GetTelm2Polynomial();
    // 1 * 2 = 2, 2 * 2 * 0.5 = 2 and 3 * 2 * 0.25 = 1.5. The argument range grows by the same
    // factor 2, from [10, 20] to [20, 40].
    expectNear({2, 2, 1.5}, t->GetCoefficients());
    EXPECT_EQ(20, t->GetMinArg());
    EXPECT_EQ(40, t->GetMaxArg());
    EXPECT_EQ(4000, t->GetParentMass());
    // Mass argument: ratio 4, each further power by 1/4.
    const cal::ICalibrationPolynomialSimplePtr g = p->GetMeasuredGlobalPolynomial();
    // 0.5 * 4 = 2, 1 * 4 / 4 = 1 and 0.001 * 4 / 16 = 0.00025. Here the range grows by the full
    // mass ratio and not by its root.
    expectNear({2, 1, 0.00025}, g->GetCoefficients());
    EXPECT_EQ(400, g->GetMinArg());
    EXPECT_EQ(800, g->GetMaxArg());
    EXPECT_EQ(4000, g->GetParentMass());
}

TEST(CalibrationPolynomialTELM2Test, AtAParentMassEveryModeGivesThatParent) {
    for (const int mode : {0, 3, 7, 10}) {
        const auto p = twoParents(mode, 1000);
        p->PrepareForParentMass();
        const cal::ICalibrationPolynomialSimplePtr t = p->GetTelm2Polynomial();
        // At the parent's own mass each factor is exactly 1, so the coefficients can be compared
        // without tolerance.
        EXPECT_EQ((std::vector<double>{1, 2, 3}), t->GetCoefficients()) << "mode " << mode;
        EXPECT_EQ(10, t->GetMinArg());
        EXPECT_EQ(20, t->GetMaxArg());
        // VC0 replaces the constant coefficient, except in mode 3 (and mode 10 off a parent).
        p->SetVC0Coefficients({0.5, 0.25});
        p->PrepareForParentMass();
        // The VC0 coefficients form a polynomial in the square root of the measured mass,
        // evaluated here at 1000.
        const double v = 0.5 + 0.25 * std::sqrt(1000.0);
        // The pointer t was fetched before the second preparation and still sees its result, so
        // the derived polynomial is updated in place and not replaced.
        EXPECT_DOUBLE_EQ(mode == 3 ? 1.0 : v, t->GetCoefficients()[0]) << "mode " << mode;
    }
}

TEST(CalibrationPolynomialTELM2Test, ModeZeroBlendsInsideNeighboursOfEqualLength) {
    const auto p = twoParents(0, 1500);
    p->PrepareForParentMass();
    // Nearest: the tie goes to the first parent; both rescaled to 1500, weight 0.5.
    const double s1 = std::sqrt(1.5), r1 = std::sqrt(1 / 1.5);
    const double s2 = std::sqrt(0.75), r2 = std::sqrt(1 / 0.75);
    // Both parents are brought to the measured mass first and blended afterwards. The linear term
    // is therefore simply 0.5 * 2 + 0.5 * 5 = 3.5.
    expectNear({0.5 * (1 * s1) + 0.5 * (4 * s2), 0.5 * (2 * s1 * r1) + 0.5 * (5 * s2 * r2),
                0.5 * (3 * s1 * r1 * r1) + 0.5 * (6 * s2 * r2 * r2)},
               p->GetTelm2Polynomial()->GetCoefficients());
    // Only the coefficients are blended. The range is that of the nearest parent, here the first:
    // 10 * sqrt(1.5), about 12.25.
    EXPECT_DOUBLE_EQ(10 * s1, p->GetTelm2Polynomial()->GetMinArg());

    // Different lengths, or outside the parents: the nearest parent rescaled alone.
    const auto unequal = twoParents(0, 1500);
    unequal->SetParentPolynomials({simple({1, 2}, 1000, 10, 20), simple({4, 5, 6}, 2000, 12, 30)});
    unequal->PrepareForParentMass();
    // Two coefficients come out, not three: vectors of different length are neither padded nor cut
    // in this mode, and the tie again picks the first parent.
    expectNear({s1, 2 * s1 * r1}, unequal->GetTelm2Polynomial()->GetCoefficients());
    const auto below = twoParents(0, 500);
    below->PrepareForParentMass();
    const double s = std::sqrt(0.5), r = std::sqrt(2.0);
    // Mass 500 lies below both parents, and mode 0 does not extrapolate. The second coefficient
    // stays 2 and the third becomes 3 * sqrt(2), about 4.24.
    expectNear({s, 2 * s * r, 3 * s * r * r}, below->GetTelm2Polynomial()->GetCoefficients());
}

TEST(CalibrationPolynomialTELM2Test, ModeTenInterpolatesInTheSquareRootOfTheMass) {
    // 1500 lies between the parents and 500 below them. Unlike mode 0, this mode applies its
    // formula outside the parents too.
    for (const double m : {1500.0, 500.0}) {
        const auto p = twoParents(10, m);
        // A value that would stand out: if the VC0 offset were applied off a parent mass, the
        // constant coefficient would be 99.
        p->SetVC0Coefficients({99});
        p->PrepareForParentMass();
        // The weight is about 0.54 for mass 1500, slightly more than the 0.5 of a blend linear in
        // mass, and about -0.71 for mass 500, which extrapolates.
        const double l = (std::sqrt(m) - std::sqrt(1000.0)) / (std::sqrt(2000.0) - std::sqrt(1000.0));
        const double b1 = std::sqrt(1000 / m), b2 = std::sqrt(2000 / m);
        // The constant coefficient is blended without any mass factor; for 1500 it is 1 + 3 *
        // 0.54, about 2.63. Each higher power takes one more factor of its own parent's root
        // ratio.
        expectNear({(1 - l) * 1 + l * 4, b1 * (1 - l) * 2 + b2 * l * 5, b1 * b1 * (1 - l) * 3 + b2 * b2 * l * 6},
                   p->GetTelm2Polynomial()->GetCoefficients());
        // The common w range of both parents scaled to m.
        EXPECT_DOUBLE_EQ(std::max(10 * std::sqrt(m / 1000), 12 * std::sqrt(m / 2000)),
                         p->GetTelm2Polynomial()->GetMinArg());
        EXPECT_DOUBLE_EQ(std::min(20 * std::sqrt(m / 1000), 30 * std::sqrt(m / 2000)),
                         p->GetTelm2Polynomial()->GetMaxArg());
        EXPECT_EQ(m, p->GetTelm2Polynomial()->GetParentMass());
    }
}

TEST(CalibrationPolynomialTELM2Test, PrototypeInterpolationPadsTheShorterVector) {
    const std::vector<double> r = tr::telm2::interpolateVaskPrototype(1000, {1, 2}, 2000, {3, 4, 5}, 1500);
    // Has to stop the test on failure, since r[2] is read below.
    ASSERT_EQ(3u, r.size());
    const double l = (std::sqrt(1500.0) - std::sqrt(1000.0)) / (std::sqrt(2000.0) - std::sqrt(1000.0));
    // The shorter vector counts as 0 in the third place, so only the second parent contributes
    // there. Its squared root ratio is 2000 / 1500.
    EXPECT_DOUBLE_EQ(l * (2000.0 / 1500.0) * 5, r[2]);
}

TEST(CalibrationPolynomialTELM2Test, ModeTenRefusesParentsOutOfOrderAndMassesAtZero) {
    const auto p = boost::make_shared<tr::CalibrationPolynomialTELM2>();
    // The parents are used in the order given and are not sorted, so the heavier one in front
    // makes the interpolation refuse.
    p->SetParentPolynomials({simple({1, 2, 3}, 2000, 10, 20), simple({4, 5, 6}, 1000, 12, 30)});
    p->SetInterpolationMode(10);
    p->SetVC0Coefficients({7});
    p->SetMeasuredParentMass(1800);
    EXPECT_EQ("Parent mass M2 must be greater than M1.",
              errorTextOf<std::invalid_argument>([&] { p->PrepareForParentMass(); }));
    // The nearest parent rescaled, with the VC0 offset.
    const double s = std::sqrt(1800.0 / 2000), r = std::sqrt(2000.0 / 1800);
    // The call threw, yet the derived polynomial holds a usable result: the nearest parent, 2000,
    // is rescaled first and the interpolation would only have replaced it. The constant 7 is the
    // VC0 offset.
    expectNear({7, 2 * s * r, 3 * s * r * r}, p->GetTelm2Polynomial()->GetCoefficients());

    const auto zero = twoParents(10, 1500);
    // A parent mass of 0 would have to serve as a ratio and a root in the formula, so it is
    // refused before the order of the parents matters.
    zero->SetParentPolynomials({simple({1}, 0, 10, 20), simple({4}, 2000, 12, 30)});
    EXPECT_EQ("Interpolation mode 10 needs parent masses and a measured parent mass greater than 1e-12.",
              errorTextOf<std::invalid_argument>([&] { zero->PrepareForParentMass(); }));
    // The free function makes the same check itself, so a direct call without the polynomial class
    // is covered as well.
    EXPECT_EQ("Interpolation mode 10 needs parent masses and a measured parent mass greater than 1e-12.",
              errorTextOf<std::invalid_argument>(
                  [] { tr::telm2::interpolateVaskPrototype(1000, {1}, 2000, {2}, 0); }));
}

TEST(CalibrationPolynomialTELM2Test, WithoutParentsTheDerivedPolynomialsStay) {
    const auto p = boost::make_shared<tr::CalibrationPolynomialTELM2>();
    // The getter hands out the polynomial the object holds, so a value written through it is
    // visible to the later checks.
    p->GetTelm2Polynomial()->SetCoefficients({8});
    p->SetMeasuredParentMass(1000);
    p->PrepareForParentMass();
    // With no parents the preparation leaves the earlier coefficients standing instead of clearing
    // them.
    EXPECT_EQ(std::vector<double>{8}, p->GetTelm2Polynomial()->GetCoefficients());
    // A single parent with VC0 [a]: the constant coefficient is a whatever the mass.
    p->SetParentPolynomials({simple({1, 2}, 700, 0, 1)});
    // A single VC0 coefficient has no term in the square root of the mass, so the constant does
    // not depend on the mass of 1000 set above.
    p->SetVC0Coefficients({3});
    p->PrepareForParentMass();
    EXPECT_EQ(3, p->GetTelm2Polynomial()->GetCoefficients()[0]);
}

TEST(CalibrationPolynomialTELM2Test, CopiesAreDeepAndEqualWithoutThePlainCoefficients) {
    const auto p = twoParents(0, 1500);
    // These plain coefficients belong to the TELM2 object itself and have no part in the
    // conversion result. The clone drops them and equality passes over them.
    p->SetCoefficients({1, 2});
    p->PrepareForParentMass();
    const auto copy = boost::dynamic_pointer_cast<tr::CalibrationPolynomialTELM2>(p->Clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsEqual(p));
    // Different addresses show that the held polynomials were cloned too; with shared ones,
    // preparing the copy would change the source.
    EXPECT_NE(copy->GetTelm2Polynomial(), p->GetTelm2Polynomial());
    EXPECT_NE(copy->GetParentPolynomials()[0], p->GetParentPolynomials()[0]);
    EXPECT_NE(std::string::npos, p->ToString().find("\t\tPolynomial coefficients[1,2,] \n"));
    EXPECT_NE(std::string::npos, copy->ToString().find("\t\tPolynomial coefficients[] \n"));
    // Changing a parent of the copy must make the two unequal. With a shared parent both would
    // change together and still compare equal.
    copy->GetParentPolynomials()[1]->SetParentMass(2001);
    EXPECT_FALSE(copy->IsEqual(p));
    EXPECT_FALSE(p->IsEqual(telm1({1}, 1, 1)));
}

} // namespace
