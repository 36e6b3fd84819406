// The post-source-decay correction: the fast polynomial (coefficient derivation,
// equality, text, dump) and its decorator (range set-up, the map and its
// inverse, own answers, the PSD block, the text data part and the dump).
#include "AffineTransformator.h"
#include "LegacyBlockReads.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/transformation/MeasurementModeInfo.h"
#include "calibration-core/transformation/psd/CalibrationPolynomialPSDFAST.h"
#include "calibration-core/transformation/psd/CalibrationTransformatorPSD.h"

#include <boost/make_shared.hpp>
#include <boost/smart_ptr/bad_weak_ptr.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace cal = mivo::calibration;
namespace tr = mivo::calibration::Transformation;
using mivo::test::AffineTransformator;
using mivo::test::readF64;
using mivo::test::readLittleEndian;

namespace {

// Checks a mass correction that is a polynomial in the square root of the apparent mass, and the
// decorator that lays it over another transformator. SPC, OCP and the voltages give the
// coefficients; the decorator sends a raw value through the inner model to an apparent mass and
// then through the polynomial to the mass. The way back searches for the apparent mass
// numerically, which needs a range where the polynomial rises, so much of the testing is about the
// ends of that range. The helpers build both objects, and most decorator tests use an inner model
// that leaves values unchanged.
boost::shared_ptr<tr::CalibrationPolynomialPSDFAST> fast(const std::vector<double>& spc, const std::vector<double>& ocp,
                                                         double uRefFull, double uSegment, double parentMass,
                                                         double calibrationMass, double minArg, double maxArg) {
    return boost::make_shared<tr::CalibrationPolynomialPSDFAST>(spc, ocp, uRefFull, uSegment, parentMass,
                                                                calibrationMass, minArg, maxArg);
}

// U = 10 + 0.001 * (1 + 2 * sqrt(10000)) = 10.201; coefficients [122.412, 81.608].
boost::shared_ptr<tr::CalibrationPolynomialPSDFAST> example(double uRefFull = 1.0) {
    // The coefficients are SPC times U: 12 * 10.201 = 122.412 and 8 * 10.201 = 81.608. Parent and
    // calibration mass are equal, so their ratio is 1 and does not weigh the terms.
    return fast({12, 8}, {1, 2}, uRefFull, 10.0, 1000.0, 1000.0, 100.0, 2000.0);
}

boost::shared_ptr<tr::CalibrationTransformatorPSD> psdOver(const cal::ICalibrationTransformatorPtr& inner,
                                                           const cal::ICalibrationPolynomialPSDPtr& polynomial) {
    // The polynomial may be null; the decorator then passes values through unchanged.
    return boost::make_shared<tr::CalibrationTransformatorPSD>(inner, polynomial);
}

TEST(CalibrationPolynomialPSDFASTTest, DerivesTheCoefficientsFromSpcOcpAndVoltages) {
    const auto p = example();
    const std::vector<double> c = p->GetCoefficients();
    ASSERT_EQ(2u, c.size());
    EXPECT_DOUBLE_EQ(122.412, c[0]);
    EXPECT_DOUBLE_EQ(81.608, c[1]);
    // (parent / calibration mass)^(1 - i/2) weighs each term.
    const std::vector<double> weighted = fast({12, 8}, {1, 2}, 1.0, 10.0, 2000.0, 1000.0, 0, 1)->GetCoefficients();
    // With a mass ratio of 2 the constant term doubles to 244.824, while the square root term
    // grows only by sqrt(2).
    EXPECT_DOUBLE_EQ(2 * 122.412, weighted[0]);
    EXPECT_DOUBLE_EQ(std::sqrt(2.0) * 81.608, weighted[1]);
    // 0^0 = 1: a segment voltage of 0 leaves U = 0.001 * OCP_0.
    EXPECT_DOUBLE_EQ(0.001 * 7.0 * 3.0, fast({3}, {7}, 1.0, 0.0, 5.0, 5.0, 0, 1)->GetCoefficients()[0]);
    // Two empty lists are a legal pair and give no coefficients, since only differing lengths are
    // refused.
    EXPECT_TRUE(fast({}, {}, 1.0, 10.0, 5.0, 5.0, 0, 1)->GetCoefficients().empty());
    EXPECT_EQ(2, p->GetPSDMode());
}

TEST(CalibrationPolynomialPSDFASTTest, SpcAndOcpOfDifferentLengthsAreRefused) {
    try {
        // The coefficients are derived during construction, so the mismatch already throws here
        // and no half-built polynomial can be used.
        fast({1, 2, 3}, {1, 2}, 1.0, 10.0, 5.0, 5.0, 0, 1);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("CalibrationPolynomialPSDFAST::ComputePolynomialCoefficients: Number of SPC and OCP coefficients "
                     "differ",
                     e.what());
    }
}

TEST(CalibrationPolynomialPSDFASTTest, EqualityComparesTheCacheOfThisSideWithFreshCoefficients) {
    const auto a = example();
    const auto b = example();
    EXPECT_TRUE(a->IsEqual(b));
    // Halving the calibration mass would double the constant term, but the cache of a still holds
    // 122.412 and 81.608. Seen from a the two are equal; seen from b, which asks a for fresh
    // coefficients, they are not. Swapping the operands can therefore change the answer.
    a->SetCalibrationMass(500.0);
    EXPECT_TRUE(a->IsEqual(b));
    EXPECT_FALSE(b->IsEqual(a));
    a->SetCalibrationMass(1000.0);
    // Unlike the calibration mass, a changed segment voltage is noticed in a comparison started
    // from this side.
    a->SetUSegment(10.5);
    EXPECT_FALSE(a->IsEqual(b));
    // A null polynomial counts as unequal and is not an error.
    EXPECT_FALSE(example()->IsEqual(cal::ICalibrationPolynomialPtr()));
}

TEST(CalibrationPolynomialPSDFASTTest, TextAndDump) {
    std::string text;
    example()->Serialize(text);
    EXPECT_EQ("1 10 1000 1000 100 2000 V1.0VectorDouble 2 122.412 81.608 V1.0VectorDouble 0 V1.0VectorDouble 2 12 8 "
              "V1.0VectorDouble 2 1 2 ",
              text);
    std::string empty;
    // Six different scalars fix their order as that of the constructor; in the example above,
    // parent and calibration mass are both 1000 and could be swapped unseen.
    fast({}, {}, 0.5, 2.0, 3.0, 4.0, 5.0, 6.0)->Serialize(empty);
    EXPECT_EQ("0.5 2 3 4 5 6 V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble 0 ", empty);
    EXPECT_EQ("CalibrationPolynomialPSDFAST[ \n"
              "\t\tPolynomial coefficients[122.412,81.608,]\n"
              "\t\tSPC coefficients[12,8,] \n"
              "\t\tOCP coefficients[1,2,] \n"
              "\t\tCalibration mass = 1000, parent mass = 1000\n"
              "\t\tURefFull = 1, USegment = 10\n"
              "\t\tminArg = 100, maxArg = 2000\n"
              "\t]\n",
              example()->ToString());
}

TEST(CalibrationTransformatorPSDTest, MapIsContinuousAtBothEndsAndLinearOutside) {
    const auto psd = psdOver(AffineTransformator::make(), example());
    // The usable range reaches 0.001 beyond the configured 100 and 2000 on either side, so these
    // are the points where the curve passes into straight lines.
    const double lo = 100.0 - 0.001;
    const double hi = 2000.0 + 0.001;
    const auto slope = [](double a) { return 0.5 * 81.608 / std::sqrt(a); };
    for (const double end : {lo, hi}) {
        // The slope is about 4 at the lower end, so a step of 1e-9 moves the mass by some 4e-9.
        // Anything near the tolerance of 1e-6 would be a jump between the curve and the line.
        EXPECT_NEAR(psd->ApparentMassToMass(end), psd->ApparentMassToMass(end - 1e-9), 1e-6);
        EXPECT_NEAR(psd->ApparentMassToMass(end), psd->ApparentMassToMass(end + 1e-9), 1e-6);
    }
    // The line continues with the slope taken 1e-6 inside the range. That offset matters: exactly
    // at the lower end the slope is about 2e-8 larger, more than the tolerance of 1e-9 allows.
    EXPECT_NEAR(slope(lo + 1e-6), (psd->ApparentMassToMass(lo) - psd->ApparentMassToMass(lo - 10)) / 10, 1e-9);
    EXPECT_NEAR(slope(hi - 1e-6), (psd->ApparentMassToMass(hi + 10) - psd->ApparentMassToMass(hi)) / 10, 1e-9);
    // Inside the range the polynomial applies directly: 122.412 + 81.608 * 30 = 2570.652.
    EXPECT_DOUBLE_EQ(122.412 + 81.608 * std::sqrt(900.0), psd->ApparentMassToMass(900.0));
}

TEST(CalibrationTransformatorPSDTest, InverseRoundTripsInsideAndGivesTheNearerEndWithoutSignChange) {
    const auto psd = psdOver(AffineTransformator::make(), example());
    for (const double a : {150.0, 400.0, 999.0, 1500.0, 1999.0}) {
        const double m = psd->ApparentMassToMass(a);
        EXPECT_NEAR(a, psd->MassToApparentMass(m), 1e-10 * a) << a;
        // The inner model returns the apparent mass unchanged as raw value, so the full way back
        // must give the same number as the polynomial's inverse.
        EXPECT_NEAR(a, psd->MassToRaw(m), 1e-10 * a) << a;
    }
    // The inverse does not follow the straight lines outside the range. The range maps to masses
    // from about 938 to 3772, so 10 and 1e6 have no root in it and give the exact end on their
    // side.
    EXPECT_EQ(100.0 - 0.001, psd->MassToApparentMass(10.0));
    EXPECT_EQ(2000.0 + 0.001, psd->MassToApparentMass(1e6));
    std::vector<double> twice;
    const double m = psd->ApparentMassToMass(700.0);
    psd->MassesToApparentMasses({m, m}, twice);
    ASSERT_EQ(2u, twice.size());
    // Equal masses in one batch need to agree only within the search tolerance, not bit for bit.
    EXPECT_NEAR(twice[0], twice[1], 1e-10 * twice[0]);
    // The output starts with an old value to show that an empty input clears it.
    std::vector<double> none = {1.0};
    psd->MassesToApparentMasses(std::vector<double>(), none);
    EXPECT_TRUE(none.empty());
}

TEST(CalibrationTransformatorPSDTest, ParallelBatchEqualsTheSingleValues) {
    const auto psd = psdOver(AffineTransformator::make(), example());
    std::vector<double> apparent;
    // The values run from 50 to 2545 and so cover all three branches: 10 lie below the range, 381
    // inside and 109 above.
    for (int i = 0; i < 500; ++i)
        apparent.push_back(50.0 + 5.0 * i);
    std::vector<double> masses;
    psd->ApparentMassesToMasses(apparent, masses);
    ASSERT_EQ(apparent.size(), masses.size());
    // Exact equality is required here, so the batch must compute each value just as the single
    // call does, whatever the order of the work.
    for (std::size_t i = 0; i < apparent.size(); ++i)
        EXPECT_EQ(psd->ApparentMassToMass(apparent[i]), masses[i]);
}

TEST(CalibrationTransformatorPSDTest, WithoutReferenceVoltageTheRangeStaysAndEndsAreFlat) {
    // A reference voltage of 0 leaves the coefficients as they were but makes both outer lines
    // horizontal: masses outside the range stay at the value of the nearer end.
    const auto psd = psdOver(AffineTransformator::make(), example(0.0));
    const double lo = 100.0 - 0.001;
    const double hi = 2000.0 + 0.001;
    EXPECT_EQ(psd->ApparentMassToMass(lo), psd->ApparentMassToMass(lo - 50.0));
    EXPECT_EQ(psd->ApparentMassToMass(hi), psd->ApparentMassToMass(hi + 50.0));
}

TEST(CalibrationTransformatorPSDTest, SearchesAnIncreasingRangeAroundTheParentMass) {
    // f(a) = a - 20 sqrt(a) falls below a = 100: the range becomes [600, 1200]
    // after four steps of 0.05 parent mass each way.
    const auto psd = psdOver(AffineTransformator::make(), fast({0, -20, 1}, {0, 0, 0}, 1.0, 1.0, 1000.0, 1000.0,
                                                               10.0, 2000.0));
    // U is 1 here, so the coefficients are the SPC values themselves. The slope 1 - 10 / sqrt(a)
    // is negative from 10 up to 100, so the configured range 10 to 2000 cannot be inverted as a
    // whole and is replaced.
    EXPECT_NE(std::string::npos, psd->ToString().find("\t minAppMass = 600, maxAppMass = 1200\n")) << psd->ToString();
}

TEST(CalibrationTransformatorPSDTest, AnswersStrategyModesAndMeasurementModesItself) {
    const auto model = AffineTransformator::make();
    model->SetCalibMode(4);
    const auto psd = psdOver(model, example());
    EXPECT_EQ(6, psd->GetCalibrationStrategy());
    EXPECT_EQ(-1, psd->GetCalibMode());
    EXPECT_EQ(4, psd->GetDecoratedCalibMode());
    // The decorator keeps a calib mode of its own, -1 until set. Writing 9 must not reach the
    // inner model, whose mode 4 stays readable through GetDecoratedCalibMode.
    psd->SetCalibMode(9);
    EXPECT_EQ(9, psd->GetCalibMode());
    EXPECT_EQ(4, model->GetCalibMode());
    EXPECT_EQ(2, psd->GetPSDMode());
    // The getter answers with a null pointer, so callers must check it before use; the setter
    // refuses even a valid info.
    EXPECT_FALSE(psd->GetMeasurementModeInfo());
    try {
        psd->SetMeasurementModeInfo(boost::make_shared<tr::MeasurementModeInfo>());
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("CalibrationTransformatorPSD::SetMeasurementModeInfo: PSD transformator does not have measurement "
                     "modes.",
                     e.what());
    }
}

TEST(CalibrationTransformatorPSDTest, WithoutPolynomialItIsTransparentAndCannotBeWrittenAsABlob) {
    const auto model = AffineTransformator::make(3.0, 2.0);
    const auto psd = psdOver(model, cal::ICalibrationPolynomialPSDPtr());
    // Without a polynomial the mode is 3, and the block accepts only mode 2. The conversions work
    // all the same, so the refusal comes only on writing, and it leaves the blob empty.
    EXPECT_EQ(3, psd->GetPSDMode());
    for (const double v : {50.0, 500.0}) {
        EXPECT_EQ(model->RawToMass(v), psd->RawToMass(v));
        EXPECT_EQ(model->MassToRaw(v), psd->MassToRaw(v));
    }
    std::vector<unsigned char> blob;
    try {
        psd->SerializeToBlob(blob);
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("CCOConversionUtil::MapCCO2ZOR: Invalid PSD Mode: psd fast - MODE_SPCOCP (2) is valid", e.what());
    }
    EXPECT_TRUE(blob.empty());
}

TEST(CalibrationTransformatorPSDTest, BlockHoldsTheInnerTofPartThePolynomialAndBothLists) {
    const auto model = AffineTransformator::make();
    model->useConstants(cal::createConstantsFunctionalTOF1(0.5, 2000.0, 0.003), cal::createConstantsPhysicalTOF(1.5, 0.25),
                        "V3.0CTOFCalibrationConstants", 1);
    // Parent and calibration mass differ, as do both lists, so swapped fields would show. The
    // range ends have fractions to show how they become integers.
    const auto psd = psdOver(model, fast({12, 8, 4}, {1, 2, 3}, 1.0, 10.0, 1000.0, 900.0, 99.9, 2000.7));
    std::vector<unsigned char> blob;
    psd->SerializeToBlob(blob);
    // A fixed part of 104 bytes is followed by three SPC and three OCP values of 8 bytes each, 152
    // bytes in total.
    ASSERT_EQ(104u + 24u + 24u, blob.size());
    EXPECT_EQ(6, psd->GetBlobTypeId());
    EXPECT_EQ(1.5, readF64(blob, 0));
    EXPECT_EQ(0.25, readF64(blob, 8));
    EXPECT_EQ(0.5, readF64(blob, 16));
    EXPECT_EQ(2000.0, readF64(blob, 24));
    EXPECT_EQ(0.003, readF64(blob, 32));
    EXPECT_EQ(1.0, readF64(blob, 40));
    EXPECT_EQ(10.0, readF64(blob, 48));
    EXPECT_EQ(1000.0, readF64(blob, 56));
    EXPECT_EQ(900.0, readF64(blob, 64));
    // The range ends are cut to whole numbers, not rounded: 99.9 becomes 99 and 2000.7 becomes
    // 2000.
    EXPECT_EQ(99u, readLittleEndian(blob, 72, 4));
    EXPECT_EQ(2000u, readLittleEndian(blob, 76, 4));
    EXPECT_EQ(2u, readLittleEndian(blob, 80, 4));
    EXPECT_EQ(0u, readLittleEndian(blob, 84, 4));
    // These two are byte offsets from the start of the block: SPC begins right after the fixed
    // part at 104, and OCP follows at 104 + 3 * 8 = 128.
    EXPECT_EQ(104u, readLittleEndian(blob, 88, 4));
    EXPECT_EQ(128u, readLittleEndian(blob, 92, 4));
    EXPECT_EQ(0u, readLittleEndian(blob, 96, 2));
    EXPECT_EQ(3u, readLittleEndian(blob, 98, 2));
    EXPECT_EQ(3u, readLittleEndian(blob, 100, 2));
    EXPECT_EQ(0u, readLittleEndian(blob, 102, 2));
    // The lists hold SPC and OCP as given; the coefficients derived from them are not what is
    // stored here.
    EXPECT_EQ(12.0, readF64(blob, 104));
    EXPECT_EQ(4.0, readF64(blob, 120));
    EXPECT_EQ(1.0, readF64(blob, 128));
    EXPECT_EQ(3.0, readF64(blob, 144));

    // Writing the block needs a shared pointer to the object itself, which one on the stack does
    // not have. Only instances owned by a shared_ptr, as psdOver makes them, can be written.
    tr::CalibrationTransformatorPSD unowned(model, example());
    EXPECT_THROW(unowned.SerializeToBlob(blob), boost::bad_weak_ptr);
}

TEST(CalibrationTransformatorPSDTest, TextDataPartIsWrittenTwice) {
    const auto psd = psdOver(AffineTransformator::make(), example());
    psd->SetCalibMode(3);
    const std::string once = "V3.0CPSDCalibrationConstants V3.0CLinearCalibrationConstants 0 1 2 1 10 1000 1000 100 "
                             "2000 V1.0VectorDouble 2 122.412 81.608 V1.0VectorDouble 0 V1.0VectorDouble 2 12 8 "
                             "V1.0VectorDouble 2 1 2 3 ";
    // The text already present must survive, because the data part is appended. The calib mode 3
    // set above closes each of the two copies.
    std::string data = "head ";
    psd->SerializeDataToString(data);
    EXPECT_EQ("head " + once + once, data);
    std::string text;
    psd->SerializeToString(text);
    EXPECT_EQ("V3.0CCalibrator 6 1 0 0 -2147483648 2147483647  V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 "
              "c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData " +
                  once + once,
              text);
}

TEST(CalibrationTransformatorPSDTest, DumpListsTheRangeFields) {
    const auto model = AffineTransformator::make();
    const auto polynomial = example();
    const auto psd = psdOver(model, polynomial);
    // Numbers appear with six significant digits, so the lower end shows as 99.999 while the upper
    // end 2000.001 shows as 2000. The two slopes are 40.804 / sqrt(a) at the ends, 4.08042 and
    // 0.912405.
    EXPECT_EQ("CalibrationTransformatorPSD[ V3.0CPSDCalibrationConstants\n\t" + model->ToString() + "\n\t" +
                  polynomial->ToString() +
                  "\n"
                  "\tPolynomial coefficients[122.412,81.608,\t] \n"
                  "\t calibMode = -1\n"
                  "\t minIndex = 100, maxIndex = 2000\n"
                  "\t minAppMass = 99.999, maxAppMass = 2000\n"
                  "\t minAppMassValue = 99.999, maxAppMassValue = 2000\n"
                  "\t dLowDeriv = 4.08042, dHighDeriv = 0.912405\n"
                  "] \n",
              psd->ToString());
}

} // namespace
