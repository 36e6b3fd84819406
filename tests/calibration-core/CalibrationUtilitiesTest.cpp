// Mass errors and their standard deviations, and the walks of a decorator
// chain of real decorators over a test model.
#include "StandInModels.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/decorators/CalibrationTransformatorIndexBoundsChecker.h"
#include "calibration-core/transformation/decorators/CalibrationTransformatorRawBoundsChecker.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "calibration-core/transformation/hpc/CalibrationTransformatorHPC.h"
#include "calibration-core/transformation/temperature_compensation.h"
#include "calibration-core/utilities/CalibrationUtilities.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace cal = mivo::calibration;
using mivo::test::BlockWritingTransformator;
typedef cal::Transformation::CalibrationTransformatorHPC HPC;
typedef cal::Transformation::CalibrationTransformatorRawBoundsChecker RawBounds;
typedef cal::Transformation::CalibrationTransformatorIndexBoundsChecker IndexBounds;

namespace {

// m = raw + 1; RawsToMasses throws for a raw of -1.
class ShiftModel : public BlockWritingTransformator {
public:
    // The default TOF constants are there to satisfy the base class; the arithmetic below does not
    // read them.
    ShiftModel() : BlockWritingTransformator(cal::createConstantsFunctionalTOF1(), cal::createConstantsPhysicalTOF()) {}
    // Needed because decorators copy the model they are built with: the copy has to be a
    // ShiftModel again to keep the same masses.
    boost::shared_ptr<cal::ICloneable> Clone() const override { return boost::make_shared<ShiftModel>(*this); }
    double RawToMass(double raw) const override {
        if (raw == -1)
            throw std::runtime_error("no mass");
        return raw + 1;
    }
    // Clears the output first, so a vector can be reused. It goes through RawToMass, so a -1
    // anywhere in the input ends the call with an exception: for raws 1 and -1 the output then
    // holds just the mass 2.
    void RawsToMasses(const std::vector<double>& raws, std::vector<double>& masses) const override {
        masses.clear();
        for (double raw : raws)
            masses.push_back(RawToMass(raw));
    }
};

// Returns a new object each time. A test that compares pointers has to keep one result in a
// variable.
cal::ICalibrationTransformatorPtr base() { return boost::make_shared<ShiftModel>(); }

// c0 0.5, c2 2.5 on [100, 200].
boost::shared_ptr<HPC> hpcOver(const cal::ICalibrationTransformatorPtr& inner, const std::vector<double>& coefficients) {
    // The last four polynomial arguments are c0, c2 and the lower and upper mass, in that order;
    // the text header test below writes c2 before c0.
    return boost::make_shared<HPC>(
        inner, boost::make_shared<cal::Transformation::CalibrationPolynomialHPC>(coefficients, 0.5, 2.5, 100.0, 200.0));
}

// The decorators copy the transformator they are built with; linking shares it, so a chain keeps its parts.
template <class Decorator>
boost::shared_ptr<Decorator> linked(const boost::shared_ptr<Decorator>& decorator,
                                    const cal::ICalibrationTransformatorPtr& inner) {
    // Replaces the copy the constructor made. The model given to the constructor is therefore a
    // mere placeholder in the chains below.
    decorator->SetDecoratedTransformator(inner);
    return decorator;
}

TEST(CalibrationUtilitiesTest, MassErrorsInPpm) {
    const auto utilities = cal::createCalibrationUtilities();
    // Raw 100 gives mass 101; against reference 100 that is 1/100 * 1e6 = 1e4 ppm.
    EXPECT_DOUBLE_EQ(1e4, utilities->GetMassErrorPpm(base(), 100, 100));
    // A reference of zero gives an error of zero instead of a division by zero.
    EXPECT_EQ(0.0, utilities->GetMassErrorPpm(base(), 5, 0));
    // The model's exception comes through even with a zero reference, so the mass must be computed
    // before the reference can end the call.
    EXPECT_THROW(utilities->GetMassErrorPpm(base(), -1, 0), std::runtime_error);
    // Four stale values go in and exactly three zeros must come out, so the output takes its size
    // from the references. The raws 4 and 5 have no reference and are left out; the first three
    // give masses 2, 3 and 4, which match.
    std::vector<double> errors = {42, 42, 42, 42};
    utilities->GetMassErrorsPpm(base(), {1, 2, 3, 4, 5}, {2, 3, 4}, errors);
    EXPECT_EQ((std::vector<double>{0, 0, 0}), errors);
}

TEST(CalibrationUtilitiesTest, StandardDeviationsCountZeroReferencesAsTheyShould) {
    const auto utilities = cal::createCalibrationUtilities();
    // masses 2, 3, 4; errors against references 3, 0, 5 are 1, -3 (or 0), 1.
    const std::vector<double> raws = {1, 2, 3, 4, 5}, refs = {3, 0, 5};
    // The squares 1, 9 and 1 add up to 11 and are divided by 3 - 1. The zero reference counts with
    // its full error of 3, and no mean is subtracted from the errors.
    EXPECT_DOUBLE_EQ(std::sqrt(11.0 / 2.0), utilities->GetMassErrorStdDev(base(), raws, refs));
    // The relative errors are 1/3 and 1/5, and the zero reference adds nothing to the sum. It
    // still counts as a value, so the divisor stays 2.
    EXPECT_DOUBLE_EQ(std::sqrt((1e12 / 9 + 1e12 / 25) / 2.0), utilities->GetMassErrorStdDevPpm(base(), raws, refs));
    // Here the zero reference contributes no error, so the squares add up to 2. With a last
    // argument of 0 the divisor is the full count of 3, and the root is then multiplied by the
    // bias factor for three values.
    EXPECT_DOUBLE_EQ(std::sqrt(2.0 / 3.0) * 1.1283791670955126,
                     utilities->GetMassErrorStdDevUnbiased(base(), raws, refs, 0));
    // A single pair gives 0 here although its mass 2 misses the reference 3, while the unbiased
    // form reports -1 for the same input.
    EXPECT_EQ(0.0, utilities->GetMassErrorStdDev(base(), {1}, {3}));
    EXPECT_EQ(-1.0, utilities->GetMassErrorStdDevUnbiased(base(), {1}, {3}, 0));
    // Two values with a last argument of 2 leave nothing to divide by, which is also reported as
    // -1.
    EXPECT_EQ(-1.0, utilities->GetMassErrorStdDevUnbiased(base(), {1, 2}, {3, 4}, 2));
    // The raw of -1 makes the model throw. The deviations turn that into a return value of -1,
    // which no real deviation can have, whereas GetMassErrorPpm lets the exception pass.
    EXPECT_EQ(-1.0, utilities->GetMassErrorStdDev(base(), {1, -1}, {3, 4}));
    EXPECT_EQ(-1.0, utilities->GetMassErrorStdDevPpmUnbiased(base(), {1, -1}, {3, 4}, 0));
}

TEST(CalibrationUtilitiesTest, BiasFactorIsAGammaRatioThatStaysFiniteForAnyCount) {
    // The expected values follow sqrt((n-1)/2) * Gamma((n-1)/2) / Gamma(n/2). For n = 2 that is
    // 0.7071 * 1.7725 / 1 = 1.2533.
    const struct {
        std::size_t n;
        double factor;
    } cases[] = {{2, 1.2533141373155003}, {3, 1.1283791670955126}, {10, 1.028109253266621}};
    for (const auto& c : cases) {
        double factor = 0;
        ASSERT_TRUE(cal::Utilities::biasCorrectionFactor(c.n, factor));
        EXPECT_NEAR(c.factor, factor, 1e-15) << c.n;
    }
    // Above all expected factors, so the first count can be checked like the rest. Each later
    // factor must lie strictly between 1 and the one before it.
    double previous = 2.0;
    // Gamma(n/2) still fits a double for 343 but overflows for 344, where it is Gamma(172), so
    // dividing two plain gamma values would break down there. At four billion the factor exceeds 1
    // by about 6e-11, which a double can still resolve.
    for (std::size_t n : {343u, 344u, 100000u, 4000000000u}) {
        double factor = 0;
        ASSERT_TRUE(cal::Utilities::biasCorrectionFactor(n, factor)) << n;
        EXPECT_GT(factor, 1.0) << n;
        EXPECT_LT(factor, previous) << n;
        previous = factor;
    }
    double unused = 0;
    // One value has no factor: (n-1)/2 would be 0, where the gamma function has a pole. The return
    // value reports this, so callers must check it before using the factor.
    EXPECT_FALSE(cal::Utilities::biasCorrectionFactor(1, unused));
}

TEST(CalibrationUtilitiesTest, FindGetAndRemoveActOnTheOutermostDecoratorOfItsKind) {
    const auto utilities = cal::createCalibrationUtilities();
    const auto inner = base();
    const auto hpc = linked(hpcOver(base(), {1, 2}), inner);
    const auto innerChecker = linked(boost::make_shared<RawBounds>(base(), 1, 2), hpc);
    // From the outside in, the chain is now outerChecker (10 to 20), innerChecker (1 to 2), hpc,
    // inner. The pointer checks below rely on linked() sharing these very objects.
    const auto outerChecker = linked(boost::make_shared<RawBounds>(base(), 10, 20), innerChecker);
    EXPECT_TRUE(utilities->HasHPC(outerChecker));
    // The search passes both checkers and returns the object in the chain itself, not a copy.
    EXPECT_EQ(hpc.get(), dynamic_cast<HPC*>(utilities->GetHPC(outerChecker).get()));
    double lo = 0, hi = 0;
    // Two checkers are present and the outer one answers, hence 10 and not 1.
    ASSERT_TRUE(utilities->GetRawBounds(outerChecker, lo, hi));
    EXPECT_EQ(10, lo);
    EXPECT_FALSE(utilities->HasIndexBoundsChecker(outerChecker));
    // A failed search must leave the outputs alone; lo still holds the 10 from the call before.
    EXPECT_FALSE(utilities->GetIndexBounds(outerChecker, lo, hi));
    EXPECT_EQ(10, lo);
    EXPECT_EQ(inner.get(), utilities->GetBaseTransformator(outerChecker).get());

    // Removing the outermost decorator just returns what it wraps. The decorator itself keeps its
    // link, so outerChecker still heads the whole chain for the steps that follow.
    EXPECT_EQ(innerChecker.get(), utilities->RemoveRawBoundsChecker(outerChecker).get());
    EXPECT_EQ(innerChecker.get(), outerChecker->GetDecoratedTransformator().get());
    // The HPC decorator sits in the middle here, so the head stays the same and innerChecker is
    // linked to inner in its place. This changes the caller's chain.
    EXPECT_EQ(outerChecker.get(), utilities->RemoveHPC(outerChecker).get());
    EXPECT_EQ(inner.get(), innerChecker->GetDecoratedTransformator().get());
    EXPECT_FALSE(utilities->HasHPC(outerChecker));
    // Asked of the HPC decorator itself, the removal again returns the wrapped model and leaves
    // the removed object's link in place.
    EXPECT_EQ(inner.get(), utilities->RemoveHPC(hpc).get());
    EXPECT_EQ(inner.get(), hpc->GetDecoratedTransformator().get());

    // The integer bounds become 0 and 99. Rounding to the nearest number would give 100 for the
    // upper bound, and rounding both down would give -1 for the lower.
    const auto index = boost::make_shared<IndexBounds>(inner, -0.5, 99.9);
    int first = 7, last = 7;
    ASSERT_TRUE(utilities->GetIndexBounds(index, first, last));
    EXPECT_EQ(0, first);
    EXPECT_EQ(99, last);
}

TEST(CalibrationUtilitiesTest, TextHeaderCarriesTheChainsIndexBoundsAndTheHPCBlock) {
    const auto index = boost::make_shared<IndexBounds>(hpcOver(base(), {0.25, 1}), 10.0, 500.4);
    std::string text;
    cal::Transformation::SerializeTransformatorTemplate(index, text);
    // The 1 before the bounds marks that index bounds are present, and 500.4 is written as 500.
    // Two coefficients give order 1. The text is cut right after the first "Constants", so the
    // values of the constants play no part in the comparison.
    EXPECT_EQ("V3.0CCalibrator 1 1 0 1 10 500  V1.0CHPCData  Order 1 vCoeff V1.0VectorDouble 2 0.25 1  c2 2.5 c0 0.5 "
              "minMass 100 maxMass 200 bUse 1 endCHPCData V3.0CTOFCalibrationConstants",
              text.substr(0, text.find("Constants") + 9));

    // Under the HPC decorator too.
    const auto hpcOutside = hpcOver(boost::make_shared<IndexBounds>(base(), 1, 2), {1, 2});
    // The string still holds the previous text; a match at position 0 requires that the call
    // replaces it and does not append.
    cal::Transformation::SerializeTransformatorTemplate(hpcOutside, text);
    EXPECT_EQ(0u, text.find("V3.0CCalibrator 1 1 0 1 1 2  V1.0CHPCData  Order 1"));

    // Raw bounds do not count as index bounds: the flag is 0 and the limits of a 32-bit integer
    // stand in for the range. Without an HPC decorator the block is still written, with order 0.
    const auto raw = boost::make_shared<RawBounds>(base(), 1, 2);
    cal::Transformation::SerializeTransformatorTemplate(raw, text);
    EXPECT_EQ(0u, text.find("V3.0CCalibrator 1 1 0 0 -2147483648 2147483647  V1.0CHPCData  Order 0"));
}

TEST(CalibrationUtilitiesTest, BlobOfAnHPCChainHasItsFlagAndExtensionParameterLooksThroughCheckers) {
    cal::Transformation::CalibrationTransformatorFactorySerialization serializer(
        boost::make_shared<mivo::test::RecordingFactory>());
    std::vector<unsigned char> blob;
    serializer.SerializeToBlob(boost::make_shared<RawBounds>(base(), 1, 2), blob);
    // The raw bounds checker adds no HPC data: 68 equals 4 + 40 + 24, the sum below without its
    // HPC share of 40 + 8.
    EXPECT_EQ(68u, blob.size());
    EXPECT_EQ(0, blob[2]);
    // Reuses the vector; the exact size checked below shows that the earlier 68 bytes are
    // replaced.
    serializer.SerializeToBlob(hpcOver(base(), {1}), blob);
    EXPECT_EQ(1, blob[2]);
    EXPECT_EQ(4u + 40u + 40u + 8u + 24u, blob.size());
}

TEST(AddTemperatureCompensationInfoTest, HPCDecoratorsAreLookedThroughForTOF1AndRefusedForTOF2) {
    cal::TemperatureCompensationInfo info;
    info.temperatures = {25};
    info.mode = cal::ICalibrationConstantsFunctionalTemperatureCompensation::TEMPERATURES_MEASURED;
    const auto tof1 = boost::make_shared<BlockWritingTransformator>(cal::createConstantsFunctionalTOF1(1, 2e11, 0.5),
                                                                    cal::createConstantsPhysicalTOF());
    const auto hpc = hpcOver(tof1, {1, 2});
    // Switched off on purpose, so that the check below can tell whether the flag is carried over
    // to the result.
    hpc->SetHPCActive(false);
    const auto result = cal::addTemperatureCompensationInfo(hpc, info);
    const auto resultHPC = boost::dynamic_pointer_cast<cal::ICalibrationTransformatorHPC>(result);
    ASSERT_TRUE(resultHPC);
    EXPECT_FALSE(resultHPC->IsHPCActive());
    // The compensation has to reach the constants of the model beneath the HPC decorator, while
    // the result keeps the decorator on the outside.
    EXPECT_TRUE(boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTemperatureCompensation>(
        resultHPC->GetDecoratedTransformator()->GetFunctionalConstants()));
    EXPECT_FALSE(boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTemperatureCompensation>(
        tof1->GetFunctionalConstants()));

    const auto hpcTOF2 = hpcOver(boost::make_shared<BlockWritingTransformator>(cal::createConstantsFunctionalTOF2(),
                                                                             cal::createConstantsPhysicalTOF()),
                                 {1, 2});
    try {
        // For TOF2 under HPC the call must throw; returning normally is recorded as a failure by
        // the next line.
        cal::addTemperatureCompensationInfo(hpcTOF2, info);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        // Building a std::string makes this a comparison of the text and not of two character
        // pointers.
        EXPECT_EQ(std::string("TOF2+HPC not supported."), e.what());
    }
}

} // namespace
