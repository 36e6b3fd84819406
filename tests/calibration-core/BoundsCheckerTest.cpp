// The raw-bounds and index-bounds checkers: which conversions clamp and how,
// the width window of the index checker, their dumps and serialization, and the
// chain operations that add, find and remove checkers.
#include "AffineTransformator.h"

#include "calibration-core/transformation/decorators/CalibrationTransformatorIndexBoundsChecker.h"
#include "calibration-core/transformation/decorators/CalibrationTransformatorRawBoundsChecker.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "calibration-core/transformation/hpc/CalibrationTransformatorHPC.h"

#include "calibration-core/utilities/ICalibrationUtilities.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace cal = mivo::calibration;
namespace tr = mivo::calibration::Transformation;
using mivo::test::AffineTransformator;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// m/z = 2 * raw, raw = fractional index.
class RawCheckerTest : public ::testing::Test {
protected:
    boost::shared_ptr<AffineTransformator> model = AffineTransformator::make(0.0, 2.0);
    // Raw bounds 100 and 200 correspond to m/z 200 and 400. The checker keeps its own copy of the
    // model, so model serves as the unclamped reference.
    boost::shared_ptr<tr::CalibrationTransformatorRawBoundsChecker> checker =
        boost::make_shared<tr::CalibrationTransformatorRawBoundsChecker>(model, 100.0, 200.0);
};

TEST_F(RawCheckerTest, ClampsRawValuesReturnedAndHandedInward) {
    // Raw 50 is raised to 100 before the model sees it. In the other direction the model answers
    // first and its result is clamped: mass 500 gives raw 250, then 200.
    EXPECT_EQ(model->RawToMass(100.0), checker->RawToMass(50.0));
    EXPECT_EQ(200.0, checker->MassToRaw(model->RawToMass(250.0)));
    EXPECT_EQ(100.0, checker->IndexToRaw(3));
    EXPECT_EQ(200.0, checker->DIndexToRaw(700.5));
    // Single raw-to-index relations are not clamped, the batches are.
    EXPECT_EQ(model->RawToIndex(50.0), checker->RawToIndex(50.0));
    EXPECT_EQ(model->RawToDIndex(50.0), checker->RawToDIndex(50.0));
    std::vector<int> indices;
    checker->RawsToIndices({50.0}, indices);
    EXPECT_EQ(std::vector<int>{model->RawToIndex(100.0)}, indices);
}

TEST_F(RawCheckerTest, BatchesClampInPlaceOrOnACopyOfTheirInput) {
    const std::vector<double> expected = {model->RawToMass(100.0), model->RawToMass(150.0), model->RawToMass(200.0)};
    std::vector<double> inPlace = {50.0, 150.0, 250.0};
    checker->RawsToMasses(inPlace);
    EXPECT_EQ(expected, inPlace);
    const std::vector<double> raws = {50.0, 150.0, 250.0};
    std::vector<double> masses;
    checker->RawsToMasses(raws, masses);
    EXPECT_EQ(expected, masses);
    EXPECT_EQ((std::vector<double>{50.0, 150.0, 250.0}), raws);

    std::vector<double> dindices;
    checker->RawsToDIndices(raws, dindices);
    EXPECT_EQ((std::vector<double>{100.0, 150.0, 200.0}), dindices);
    std::vector<double> back;
    checker->MassesToRaws({100.0, 300.0, 500.0}, back);
    EXPECT_EQ((std::vector<double>{100.0, 150.0, 200.0}), back);
    std::vector<double> fromIndices;
    checker->IndicesToRaws({0, 160, 900}, fromIndices);
    EXPECT_EQ((std::vector<double>{100.0, 160.0, 200.0}), fromIndices);
}

// Comparisons with NaN are false, so a NaN value passes through and a NaN bound stops limiting:
// mass 100 gives raw 50 once the minimum of 100 is gone. With 300 as minimum and 200 as maximum
// the upper bound has the last word. std::clamp is undefined for crossed bounds and could not take
// over this step.
TEST_F(RawCheckerTest, NaNPassesAndCrossedBoundsGiveTheUpperBound) {
    EXPECT_TRUE(std::isnan(checker->MassToRaw(kNaN)));
    checker->SetMinRaw(kNaN);
    EXPECT_EQ(50.0, checker->MassToRaw(100.0));
    checker->SetMinRaw(300.0);
    checker->SetMaxRaw(200.0);
    for (const double mass : {0.0, 500.0, 1000.0})
        EXPECT_EQ(200.0, checker->MassToRaw(mass)) << mass;
}

TEST_F(RawCheckerTest, RangesAndTextsIgnoreTheBounds) {
    EXPECT_EQ(model->monotonicMassRange(300.0), checker->monotonicMassRange(300.0));
    try {
        checker->usableMassRange(0.0, 10.0);
        ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("usableMassRange() not yet implemented for this particular transformator.", e.what());
    }
    std::string modelText;
    model->SerializeToString(modelText);
    std::string checkerText;
    checker->SerializeToString(checkerText);
    // The serialized text does not carry the bounds, so they have to be set again after reading
    // it. Of the texts compared here, ToString alone shows them.
    EXPECT_EQ(modelText, checkerText);
    std::vector<unsigned char> blob;
    checker->SerializeToBlob(blob);
    EXPECT_EQ((std::vector<unsigned char>{0xA1, 0xA2, 0xA3, 0xA4}), blob);
    EXPECT_EQ(4098, checker->GetBlobTypeId());
    EXPECT_EQ("CalibrationTransformatorRawBoundsChecker[ V3.0CLinearCalibrationConstants\n" + model->ToString() +
                  "raw bounds: [100,200]\n] \n",
              checker->ToString());
}

// m/z = raw = fractional index; mass 5 is at index 5.
class IndexCheckerTest : public ::testing::Test {
protected:
    boost::shared_ptr<AffineTransformator> model = AffineTransformator::make();
    boost::shared_ptr<tr::CalibrationTransformatorIndexBoundsChecker> checker =
        boost::make_shared<tr::CalibrationTransformatorIndexBoundsChecker>(model, 10.7, 20.2);
};

// The single mass call turns the lower bound 10.7 into 11, the batch calls turn it into 10, so one
// mass can give two indices. The upper bound 20.2 gives 20 either way. Fractional indices are
// clamped to the exact bounds.
TEST_F(IndexCheckerTest, ClampsEveryIndexItReturns) {
    EXPECT_EQ(11, checker->MassToIndex(5.0));
    std::vector<int> indices;
    checker->MassesToIndices({5.0}, indices);
    EXPECT_EQ(std::vector<int>{10}, indices);
    EXPECT_EQ(10.7, checker->MassToDIndex(5.0));
    EXPECT_EQ(20.2, checker->RawToDIndex(50.0));
    EXPECT_EQ(20, checker->RawToIndex(50.0));
    std::vector<double> dindices = {5.0, 15.0, 25.0};
    checker->MassesToDIndices(dindices);
    EXPECT_EQ((std::vector<double>{10.7, 15.0, 20.2}), dindices);
    std::vector<int> fromRaws;
    checker->RawsToIndices({5.0, 15.0, 25.0}, fromRaws);
    EXPECT_EQ((std::vector<int>{10, 15, 20}), fromRaws);
    // Masses and raw values of indices stay the model's.
    EXPECT_EQ(model->DIndexToRaw(-3.0), checker->IndexToRaw(-3));
    // Unlike the raw checker, which also clamps values handed inward, this one leaves an index
    // argument alone.
    EXPECT_EQ(model->IndexToMass(-3), checker->IndexToMass(-3));
}

TEST_F(IndexCheckerTest, WidthWindowStaysInsideTheIndexBounds) {
    // Bounds 10 and 20 in whole indices: m/z 10 to 20 on this axis.
    const struct {
        double mass;
        double width;
        // A window wider than the range cannot be shifted into it, so the result is scaled: 20.2 -
        // 10.7 - 1 is 8.5, and times 30 / 10 that gives 25.5, more than the range itself holds.
        double expected;
    } cases[] = {
        {15.0, 4.0, 4.0},  // inside
        {11.0, 4.0, 14.0 - 10.7},  // starts below: moved up to [10, 14], whose lower end clamps to 10.7
        {19.5, 4.0, 4.0},  // ends above: moved down to [16, 20]
        {15.0, 30.0, (20.2 - 10.7 - 1.0) * 30.0 / 10.0},  // wider than the index range
        {15.0, 0.0, 1.0},  // a zero width becomes 1
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, checker->MassWidthToDIndexWidth(c.mass, c.width), 1e-12) << c.mass << " " << c.width;
    EXPECT_TRUE(std::isnan(checker->MassWidthToDIndexWidth(kNaN, 4.0)));
}

TEST_F(IndexCheckerTest, HeaderCarriesTheRoundedBoundsAndTheBlobIsTheModels) {
    std::string text;
    checker->SerializeToString(text);
    // Position 0 means that the text begins with this header. The bounds 10.7 and 20.2 appear
    // rounded as 11 and 20, so the exact values cannot be recovered from it.
    EXPECT_EQ(0u, text.find("V3.0CCalibrator 4 1 0 1 11 20  V1.0CHPCData ")) << text;
    std::string modelText;
    model->SerializeToString(modelText);
    EXPECT_EQ(modelText.substr(modelText.find(" V1.0CHPCData")), text.substr(text.find(" V1.0CHPCData")));

    // Anywhere in the chain, also under an HPC decorator.
    const auto hpc = boost::make_shared<tr::CalibrationTransformatorHPC>(
        checker, boost::make_shared<tr::CalibrationPolynomialHPC>(std::vector<double>{0.5, 0.001}, 0.0, 0.0, 1.0, 30.0));
    std::string hpcText;
    hpc->SerializeToString(hpcText);
    EXPECT_EQ(0u, hpcText.find("V3.0CCalibrator 4 1 0 1 11 20  V1.0CHPCData  Order 1 ")) << hpcText;

    std::vector<unsigned char> blob;
    checker->SerializeToBlob(blob);
    EXPECT_EQ((std::vector<unsigned char>{0xA1, 0xA2, 0xA3, 0xA4}), blob);
}

// Moving the model's raw start from 0 to 5 reaches the checker that got the model through
// SetDecoratedTransformator, not the one constructed with it. Code that shares a model this way
// must expect later changes to show.
TEST(BoundsCheckerTest, ConstructorCopiesTheModelWhileSetDecoratedTransformatorShares) {
    const auto model = AffineTransformator::make();
    const auto copied = boost::make_shared<tr::CalibrationTransformatorRawBoundsChecker>(model, 0.0, 1e6);
    const auto shared = boost::make_shared<tr::CalibrationTransformatorIndexBoundsChecker>();
    shared->SetMaxIndex(1e6);
    shared->SetDecoratedTransformator(model);
    model->SetRawStart(5.0, 0.0);
    EXPECT_EQ(0.0, copied->IndexToRaw(0));
    EXPECT_EQ(5.0, shared->IndexToRaw(0));
    const auto clone = boost::dynamic_pointer_cast<cal::ICalibrationTransformator>(shared->Clone());
    // Equality is tested before the model changes again, since the clone has its own model: it
    // stays at 5 when the shared one goes to 7.
    EXPECT_TRUE(clone->IsEqual(shared));
    model->SetRawStart(7.0, 0.0);
    EXPECT_EQ(5.0, clone->IndexToRaw(0));
}

TEST(DecoratorChainTest, SetBoundsWrapsACopyOrChangesTheChainsChecker) {
    const auto base = AffineTransformator::make();
    const cal::ICalibrationTransformatorPtr wrapped = cal::createCalibrationUtilities()->SetRawBounds(base, 1.0, 2.0);
    EXPECT_TRUE(boost::dynamic_pointer_cast<cal::ICalibrationTransformatorRawBoundsChecker>(wrapped));
    // The base inside the wrapper is another object than base, so the bounds take effect only
    // through the returned transformator.
    EXPECT_NE(cal::ICalibrationTransformatorPtr(base), cal::createCalibrationUtilities()->GetBaseTransformator(wrapped));
    EXPECT_FALSE(cal::createCalibrationUtilities()->FindRawBoundsChecker(base));

    const auto hpc = boost::make_shared<tr::CalibrationTransformatorHPC>(
        wrapped, boost::make_shared<tr::CalibrationPolynomialHPC>(std::vector<double>{1.0}, 0.0, 0.0, 1.0, 2.0));
    const auto inner = hpc->GetDecoratedTransformator();
    // A chain that already has a raw checker is changed in place, and the return value is that
    // inner checker, not hpc. A caller who replaced the chain by it would lose the HPC decorator
    // on top.
    const cal::ICalibrationTransformatorPtr changed = cal::createCalibrationUtilities()->SetRawBounds(hpc, 3.0, 4.0);
    EXPECT_EQ(inner, changed);
    const auto checker = cal::createCalibrationUtilities()->FindRawBoundsChecker(hpc);
    EXPECT_EQ(3.0, checker->GetMinRaw());
    EXPECT_EQ(4.0, checker->GetMaxRaw());

    const cal::ICalibrationTransformatorPtr indexed = cal::createCalibrationUtilities()->SetIndexBounds(hpc, 5.0, 6.0);
    EXPECT_EQ(5.0, boost::dynamic_pointer_cast<cal::ICalibrationTransformatorIndexBoundsChecker>(indexed)->GetMinIndex());
    EXPECT_TRUE(cal::createCalibrationUtilities()->HasHPC(indexed));
}

TEST(DecoratorChainTest, RemoveUnlinksTheOutermostDecoratorOfItsKind) {
    const auto base = AffineTransformator::make();
    const auto polynomial =
        boost::make_shared<tr::CalibrationPolynomialHPC>(std::vector<double>{1.0}, 0.0, 0.0, 1.0, 2.0);
    const auto hpc = boost::make_shared<tr::CalibrationTransformatorHPC>(base, polynomial);
    const auto hpcInner = hpc->GetDecoratedTransformator();
    // With the HPC decorator outermost there is nothing above it to relink: the result is its
    // inner transformator, and hpc itself still points there. The caller has to go on with the
    // returned pointer.
    EXPECT_EQ(hpcInner, cal::createCalibrationUtilities()->RemoveHPC(hpc));
    EXPECT_EQ(hpcInner, hpc->GetDecoratedTransformator());

    const auto checker = boost::make_shared<tr::CalibrationTransformatorRawBoundsChecker>(hpc, 0.0, 1.0);
    // The constructor copies the chain, so the pointers to compare with are taken from the checker
    // and not from hpc or base.
    const auto checkerHpc = checker->GetDecoratedTransformator();
    const auto checkerBase = boost::dynamic_pointer_cast<cal::ICalibrationTransformatorDecorator>(checkerHpc)
                                 ->GetDecoratedTransformator();
    // Here the decorator lies below the checker, which is relinked to the base and returned as the
    // same object. The removal thus changes the caller's chain in place.
    EXPECT_EQ(cal::ICalibrationTransformatorPtr(checker), cal::createCalibrationUtilities()->RemoveHPC(checker));
    EXPECT_EQ(checkerBase, checker->GetDecoratedTransformator());
    EXPECT_FALSE(cal::createCalibrationUtilities()->HasHPC(checker));
    // With no HPC decorator to remove, the same pointer comes back, neither a copy nor null.
    EXPECT_EQ(cal::ICalibrationTransformatorPtr(base),
              cal::createCalibrationUtilities()->RemoveHPC(base));
}

} // namespace
