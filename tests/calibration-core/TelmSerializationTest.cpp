// The TOF/TOF models through the serializer and the factory: blob and text
// round trips of both models, the readers' refusals of damaged or older forms,
// and the factory's creators from plain numbers.
#include "LegacyBlockReads.h"
#include "tests/support/ErrorText.h"

#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"
#include "calibration-core/serialization/CalibrationTransformatorFactorySerialization.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM1.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM2.h"
#include "calibration-core/transformation/telm/ICalibrationTransformatorTELM.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace cal = mivo::calibration;
namespace tr = mivo::calibration::Transformation;
using mivo::test::errorTextOf;

namespace {

// Shared by the helpers and tests of this file; it is const, so no test can leave state behind in
// it for the next.
const tr::CalibrationTransformatorFactory kFactory;

// Index i at 2.5 + 0.5 i; TELM1 mass 1 + 2 sqrt(t) on the calibration time [1, 100].
cal::ICalibrationTransformatorPtr telm1(std::vector<double> coefficients = {1, 2, 0.5}) {
    // The single 0.125 is used for both the TELM time and the correction time, so a raw time of
    // 16.125 enters the polynomial as 16.
    return kFactory.createTransformatorTelm(2.5, 0.5, 0, 1e6, 0, 1000, 0.125, coefficients, 1000, 1, 100, 10, 150);
}

mivo::wyrlegacy::CCalibPolynomial record(const std::vector<double>& c, double mass, double lo, double hi) {
    // The mass and the argument range go into the fixed head by field key, while the coefficients
    // sit in a vector beside it.
    mivo::wyrlegacy::CCalibPolynomial r;
    typedef mivo::wyrlegacy::CCalibPolynomial::Head H;
    r.head.setF64(H::PARENT_MASS, mass);
    r.head.setF64(H::MIN_ARG, lo);
    r.head.setF64(H::MAX_ARG, hi);
    r.coefficients = c;
    return r;
}

// T(w) = 10 + 2 w from two parents (mode 0 blends them), global identity, VC0 unused.
cal::ICalibrationTransformatorPtr telm2(int minIndex = 0, int maxIndex = 0) {
    // The two parents have equally many coefficients, which mode 0 needs for blending. The empty
    // vector leaves the VC0 offset out.
    return kFactory.createTransformatorTelm2(1.0, 0.5, 0, 1e6, 0,
                                             {record({10, 2}, 1000, 0, 100), record({14, 2.1}, 2000, 0, 140)},
                                             record({0, 1}, 1000, 0, 5000), {}, 0, 1200, 0.75, minIndex, maxIndex);
}

cal::ICalibrationPolynomialTELMPtr polynomialOf(const cal::ICalibrationTransformatorPtr& t) {
    // Only for models with a TELM interface: the result of the cast is used directly, without a
    // check for null.
    return boost::dynamic_pointer_cast<cal::ICalibrationTransformatorTELM>(t)->GetPolynomial();
}

TEST(TelmFactoryTest, Telm1TakesTheTimeTwiceAndTheCalibrationRangeAsArgumentRange) {
    const cal::ICalibrationTransformatorPtr t = telm1({1, 2});
    EXPECT_EQ(7, t->GetCalibrationStrategy());
    const auto p = boost::dynamic_pointer_cast<cal::ICalibrationPolynomialTELM1>(polynomialOf(t));
    ASSERT_TRUE(p);
    EXPECT_EQ(0.125, p->GetTelmTime());
    EXPECT_EQ(0.125, p->GetCorrectionTime());
    EXPECT_EQ(1, p->GetMinArg());
    EXPECT_EQ(100, p->GetMaxCalibTime());
    EXPECT_FALSE(p->GetIgnoreIndexBounds());
    // 16.125 less the correction time 0.125 is 16, so the mass is 1 + 2 * sqrt(16) = 9.
    EXPECT_DOUBLE_EQ(9, t->RawToMass(16.125));
    EXPECT_DOUBLE_EQ(2.5 + 0.5 * 40, t->IndexToRaw(40));

    // The last argument switches the correction off. The result is still wrapped in the decorator,
    // so a caller has to unwrap it to reach the TELM model and its strategy 7.
    const cal::ICalibrationTransformatorPtr hpc = kFactory.createTransformatorTelmHpc(
        2.5, 0.5, 0, 1e6, 0, 1000, 0.125, {1, 2}, 1000, 1, 100, 10, 150, {0, 1}, 0.5, 0.25, 10, 900, false);
    const auto decorator = boost::dynamic_pointer_cast<cal::ICalibrationTransformatorHPC>(hpc);
    ASSERT_TRUE(decorator);
    EXPECT_FALSE(decorator->IsHPCActive());
    EXPECT_EQ(7, decorator->GetDecoratedTransformator()->GetCalibrationStrategy());
}

TEST(TelmFactoryTest, Telm2IgnoresIndexBoundsOnlyWhenBothIndicesAreZero) {
    const cal::ICalibrationTransformatorPtr t = telm2();
    EXPECT_EQ(10, t->GetCalibrationStrategy());
    const auto p = boost::dynamic_pointer_cast<cal::ICalibrationPolynomialTELM2>(polynomialOf(t));
    ASSERT_TRUE(p);
    // The helper passes 0 and 0 by default, and that pair means no bounds. A range that merely
    // starts at 0, such as 0 to 5 below, is a real one and must be respected.
    EXPECT_TRUE(p->GetIgnoreIndexBounds());
    EXPECT_EQ(0.75, p->GetCorrectionTime());
    ASSERT_EQ(2u, p->GetParentPolynomials().size());
    EXPECT_EQ(2000, p->GetParentPolynomials()[1]->GetParentMass());
    EXPECT_EQ(140, p->GetParentPolynomials()[1]->GetMaxArg());
    EXPECT_FALSE(boost::dynamic_pointer_cast<cal::ICalibrationPolynomialTELM2>(polynomialOf(telm2(0, 5)))
                     ->GetIgnoreIndexBounds());
}

void expectSameConversions(const cal::ICalibrationTransformatorPtr& a, const cal::ICalibrationTransformatorPtr& b) {
    // Three times spread over the range both models cover. The tolerance is relative, since the
    // masses differ widely between them.
    for (const double raw : {20.0, 45.5, 80.0})
        EXPECT_NEAR(a->RawToMass(raw), b->RawToMass(raw), 1e-9 * a->RawToMass(raw));
    EXPECT_EQ(a->IndexToRaw(33), b->IndexToRaw(33));
}

TEST(TelmSerializationTest, BothModelsRoundTripThroughTheBlob) {
    const tr::CalibrationTransformatorFactorySerialization serializer;
    for (const cal::ICalibrationTransformatorPtr& t : {telm1(), telm2()}) {
        t->SetCalibMode(0);
        std::vector<unsigned char> blob;
        serializer.SerializeToBlob(t, blob);
        const cal::ICalibrationTransformatorPtr back = serializer.DeserializeFromBlob(blob);
        ASSERT_TRUE(back);
        EXPECT_EQ(t->GetCalibrationStrategy(), back->GetCalibrationStrategy());
        // Equality covers the stored values, while the conversions checked next depend on
        // polynomials derived after reading; a reader that forgot to prepare them would fail only
        // there.
        EXPECT_TRUE(back->IsEqual(t));
        expectSameConversions(t, back);
    }
    // TELM1 with 3 coefficients: 4 + 128 + 24 bytes, offset 104 and count 3.
    std::vector<unsigned char> blob;
    serializer.SerializeToBlob(telm1(), blob);
    ASSERT_EQ(4u + 128 + 24, blob.size());
    // The 4 bytes in front of the record begin with the type id in two bytes, 7 for TELM1, the
    // same number as its strategy.
    EXPECT_EQ(7u, mivo::test::readLittleEndian(blob, 0, 2));
    // Positions count from the record, behind those 4 bytes. The offset takes 4 bytes at 98 and
    // the count 2 bytes at 102, so the fixed part ends at 104, which is where the offset points.
    EXPECT_EQ(104u, mivo::test::readLittleEndian(blob, 4 + 98, 4));
    EXPECT_EQ(3u, mivo::test::readLittleEndian(blob, 4 + 102, 2));
}

TEST(TelmSerializationTest, BlobReadersTakeZeroedTimeFieldsAndRefuseCountsTheBlobCannotBack) {
    const tr::CalibrationTransformatorFactorySerialization serializer;
    std::vector<unsigned char> blob;
    serializer.SerializeToBlob(telm1(), blob);
    // The 0, 1, 0 written in the TOF record's coefficient fields give a finite
    // TOF base; zeros there still read, into one with an infinite c1.
    const auto c1Of = [](const cal::ICalibrationTransformatorPtr& t) {
        return boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalComputationLinear>(
                   t->GetFunctionalConstants())
            ->GetC1();
    };
    // A stored 1 gives 1e12 / 1, a finite value.
    EXPECT_EQ(1e12, c1Of(serializer.DeserializeFromBlob(blob)));
    std::vector<unsigned char> zeroed(blob);
    // Clears 24 bytes, which are the three coefficient fields of 8 bytes each.
    std::fill(zeroed.begin() + 4 + 16, zeroed.begin() + 4 + 40, 0);
    const auto fromZeros = serializer.DeserializeFromBlob(zeroed);
    ASSERT_TRUE(fromZeros);
    // Division by the stored 0 gives infinity, and reading must neither throw nor reject it: the
    // TELM conversion does not rest on this base.
    EXPECT_FALSE(std::isfinite(c1Of(fromZeros)));
    const std::string shortRead =
        "ReadAndThrow: fileAccess.Read(pBuffer, Bytes) is false: CWYRBaseException::READ_NUMBER_OF_BYTES";
    // An array offset of 0 with a count: the coefficients right behind the fixed
    // part; a count they cannot back is refused, and a count of 0 reads none.
    std::vector<unsigned char> noOffset(blob);
    // Clears just the 4-byte offset and leaves the count of 3 behind it in place.
    std::fill(noOffset.begin() + 4 + 98, noOffset.begin() + 4 + 102, 0);
    const auto behind = serializer.DeserializeFromBlob(noOffset);
    ASSERT_TRUE(behind);
    // The array already lay directly behind the fixed part, so the fallback position finds the
    // same three values.
    EXPECT_EQ((std::vector<double>{1, 2, 0.5}),
              boost::dynamic_pointer_cast<cal::ICalibrationPolynomialTELM1>(polynomialOf(behind))->GetTelmCoefficients());
    // 16 bytes hold two coefficients, while the count still asks for three.
    const std::vector<unsigned char> cutNoOffset(noOffset.begin(), noOffset.begin() + 4 + 104 + 16);
    EXPECT_EQ(shortRead, errorTextOf<std::runtime_error>([&] { serializer.DeserializeFromBlob(cutNoOffset); }));
    std::vector<unsigned char> noArray(noOffset.begin(), noOffset.begin() + 4 + 104);
    // Clearing the low byte is enough, because the count is little-endian and 3 fits in one byte.
    // With a count of 0 the blob may end right at the fixed part.
    noArray[4 + 102] = 0;
    const auto none = serializer.DeserializeFromBlob(noArray);
    ASSERT_TRUE(none);
    EXPECT_TRUE(boost::dynamic_pointer_cast<cal::ICalibrationPolynomialTELM1>(polynomialOf(none))
                    ->GetTelmCoefficients()
                    .empty());

    std::vector<unsigned char> two;
    serializer.SerializeToBlob(telm2(), two);
    std::vector<unsigned char> huge(two);
    // Both bytes set make 65535, far more than the blob can hold, so the read has to end in the
    // short-read error.
    huge[4 + 84] = 0xFF;
    huge[4 + 85] = 0xFF;
    EXPECT_EQ(shortRead, errorTextOf<std::runtime_error>([&] { serializer.DeserializeFromBlob(huge); }));
    // The cut falls after the blob's first part but within the data that follows, so the counts
    // are intact and the bytes behind them run out.
    std::vector<unsigned char> cut(two.begin(), two.begin() + 4 + 100 + 20);
    EXPECT_EQ(shortRead, errorTextOf<std::runtime_error>([&] { serializer.DeserializeFromBlob(cut); }));
}

TEST(TelmSerializationTest, BothModelsRoundTripThroughTheText) {
    const tr::CalibrationTransformatorFactorySerialization serializer;
    // Index bounds other than 0 are used here, so that they appear in the text and can be checked
    // on the way back.
    const cal::ICalibrationTransformatorPtr t2 = telm2(3, 4000);
    t2->SetCalibMode(0);
    for (const cal::ICalibrationTransformatorPtr& t : {telm1(), t2}) {
        std::string text;
        serializer.SerializeToString(t, text);
        const cal::ICalibrationTransformatorPtr back = serializer.DeserializeFromString(text);
        ASSERT_TRUE(back) << text;
        EXPECT_TRUE(back->IsEqual(t)) << text;
        expectSameConversions(t, back);
    }
    // Written and read once more to look at the bounds directly, rather than relying on the
    // equality check to include them.
    std::string text;
    serializer.SerializeToString(t2, text);
    const auto p = boost::dynamic_pointer_cast<cal::ICalibrationPolynomialTELM2>(
        polynomialOf(serializer.DeserializeFromString(text)));
    EXPECT_EQ(3, p->GetMinIndex());
    EXPECT_EQ(4000, p->GetMaxIndex());
}

std::string telm2Text(const std::string& count, const std::string& tail) {
    // The count is the number of parents claimed, while the text always carries exactly one parent
    // record. The two empty polynomials near the end are the derived ones, which are worked out
    // anew after reading. The tail begins with the index range and ends with the calib mode.
    return "V3.0CCalibrator 10 1 0 0 -2147483648 2147483647  V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 "
           "c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData V1.0CTelm2CalibrationConstants V3.0CTOFCalibrationConstants "
           "1 0.5 0 1000000 0 -1 " +
           count +
           " V1.0CCalibPolynomial V1.0VectorDouble 2 10 2 1000 0 100 "
           "V1.0CCalibPolynomial V1.0VectorDouble 2 0 1 1000 0 5000 V1.0VectorDouble 0 0 0 0.75 0.75 1000 "
           "V1.0CCalibPolynomial V1.0VectorDouble 0 0 0 0 V1.0CCalibPolynomial V1.0VectorDouble 0 0 0 0 " +
           tail;
}

TEST(TelmSerializationTest, Telm2TextReaderTakesOlderArgumentRangesAndRefusesDamage) {
    const tr::CalibrationTransformatorFactorySerialization serializer;
    // Older texts carry the argument range (numbers with fractions) where the index range is read.
    const auto old = serializer.DeserializeFromString(telm2Text("1", "12.5 99.75 1 1 1 2 "));
    ASSERT_TRUE(old);
    EXPECT_EQ(2, old->GetCalibMode());
    // The fraction is cut off, so 12.5 becomes index 12. Reading it as a plain integer would stop
    // at the point and shift all later fields.
    EXPECT_EQ(12, polynomialOf(old)->GetMinIndex());
    // Less the correction time 0.75 this is 70 = 10 + 2 w, so w is 30, and the global identity
    // turns w² = 900 into the mass.
    EXPECT_NEAR(900, old->RawToMass(0.75 + 70), 1e-9);

    const std::string error = "CalibrationTransformatorFactorySerialization::DeserializeFromStringTELM2: Invalid "
                              "calibration string, ignoring. Was data written with newer software?";
    // The tail has five numbers instead of six: the calib mode at the end is missing.
    EXPECT_EQ(error, errorTextOf<std::runtime_error>(
                         [&] { serializer.DeserializeFromString(telm2Text("1", "0 0 1 1 1 ")); }));
    // A parent count the text cannot back is refused before anything is reserved.
    EXPECT_EQ(error, errorTextOf<std::runtime_error>(
                         [&] { serializer.DeserializeFromString(telm2Text("2000000000", "0 0 1 1 1 0 ")); }));
    // A count below 1 gives no parents: the global polynomial follows at once.
    const std::string none =
        "V3.0CCalibrator 10 1 0 0 -2147483648 2147483647  V1.0CHPCData  Order 0 vCoeff V1.0VectorDouble 0  c2 0 c0 0 "
        "minMass 0 maxMass 0 bUse 0 endCHPCData V1.0CTelm2CalibrationConstants V3.0CTOFCalibrationConstants 1 0.5 0 "
        "1000000 0 0 -4 V1.0CCalibPolynomial V1.0VectorDouble 2 0 1 1000 0 5000 V1.0VectorDouble 0 ";
    // This message comes from setting up the model and not from the parser, which shows that the
    // text was read to its end with a count of -4 taken as 0.
    EXPECT_EQ("Telm2 InitData(): the TELM2 polynomial has no coefficients.",
              errorTextOf<std::runtime_error>([&] {
                  serializer.DeserializeFromString(none + "0 0 0 0 1000 V1.0CCalibPolynomial V1.0VectorDouble 0 0 0 0 "
                                                          "V1.0CCalibPolynomial V1.0VectorDouble 0 0 0 0 0 0 1 1 1 0 ");
              }));
}

TEST(TelmSerializationTest, Telm1TextReaderTakesEveryVersion) {
    const tr::CalibrationTransformatorFactorySerialization serializer;
    const std::string head = "V3.0CCalibrator 7 1 0 0 -2147483648 2147483647  V1.0CHPCData  Order 0 vCoeff "
                             "V1.0VectorDouble 0  c2 0 c0 0 minMass 0 maxMass 0 bUse 0 endCHPCData ";
    // The ignore flag is not part of this piece: versions that have one carry it between these
    // values and the fields below.
    const std::string tof = " V3.0CTOFCalibrationConstants 0 1 0 1000000 0 -1 0 10 150 ";
    // Calibration times, TELM time 0.5, correction time 0.25, both masses, the TELM coefficients 1
    // and 2, an empty derived vector, and the calib mode 3 at the end.
    const std::string fields = "1 100 0.5 0.25 1000 1000 V1.0VectorDouble 2 1 2 V1.0VectorDouble 0 0 0 3 ";
    struct Case {
        std::string version, flag, tail;
        bool ignore;
    };
    // Versions from 2.1 on carry the ignore flag; for older ones it has to come out as false. The
    // tail holds what earlier versions wrote behind the calib mode. It must be consumed, but
    // nothing checked below depends on it.
    const Case cases[] = {
        {"V3.0CTELMCalibrationConstants", "1 ", "", true},
        {"V2.1CTELMCalibrationConstants", "1 ", "0 V1.0VectorDouble 0 0 0 1 7 ", true},
        {"V2.0CTELMCalibrationConstants", "", "0 V1.0VectorDouble 0 0 0 1 7 ", false},
        {"V1.0CTELMCalibrationConstants", "",
         "V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble 0 V1.0VectorDouble 0 0 1 7 ", false},
    };
    for (const Case& c : cases) {
        const auto t = serializer.DeserializeFromString(head + c.version + tof + c.flag + fields + c.tail);
        ASSERT_TRUE(t) << c.version;
        EXPECT_EQ(c.ignore, polynomialOf(t)->GetIgnoreIndexBounds()) << c.version;
        // 16.25 - 0.25 = 16 and 1 + 2 * 4 = 9, the same for each version, so the differing layouts
        // must not shift any field.
        EXPECT_DOUBLE_EQ(9, t->RawToMass(16.25)) << c.version;
        EXPECT_EQ(0.5, polynomialOf(t)->GetTelmTime());
    }
    const std::string prefix = "mivo::calibration::CalibrationTransformatorFactorySerialization::DeserializeFromStringTELM: ";
    EXPECT_EQ(prefix + "While reading calibMode: Invalid calibration string, ignoring. Was data written with newer "
                       "software?",
              errorTextOf<std::runtime_error>([&] {
                  // Dropping the last two characters removes the calib mode and its blank; the
                  // error text has to name that field.
                  serializer.DeserializeFromString(head + "V3.0CTELMCalibrationConstants" + tof + "1 " +
                                                   fields.substr(0, fields.size() - 2));
              }));
    EXPECT_EQ(prefix + "While reading iDummy: Invalid calibration string, ignoring. Was data written with newer "
                       "software?",
              errorTextOf<std::runtime_error>([&] {
                  // The tail ends one number early, without the 7. Even a value the model does not
                  // use has to be present.
                  serializer.DeserializeFromString(head + "V2.0CTELMCalibrationConstants" + tof + fields +
                                                   "0 V1.0VectorDouble 0 0 0 1 ");
              }));
    EXPECT_EQ(prefix + "Invalid calibration string, ignoring. Was data written with newer software? Details: Version "
                       "ID was not one of 'V1.0CTELMCalibrationConstants', 'V2.0CTELMCalibrationConstants', "
                       "'V2.1CTELMCalibrationConstants', 'V3.0CTELMCalibrationConstants'. ",
              errorTextOf<std::runtime_error>(
                  [&] { serializer.DeserializeFromString(head + "V4.0CTELMCalibrationConstants" + tof); }));
}

} // namespace
