// The decorator mechanism as every decorator shares it: calibration mode down a
// nested chain, equality and copy rules, forwarding of raw and index relations,
// widths through the decorator's own slots, and the refusals it keeps.
#include "AffineTransformator.h"

#include "calibration-core/transformation/decorators/CalibrationTransformatorIndexBoundsChecker.h"
#include "calibration-core/transformation/decorators/CalibrationTransformatorRawBoundsChecker.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "calibration-core/transformation/hpc/CalibrationTransformatorHPC.h"
#include "calibration-core/transformation/psd/CalibrationPolynomialPSDFAST.h"
#include "calibration-core/transformation/psd/CalibrationTransformatorPSD.h"

#include "calibration-core/utilities/ICalibrationUtilities.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace cal = mivo::calibration;
namespace tr = mivo::calibration::Transformation;
using mivo::test::AffineTransformator;

namespace {

// The mass limits default to 100 and 200, the range in which the tests expect the correction to
// follow the coefficients directly.
cal::ICalibrationPolynomialHPCPtr hpcPolynomial(const std::vector<double>& coefficients, double minMass = 100.0,
                                                double maxMass = 200.0) {
    return boost::make_shared<tr::CalibrationPolynomialHPC>(coefficients, 0.0, 0.0, minMass, maxMass);
}

// The HPC constructor clones the inner model, so later changes to the caller's model do not reach
// this decorator. Tests that need a shared model must set it through SetDecoratedTransformator.
boost::shared_ptr<tr::CalibrationTransformatorHPC> hpcOver(const cal::ICalibrationTransformatorPtr& inner,
                                                           const std::vector<double>& coefficients) {
    return boost::make_shared<tr::CalibrationTransformatorHPC>(inner, hpcPolynomial(coefficients));
}

// f(a) = 122.412 + 81.608 sqrt(a) on the apparent masses of indices 100 to 2000.
cal::ICalibrationPolynomialPSDPtr psdPolynomial(double minIndex) {
    return boost::make_shared<tr::CalibrationPolynomialPSDFAST>(std::vector<double>{12, 8}, std::vector<double>{1, 2},
                                                                1.0, 10.0, 1000.0, 1000.0, minIndex, 2000.0);
}

// Unlike the HPC constructor, the PSD constructor keeps the given model itself, and changes to
// that model show through the decorator.
boost::shared_ptr<tr::CalibrationTransformatorPSD> psdOver(const cal::ICalibrationTransformatorPtr& inner,
                                                           double minIndex = 100.0) {
    return boost::make_shared<tr::CalibrationTransformatorPSD>(inner, psdPolynomial(minIndex));
}

TEST(DecoratorTest, CalibModeOfNestedDecoratorsLivesInTheInnermostModel) {
    const auto model = AffineTransformator::make();
    // Builds the chain from the inside out: model, HPC, raw checker, PSD, index checker. Both
    // correcting decorators are in it, as they treat calibration modes and ownership differently.
    const auto hpc = hpcOver(model, {2.0});
    const auto raw = boost::make_shared<tr::CalibrationTransformatorRawBoundsChecker>(hpc, 0.0, 1e9);
    const auto psd = psdOver(raw);
    const auto outer = boost::make_shared<tr::CalibrationTransformatorIndexBoundsChecker>(psd, 0.0, 1e6);

    // Set on the outermost decorator, the mode has to pass four decorators before it reaches a
    // model that stores it.
    outer->SetDecoratedCalibMode(7);

    EXPECT_EQ(7, outer->GetDecoratedCalibMode());
    // GetBaseTransformator strips the whole chain, so this reads the mode at the place where it is
    // stored and not through the forwarding getter.
    EXPECT_EQ(7, cal::createCalibrationUtilities()->GetBaseTransformator(outer)->GetCalibMode());
    // The PSD decorator keeps its own mode; the chain was copied from the model.
    EXPECT_EQ(-1, boost::dynamic_pointer_cast<cal::ICalibrationTransformatorPSD>(outer->GetDecoratedTransformator())
                      ->GetCalibMode());
    // The HPC constructor cloned the model, so the 7 went to the clone and the caller's object
    // still has its initial -1.
    EXPECT_EQ(-1, model->GetCalibMode());
}

TEST(DecoratorTest, EqualityComparesInnerModelsAndCorrectionsOfTheSameKindOnly) {
    const auto model = AffineTransformator::make(0.0, 2.0);
    const auto hpc = hpcOver(model, {2.0});
    // Same model and coefficients as hpc, but switched off and with another parameter. The table
    // below expects the two to be equal, so IsEqual cannot be used to detect a change of the
    // active state.
    auto hpcOff = hpcOver(model, {2.0});
    hpcOff->SetHPCActive(false);
    hpcOff->SetHPCParameter(5.0);
    // Differs from a plain psdOver(model) in its own calib mode alone, which equality ignores as
    // well.
    auto psdOtherMode = psdOver(model);
    psdOtherMode->SetCalibMode(3);
    // Two decorators are equal if they are of the same kind, their inner models are equal and
    // their corrections or bounds match. Inner models are compared by value: the first row uses
    // two separate models with the same numbers. A decorator is also unequal to its bare model,
    // even for a checker that changes no values.
    const struct {
        const char* name;
        cal::ICalibrationTransformatorConstPtr left;
        cal::ICalibrationTransformatorConstPtr right;
        bool equal;
    } cases[] = {
        {"same HPC", hpc, hpcOver(AffineTransformator::make(0.0, 2.0), {2.0}), true},
        {"flag and parameter not compared", hpc, hpcOff, true},
        {"other coefficient", hpc, hpcOver(model, {2.5}), false},
        {"other inner model", hpc, hpcOver(AffineTransformator::make(0.0, 3.0), {2.0}), false},
        {"HPC against PSD", hpc, psdOver(model), false},
        {"HPC against its undecorated model", hpc, model, false},
        {"PSD mode not compared", psdOver(model), psdOtherMode, true},
        {"raw checkers with other bounds", boost::make_shared<tr::CalibrationTransformatorRawBoundsChecker>(model, 0, 1),
         boost::make_shared<tr::CalibrationTransformatorRawBoundsChecker>(model, 0, 2), false},
        {"raw against index checker", boost::make_shared<tr::CalibrationTransformatorRawBoundsChecker>(model, 0, 1),
         boost::make_shared<tr::CalibrationTransformatorIndexBoundsChecker>(model, 0, 1), false},
        {"raw checker against its own model", boost::make_shared<tr::CalibrationTransformatorRawBoundsChecker>(model, 0, 1),
         model, false},
        {"equal index checkers", boost::make_shared<tr::CalibrationTransformatorIndexBoundsChecker>(model, 0.5, 9),
         boost::make_shared<tr::CalibrationTransformatorIndexBoundsChecker>(model, 0.5, 9), true},
    };
    // The name is printed on failure, because the loop would otherwise not tell which row went
    // wrong.
    for (const auto& c : cases)
        EXPECT_EQ(c.equal, c.left->IsEqual(c.right)) << c.name;
}

TEST(DecoratorTest, CopiesShareNothingWhileSetDecoratedTransformatorShares) {
    const auto model = AffineTransformator::make();
    const auto hpc = hpcOver(model, {2.0});
    const auto copy = boost::dynamic_pointer_cast<tr::CalibrationTransformatorHPC>(hpc->Clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsEqual(hpc));
    // Compares addresses, not values: the clone must own a model of its own although the two are
    // equal.
    EXPECT_NE(copy->GetDecoratedTransformator(), hpc->GetDecoratedTransformator());

    // The HPC constructor copied the model; the PSD constructor shares it.
    model->SetIndexOffset(3.0);
    EXPECT_EQ(0.0, hpc->GetIndexOffset());
    // Built after the offset was set to 3, and sharing the model, so it reports 3 at once.
    const auto psd = psdOver(model);
    EXPECT_EQ(3.0, psd->GetIndexOffset());
    const auto psdCopy = boost::dynamic_pointer_cast<tr::CalibrationTransformatorPSD>(psd->Clone());
    ASSERT_TRUE(psdCopy);
    EXPECT_TRUE(psdCopy->IsEqual(psd));
    // Changes the model after the clone was taken. The decorator follows to 4, while its clone
    // keeps the 3 it was copied with.
    model->SetIndexOffset(4.0);
    EXPECT_EQ(4.0, psd->GetIndexOffset());
    EXPECT_EQ(3.0, psdCopy->GetIndexOffset());

    const auto other = AffineTransformator::make();
    // SetDecoratedTransformator stores the given pointer, even in an HPC decorator whose
    // constructor would have cloned it. The offset is set afterwards so that the test can tell
    // sharing from copying.
    hpc->SetDecoratedTransformator(other);
    other->SetIndexOffset(6.0);
    EXPECT_EQ(6.0, hpc->GetIndexOffset());
}

TEST(DecoratorTest, RawAndIndexRelationsAreTheInnerModelsAndMassesDifferByTheCorrection) {
    const auto model = AffineTransformator::make(10.0, 2.0, 5.0, 0.5);
    const auto hpc = hpcOver(model, {2.0});
    for (const double raw : {50.0, 60.0, 80.0}) {
        // Raw and index values are compared exactly, since the correction concerns masses and
        // these calls are passed on unchanged. Masses go through arithmetic and need a tolerance.
        EXPECT_EQ(model->RawToIndex(raw), hpc->RawToIndex(raw));
        EXPECT_EQ(model->RawToDIndex(raw), hpc->RawToDIndex(raw));
        // Inside [100, 200] the correction is a constant 2.
        EXPECT_NEAR(model->RawToMass(raw) - 2.0, hpc->RawToMass(raw), 1e-9) << raw;
    }
    EXPECT_EQ(model->IndexToRaw(17), hpc->IndexToRaw(17));
    EXPECT_EQ(model->DIndexToRaw(17.25), hpc->DIndexToRaw(17.25));
    // The inverse adds the correction back before it asks the inner model: the corrected mass 150
    // belongs to the uncorrected mass 150 + 2 = 152.
    EXPECT_NEAR(model->MassToRaw(152.0), hpc->MassToRaw(150.0), 1e-9);
}

TEST(DecoratorTest, BatchesMatchTheSingleValuesAndCopyFormsLeaveTheirInput) {
    const auto model = AffineTransformator::make(10.0, 2.0, 5.0, 0.5);
    // The second HPC coefficient makes the correction depend on the mass, so the inverse is more
    // than a constant shift. Each case has masses suited to its polynomial, and both have three,
    // which the fixed loop of 3 below relies on.
    const struct {
        cal::ICalibrationTransformatorPtr decorator;
        std::vector<double> masses;
    } cases[] = {{hpcOver(model, {2.0, 0.001}), {120.0, 150.0, 190.0}}, {psdOver(model), {2500.0, 3000.0, 3500.0}}};
    for (const auto& c : cases) {
        const auto& d = c.decorator;
        const std::vector<double>& masses = c.masses;
        std::vector<double> raws;
        d->MassesToRaws(masses, raws);
        std::vector<double> inPlace(masses);
        // The form with one argument overwrites the masses with raw values, so it works on a copy.
        // It must give exactly the numbers of the form with an output vector.
        d->MassesToRaws(inPlace);
        std::vector<int> indices;
        d->MassesToIndices(masses, indices);
        std::vector<double> dindices;
        d->MassesToDIndices(masses, dindices);
        // The sizes are asserted first, because the loop below indexes these vectors without
        // bounds checks.
        ASSERT_EQ(masses.size(), raws.size());
        ASSERT_EQ(masses.size(), indices.size());
        // The PSD batch inverse starts each element from the previous result, so it
        // agrees with the single values within its tolerance only.
        for (std::size_t i = 0; i < masses.size(); ++i) {
            EXPECT_NEAR(d->MassToRaw(masses[i]), raws[i], 1e-9 * raws[i]);
            EXPECT_EQ(raws[i], inPlace[i]);
            // Whole indices are compared exactly: an error within the solver's tolerance must not
            // change the rounded result for these masses.
            EXPECT_EQ(d->MassToIndex(masses[i]), indices[i]);
            EXPECT_NEAR(d->MassToDIndex(masses[i]), dindices[i], 1e-9 * dindices[i]);
        }
        EXPECT_EQ(c.masses, masses);

        std::vector<double> back;
        d->RawsToMasses(raws, back);
        std::vector<double> range;
        // The range includes both ends, so 200 to 202 gives three masses, the same three that the
        // two explicit index lists ask for.
        d->IndexRangeToMasses(200, 202, range);
        std::vector<double> fromIndices;
        d->IndicesToMasses({200, 201, 202}, fromIndices);
        std::vector<double> fromDIndices;
        d->DIndicesToMasses({200.0, 201.0, 202.0}, fromDIndices);
        ASSERT_EQ(3u, range.size());
        for (std::size_t i = 0; i < 3; ++i) {
            // The way back goes through the raw values computed above, so it adds up the error of
            // both directions and gets the wider tolerance of 1e-6.
            EXPECT_NEAR(masses[i], back[i], 1e-6 * masses[i]);
            EXPECT_DOUBLE_EQ(d->IndexToMass(200 + static_cast<int>(i)), range[i]);
            EXPECT_DOUBLE_EQ(range[i], fromIndices[i]);
            EXPECT_DOUBLE_EQ(range[i], fromDIndices[i]);
        }
    }
}

TEST(DecoratorTest, WidthsFollowTheCorrectedAxis) {
    const auto model = AffineTransformator::make(0.0, 1.0);
    // The minimum index is 0 and not the default 100, so that the polynomial's range also covers
    // the window near index 1 at the end of the test.
    const auto psd = psdOver(model, 0.0);
    const double mass = psd->DIndexToMass(1000.0);
    // Takes the index from the inverse instead of using 1000 directly, because the width is
    // computed from the mass and thus starts from this same value.
    const double d = psd->MassToDIndex(mass);
    EXPECT_NEAR(std::fabs(psd->DIndexToMass(d + 2) - psd->DIndexToMass(d - 2)), psd->DIndexWidthToMassWidth(mass, 4),
                1e-9);
    // Passing the call on to the inner model would give the width on the uncorrected axis, so the
    // decorator has to compute it from its own conversions.
    EXPECT_NE(model->DIndexWidthToMassWidth(mass, 4), psd->DIndexWidthToMassWidth(mass, 4));
    // A width of zero gives exactly zero in both directions, with no rounding remainder.
    EXPECT_EQ(0.0, psd->DIndexWidthToMassWidth(mass, 0.0));
    EXPECT_EQ(0.0, psd->MassWidthToDIndexWidth(mass, 0.0));
    // A window [-1, 3] around index 1 moves up to [0, 4].
    const double mass1 = psd->DIndexToMass(1.0);
    // The window keeps its full width of 4 when it is moved. Cutting it at 0 would leave [0, 3]
    // and a smaller mass width.
    EXPECT_NEAR(std::fabs(psd->DIndexToMass(4.0) - psd->DIndexToMass(0.0)), psd->DIndexWidthToMassWidth(mass1, 4),
                1e-9);
}

TEST(DecoratorTest, CorrectingDecoratorsRefuseMassRangesAndAnEmptyCheckerRefusesConversions) {
    const auto model = AffineTransformator::make();
    // These two change masses. The bounds checkers are not in the list, as the refusal is tested
    // for correcting decorators.
    const std::vector<cal::ICalibrationTransformatorPtr> decorators = {hpcOver(model, {2.0}), psdOver(model)};
    for (const auto& d : decorators) {
        try {
            d->monotonicMassRange(150.0);
            ADD_FAILURE() << "no refusal";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ("monotonicMassRange() not yet implemented for this particular transformator.", e.what());
        }
        EXPECT_THROW(d->usableMassRange(1.0, 2.0), std::runtime_error);
    }
    // A default-constructed checker has no inner model. Until one is set, forwarded calls throw
    // std::logic_error instead of following a null pointer.
    const auto empty = boost::make_shared<tr::CalibrationTransformatorIndexBoundsChecker>();
    EXPECT_FALSE(empty->GetDecoratedTransformator());
    EXPECT_THROW(empty->RawToMass(1.0), std::logic_error);
    EXPECT_THROW(empty->GetDecoratedCalibMode(), std::logic_error);
}

} // namespace
