// The TOF/TOF models: TELM1 (mass function from the prepared polynomial, its
// bracketed inversion and bracket widening, forwarding to the inner TOF model)
// and TELM2 (time and global functions, the per-thread start of the inversion,
// mass range, parallel batches), with the legacy blocks and text data parts.
#include "LegacyBlockReads.h"
#include "TimeOfFlightFixtures.h"
#include "tests/support/ErrorText.h"
#include "tests/support/PartialTransformator.h"

#include "calibration-core/constants/tof/ICalibrationConstantsFunctionalTOF1.h"
#include "calibration-core/transformation/CalibrationPolynomialSimple.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM1.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM2.h"
#include "calibration-core/transformation/telm/CalibrationTransformatorTELM1.h"
#include "calibration-core/transformation/telm/CalibrationTransformatorTELM2.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFLinear.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace cal = mivo::calibration;
namespace tr = mivo::calibration::Transformation;
using mivo::test::errorTextOf;
using mivo::test::readF64;
using mivo::test::readLittleEndian;

namespace {

// Index i at time delay + i (time base 1).
cal::ICalibrationTransformatorPtr tofModel(double delay = 0) {
    return boost::make_shared<tr::CalibrationTransformatorTOFLinear>(mivo::test::tof1(0, 1e6, 0),
                                                                     mivo::test::tofPhysical(delay, 1));
}

// Default inputs for telm1Polynomial; a test changes only the fields it is about. The coefficients
// stand for powers of sqrt(t), so {1, 2} means mass = 1 + 2 * sqrt(t), and {0, 0, 1}, used further
// down, means mass = t.
struct Telm1Setup {
    std::vector<double> telm{1, 2};
    double minCalibTime = 1, maxCalibTime = 100;
    int minIndex = 0, maxIndex = 200;
    bool ignore = false;
    double correction = 0;
};

// Both parent masses are set to the same 1000, so the masses the tests expect are the plain
// polynomial values with no factor from a changed parent mass.
boost::shared_ptr<tr::CalibrationPolynomialTELM1> telm1Polynomial(const Telm1Setup& s) {
    const auto p = boost::make_shared<tr::CalibrationPolynomialTELM1>();
    p->SetTelmCoefficients(s.telm);
    p->SetCalibrationParentMass(1000);
    p->SetParentMass(1000);
    p->SetMinCalibTime(s.minCalibTime);
    p->SetMaxCalibTime(s.maxCalibTime);
    p->SetMinIndex(s.minIndex);
    p->SetMaxIndex(s.maxIndex);
    p->SetIgnoreIndexBounds(s.ignore);
    p->SetCorrectionTime(s.correction);
    return p;
}

// The inner model has delay 0 and time base 1, so index and time are the same number. Tests can
// therefore compare MassToRaw and MassToDIndex with one expected value.
boost::shared_ptr<tr::CalibrationTransformatorTELM1> telm1(const Telm1Setup& s = Telm1Setup()) {
    return boost::make_shared<tr::CalibrationTransformatorTELM1>(telm1Polynomial(s), tofModel());
}

// Inside [1, 100] the square-root formula applies: 1 + 2 * sqrt(16) = 9. Outside, the curve goes
// on along its tangent: at 100 the value is 21 and the slope 2 / (2 * sqrt(100)) = 0.1; at 1 they
// are 3 and 1. The point 1 - 1e-10 probes the seam: root and tangent differ there by about
// 2.5e-21, far below double resolution, so it shows that there is no jump, not which formula was
// used.
TEST(CalibrationTransformatorTELM1Test, MassIsTheSquareRootPolynomialContinuedLinearly) {
    const auto t = telm1();
    EXPECT_DOUBLE_EQ(9, t->RawToMass(16));
    EXPECT_DOUBLE_EQ(23.1, t->RawToMass(121));  // 21 + 0.1 * 21 above the range
    EXPECT_DOUBLE_EQ(1 + 2 * std::sqrt(1 - 1e-10), t->RawToMass(1 - 1e-10));
    EXPECT_DOUBLE_EQ(3 - 0.5, t->RawToMass(0.5));  // slope 1 at the lower end
    EXPECT_EQ(7, t->GetCalibrationStrategy());
    // The functional constants come from the inner TOF model, which tofModel builds on TOF1
    // constants, so the cast must succeed.
    EXPECT_TRUE(boost::dynamic_pointer_cast<cal::ICalibrationConstantsFunctionalTOF1>(t->GetFunctionalConstants()));
}

// With {0, 0, 1} the mass equals the time, so each expected inverse is the input itself and an
// error in the search shows up directly. The masses 3 to 199 lie inside the bracket that follows
// from the index range 0 to 200.
TEST(CalibrationTransformatorTELM1Test, IdentityPolynomialInvertsInsideTheIndexBracket) {
    Telm1Setup s;
    s.telm = {0, 0, 1};
    s.minCalibTime = 0;
    s.maxCalibTime = 1000;
    const auto t = telm1(s);
    for (const double m : {3.0, 50.5, 199.0}) {
        EXPECT_DOUBLE_EQ(m, t->RawToMass(m));
        EXPECT_NEAR(m, t->MassToRaw(m), 1e-9);
        EXPECT_NEAR(m, t->MassToDIndex(m), 1e-9);
    }
    // A negative index is not extrapolated: -1 gives the mass of index 0.
    EXPECT_EQ(t->DIndexToMass(0), t->IndexToMass(-1));
    EXPECT_EQ(t->DIndexToMass(5), t->IndexToMass(5));
    // Beyond f(maxTime) = 201 without the ignore flag: refused, bracket kept.
    EXPECT_EQ("Telm1 MassToRaw: unable to invert polynomial.",
              errorTextOf<std::runtime_error>([&] { t->MassToRaw(500); }));
    // The bracket reaches one step past the index range on both sides: 200 - 0 + 1 = 201 and 0 - 0
    // - 1 = -1. Reading it after the refused call shows that the failure left both ends alone.
    EXPECT_EQ(201, t->GetMaxTime());
    EXPECT_EQ(-1, t->GetMinTime());
}

// With the ignore flag set, an inversion that finds its mass outside the bracket moves the end
// outwards and stores it in the object. Later calls therefore start from the wider bracket, and
// the order of the calls in this test matters.
TEST(CalibrationTransformatorTELM1Test, IgnoringIndexBoundsWidensTheBracketForGood) {
    Telm1Setup s;
    s.telm = {0, 0, 1};
    s.minCalibTime = 0;
    s.maxCalibTime = 1e30;
    s.minIndex = 0;
    s.maxIndex = 0;
    s.ignore = true;
    s.correction = 0.5;  // maxTime = 0 - 0.5 + 1
    const auto t = telm1(s);
    EXPECT_EQ(0.5, t->GetMaxTime());
    // The search runs in corrected time, and the correction is added back to the result: time 3000
    // plus 0.5. The trial 2001 is still too small for mass 3000, while 4002 encloses it and
    // becomes the new end.
    EXPECT_NEAR(3000.5, t->MassToRaw(3000), 1e-9);  // tries 1000.5, 2001, 4002
    EXPECT_EQ(4002, t->GetMaxTime());
    // Mass 100 already lies within the widened bracket, so the end stays at 4002; it does not
    // shrink back to 0.5.
    EXPECT_NEAR(100.5, t->MassToRaw(100), 1e-9);
    EXPECT_EQ(4002, t->GetMaxTime());
    // The search stops once an end reaches 1e20.
    EXPECT_THROW(t->MassToRaw(1e30), std::runtime_error);
    // The end stays widened even though the call threw. The last trial before the limit was below
    // 1e20, and doubling it cannot go beyond 2e20, which gives the upper check.
    EXPECT_GE(t->GetMaxTime(), 1e20);
    EXPECT_LT(t->GetMaxTime(), 2e20 + 1);

    // The same search at the lower end. Here mass = 5 + t, so f(0.8) = 5.8 lies above the wanted
    // 5.5 and the start must move down. At time 0 the value is 5, which encloses 5.5; the solution
    // is time 0.5, plus the correction 0.2 gives 0.7.
    Telm1Setup low;
    low.telm = {5, 0, 1};
    low.minCalibTime = 0;
    low.maxCalibTime = 1000;
    low.minIndex = 2;
    low.correction = 0.2;  // minTime = 2 - 0.2 - 1 = 0.8
    low.ignore = true;
    const auto u = telm1(low);
    EXPECT_DOUBLE_EQ(0.8, u->GetMinTime());
    EXPECT_NEAR(0.7, u->MassToRaw(5.5), 1e-9);  // next trial 0.0, then the search ends
    EXPECT_EQ(0, u->GetMinTime());
}

// The bracket belongs to the object, so the threads of one batch share it while they widen it. The
// masses go up to 1 + 37 * 1999 = 73964, far beyond the first end of 10 + 1 = 11, so widening is
// needed during the batch.
TEST(CalibrationTransformatorTELM1Test, ParallelWideningGivesTheSerialTimes) {
    Telm1Setup s;
    s.telm = {0, 0, 1};
    s.minCalibTime = 0;
    s.maxCalibTime = 1e30;
    s.maxIndex = 10;
    s.ignore = true;
    std::vector<double> masses;
    for (int i = 0; i < 2000; ++i)
        masses.push_back(1.0 + 37.0 * i);
    const auto parallel = telm1(s);
    // The thread count is a setting of the OpenMP runtime, not of the transformator. It is saved
    // here and put back after the batch so that later tests run with the count they would
    // otherwise have.
    const int team = omp_get_max_threads();
    omp_set_num_threads(8);
    std::vector<double> times;
    parallel->MassesToRaws(masses, times);
    omp_set_num_threads(team);
    // A new object is needed for the comparison: the first one already has the bracket left by the
    // batch, while this one widens from 11 by itself.
    const auto serial = telm1(s);
    for (std::size_t i = 0; i < masses.size(); ++i)
        EXPECT_NEAR(serial->MassToRaw(masses[i]), times[i], 1e-9 * masses[i]);
    // The final end must not depend on which thread widened first, so it is compared exactly,
    // unlike the times, which get a tolerance relative to the mass.
    EXPECT_EQ(serial->GetMaxTime(), parallel->GetMaxTime());
}

// The copy is made before the calib mode changes. That both still compare equal afterwards, and
// that time 16 still gives mass 9, shows that for TELM1 the mode is stored but enters neither the
// comparison nor the conversion.
TEST(CalibrationTransformatorTELM1Test, EqualityCalibModeAndRefusedOperations) {
    const auto t = telm1();
    const cal::ICalibrationTransformatorPtr copy = cal::CloneTransformator(t);
    EXPECT_TRUE(copy->IsEqual(t));
    EXPECT_DOUBLE_EQ(9, copy->RawToMass(16));
    t->SetCalibMode(3);
    EXPECT_EQ(3, t->GetCalibMode());
    EXPECT_DOUBLE_EQ(9, t->RawToMass(16));
    EXPECT_TRUE(copy->IsEqual(t));
    // One differing index bound, 201 instead of 200, is enough to make two models unequal.
    Telm1Setup other;
    other.maxIndex = 201;
    EXPECT_FALSE(telm1(other)->IsEqual(t));
    EXPECT_EQ("Not implemented yet.", errorTextOf<std::runtime_error>([&] { t->setCurrentParentMass(1, 2); }));
    EXPECT_EQ("Not implemented yet.", errorTextOf<std::runtime_error>([&] { t->getInterpolationMode(); }));
    EXPECT_EQ("CalibrationTransformatorTELM::SetMeasurementModeInfo: TELM transformator does not have measurement "
              "modes.",
              errorTextOf<std::runtime_error>([&] { t->SetMeasurementModeInfo(cal::IMeasurementModeInfoPtr()); }));
    EXPECT_THROW(t->monotonicMassRange(10), std::runtime_error);
    // A find result of 0 means that the text starts with this string; what follows is left open.
    EXPECT_EQ(0u, t->ToString().find("CalibrationTransformatorTELM1[ V3.0CTELMCalibrationConstants\n\t"));
}

// The block is a fixed part of 104 bytes followed by the coefficients as doubles: 104 + 3 * 8 =
// 128. Delay 7.5 and correction 0.25 are chosen to differ from the other values, so a swapped
// field is noticed.
TEST(CalibrationTransformatorTELM1Test, BlockCarriesPolynomialAndTimeConstantsOnly) {
    Telm1Setup s;
    s.telm = {1, 2, 3};
    s.ignore = true;
    s.correction = 0.25;
    const auto t = boost::make_shared<tr::CalibrationTransformatorTELM1>(telm1Polynomial(s), tofModel(7.5));
    // The byte already present shows that SerializeToBlob appends. It is cut off again below, so
    // the offsets count from the start of the block.
    std::vector<unsigned char> blob{0xAA};
    t->SerializeToBlob(blob);
    ASSERT_EQ(1u + 128u, blob.size());
    const std::vector<unsigned char> block(blob.begin() + 1, blob.end());
    // Pairs of byte offset and expected double. The offsets are kept as doubles only to share the
    // array and are cast back for the read.
    const double fixed[][2] = {{0, 7.5},   {8, 1},     {16, 0},   {24, 1},     {32, 0},  {40, 1000},
                               {48, 1},    {56, 100},  {64, 1000}, {72, 0},    {80, 0.25}, {104, 1},
                               {112, 2},   {120, 3}};
    for (const auto& f : fixed)
        EXPECT_EQ(f[1], readF64(block, static_cast<std::size_t>(f[0]))) << "offset " << f[0];
    EXPECT_EQ(0u, readLittleEndian(block, 88, 4));
    EXPECT_EQ(200u, readLittleEndian(block, 92, 4));
    EXPECT_EQ(1u, readLittleEndian(block, 96, 1));
    // The position of the coefficients, 104, is followed by their count in two bytes. The
    // four-byte field starts at 98, which is not a multiple of four, so the layout is packed and
    // must not be replaced by a naturally aligned struct.
    EXPECT_EQ(104u, readLittleEndian(block, 98, 4));
    EXPECT_EQ(3u, readLittleEndian(block, 102, 2));
    EXPECT_EQ(7, t->GetBlobTypeId());

    // Without coefficients the block shrinks to the fixed part and the count is 0.
    Telm1Setup none;
    none.telm = {};
    std::vector<unsigned char> empty;
    telm1(none)->SerializeToBlob(empty);
    EXPECT_EQ(104u, empty.size());
    EXPECT_EQ(0u, readLittleEndian(empty, 102, 2));
}

// Checks the two ends of the text. The last occurrence of the polynomial text must begin exactly
// its own length before the end, so nothing may follow it.
TEST(CalibrationTransformatorTELM1Test, DataPartIsPrefixInnerConstantsAndPolynomialText) {
    const auto t = telm1();
    std::string data;
    t->SerializeDataToString(data);
    EXPECT_EQ(0u, data.find("V3.0CTELMCalibrationConstants V3.0CTOFCalibrationConstants "));
    std::string polynomial;
    boost::dynamic_pointer_cast<cal::ICalibrationSerializationConstants>(t->GetPolynomial())->Serialize(polynomial);
    EXPECT_EQ(data.size() - polynomial.size(), data.rfind(polynomial));
}

// Time T(w) = 10 + 2w on w in [0, 100]; global polynomial as given, range [0, 5000].
boost::shared_ptr<tr::CalibrationPolynomialTELM2> telm2Polynomial(const std::vector<double>& global = {0, 1}) {
    const auto p = boost::make_shared<tr::CalibrationPolynomialTELM2>();
    p->SetParentPolynomials({boost::make_shared<tr::CalibrationPolynomialSimple>(std::vector<double>{10, 2}, 1000,
                                                                                  0, 100)});
    p->SetGlobalPolynomial(boost::make_shared<tr::CalibrationPolynomialSimple>(global, 1000, 0, 5000));
    // Equal to the mass of the single parent polynomial, so T applies unchanged until a test sets
    // another parent mass.
    p->SetMeasuredParentMass(1000);
    p->SetIgnoreIndexBounds(true);
    // These bounds do not limit the conversions tested here, since the ignore flag is set; they
    // are distinctive values for the block and text tests to find again.
    p->SetMinIndex(5);
    p->SetMaxIndex(60000);
    return p;
}

boost::shared_ptr<tr::CalibrationTransformatorTELM2> telm2(const std::vector<double>& global = {0, 1}) {
    return boost::make_shared<tr::CalibrationTransformatorTELM2>(telm2Polynomial(global), tofModel());
}

// The polynomial takes w = sqrt(mass): mass 900 gives w = 30 and time 70, and back (70 - 10) / 2 =
// 30. The mass ranges are unbounded above although the polynomial was given w up to 100, that is
// mass 10000. For time -5 the solution would be w = -7.5, hence the error.
TEST(CalibrationTransformatorTELM2Test, TimeOfTheSquareRootOfTheMassAndItsInverse) {
    const auto t = telm2();
    EXPECT_DOUBLE_EQ(10 + 2 * 30, t->MassToRaw(900));
    EXPECT_NEAR(900, t->RawToMass(70), 1e-9);
    for (const double m : {1.0, 150.0, 4321.0})
        EXPECT_NEAR(m, t->RawToMass(t->MassToRaw(m)), 1e-8 * m);
    EXPECT_EQ(10, t->GetCalibrationStrategy());
    EXPECT_EQ(std::make_pair(0.0, std::numeric_limits<double>::infinity()), t->monotonicMassRange(5));
    EXPECT_EQ(std::make_pair(0.0, std::numeric_limits<double>::infinity()), t->usableMassRange(5, 1));
    EXPECT_EQ("m0 argument out of expected range.", errorTextOf<std::runtime_error>([&] { t->monotonicMassRange(-1); }));
    // A time below T(0) has no w >= 0.
    EXPECT_EQ("Telm2 RawToMass: unable to invert polynomial.", errorTextOf<std::runtime_error>([&] { t->RawToMass(-5); }));
}

// The decision goes by the coefficients' values, not by their number: {0, 1, 0} is still the
// identity. A lone constant, {1}, is refused.
TEST(CalibrationTransformatorTELM2Test, GlobalPolynomialInUseOnlyWhenNotTheIdentity) {
    EXPECT_FALSE(telm2({0, 1, 0})->globalPolynomialEnabled());
    const auto shifted = telm2({1, 1});
    EXPECT_TRUE(shifted->globalPolynomialEnabled());
    EXPECT_EQ("Telm2: monotonicMassRange() available only for disabled global polynomial.",
              errorTextOf<std::runtime_error>([&] { shifted->monotonicMassRange(5); }));
    EXPECT_EQ("Bad global-poly coefficients.", errorTextOf<std::runtime_error>([] { telm2({1}); }));
    // G(m) = m + 1 forward; calib mode 1 inverts it within the window of 4 * 1.
    EXPECT_DOUBLE_EQ(4, shifted->GetGlobalWindow());
    // Forward, the global polynomial comes first: G(899) = 900, so w = 30 and the time is 70. In
    // the default calib mode the way back stops at 900, so the two directions are not inverse to
    // each other until mode 1 also undoes G.
    EXPECT_DOUBLE_EQ(10 + 2 * 30, shifted->MassToRaw(899));
    EXPECT_NEAR(900, shifted->RawToMass(70), 1e-9);
    shifted->SetCalibMode(1);
    EXPECT_NEAR(899, shifted->RawToMass(70), 1e-6);
}

// G(m) = 2 m sampled on [0, 100) gives a window of 4 * 90; the corrected mass
// of 900 (450) lies outside 900 +- 360, so the search cannot succeed.
TEST(CalibrationTransformatorTELM2Test, CorrectedMassOutsideTheWindowIsAnErrorNotTheLastIterate) {
    // The window follows from how far G departs from the identity, here |2m - m| = m, which is 90
    // at mass 90. The polynomial is replaced before the model is built, as the model derives its
    // window from it.
    const auto p = telm2Polynomial();
    p->SetGlobalPolynomial(boost::make_shared<tr::CalibrationPolynomialSimple>(std::vector<double>{0, 2}, 1000, 0, 100));
    const auto t = boost::make_shared<tr::CalibrationTransformatorTELM2>(p, tofModel());
    ASSERT_DOUBLE_EQ(360, t->GetGlobalWindow());
    EXPECT_NEAR(900, t->RawToMass(70), 1e-9);
    t->SetCalibMode(1);
    // Time 30 gives w = 10 and mass 100. The corrected mass 50 lies within 100 +- 360, so the same
    // model that fails for time 70 succeeds here.
    EXPECT_NEAR(50, t->RawToMass(30), 1e-6);
    EXPECT_EQ("Telm2 RawToMass: unable to invert the global polynomial.",
              errorTextOf<std::runtime_error>([&] { t->RawToMass(70); }));
}

// The missing coefficients are reported by the constructor, so no half-usable model comes into
// being. SetPolynomial in turn checks the concrete type and rejects a TELM1 polynomial with a
// different exception class.
TEST(CalibrationTransformatorTELM2Test, WithoutCoefficientsTheModelIsRefused) {
    const auto p = telm2Polynomial();
    p->SetParentPolynomials({});
    EXPECT_EQ("Telm2 InitData(): the TELM2 polynomial has no coefficients.",
              errorTextOf<std::runtime_error>([&] { tr::CalibrationTransformatorTELM2(p, tofModel()); }));
    EXPECT_EQ("CalibrationTransformatorTELM2::SetPolynomial: not a TELM2 polynomial.",
              errorTextOf<std::invalid_argument>([&] { telm2()->SetPolynomial(telm1Polynomial(Telm1Setup())); }));
}

// The start value is a w, not a mass: 44.72... is sqrt(2000). A successful inversion leaves its
// solution as the start of the next search in the same thread, here w = 30 for time 70.
TEST(CalibrationTransformatorTELM2Test, EachThreadStartsItsFirstSearchAtTheSameValue) {
    const auto t = telm2();
    EXPECT_EQ(44.721359549995796, t->startValueOfThisThread());
    t->RawToMass(70);
    EXPECT_NEAR(30, t->startValueOfThisThread(), 1e-9);
    double other = 0;
    // The new thread has made no search, so it must see the initial value and not the 30 of the
    // main thread. The join comes before the read of the result, which keeps the two accesses
    // ordered.
    std::thread([&] { other = t->startValueOfThisThread(); }).join();
    EXPECT_EQ(44.721359549995796, other);
    // A copy starts afresh; a failed search keeps the value.
    EXPECT_EQ(44.721359549995796, boost::dynamic_pointer_cast<tr::CalibrationTransformatorTELM2>(t->Clone())
                                      ->startValueOfThisThread());
    EXPECT_THROW(t->RawToMass(-5), std::runtime_error);
    EXPECT_NEAR(30, t->startValueOfThisThread(), 1e-9);
}

// The times run from 12 to about 149, which is w from 1 to about 69.5, so every one has a
// solution. Each search starts from its thread's previous result, and the split of the batch thus
// changes the iterates; hence a relative tolerance and no exact comparison.
TEST(CalibrationTransformatorTELM2Test, ParallelBatchEqualsTheSerialConversion) {
    const auto t = telm2();
    std::vector<double> raws;
    for (int i = 0; i < 10000; ++i)
        raws.push_back(12.0 + 0.0137 * i);
    const int team = omp_get_max_threads();
    omp_set_num_threads(8);
    std::vector<double> masses;
    t->RawsToMasses(raws, masses);
    omp_set_num_threads(team);
    ASSERT_EQ(raws.size(), masses.size());
    for (std::size_t i = 0; i < raws.size(); ++i) {
        const double serial = t->RawToMass(raws[i]);
        EXPECT_NEAR(serial, masses[i], 1e-9 * serial) << i;
    }
}

TEST(CalibrationTransformatorTELM2Test, ParentMassReferenceTimeAndEquality) {
    const auto t = telm2();
    const double before = t->MassToRaw(900);
    t->setCurrentParentMass(1500, 12.5);
    EXPECT_EQ(1500, t->getCurrentParentMass());
    EXPECT_EQ(12.5, t->getCurrentReferenceTime());
    // The constant term of T scales with the square root of the parent mass ratio, 1500 / 1000,
    // while the term in w stays as it is and the reference time is added: 12.5 + 12.247 + 60 =
    // 84.747 instead of 70.
    const double s = std::sqrt(1.5);
    EXPECT_NEAR(12.5 + 10 * s + 2 * 30, t->MassToRaw(900), 1e-9);
    EXPECT_NE(before, t->MassToRaw(900));
    t->setInterpolationMode(3);
    EXPECT_EQ(3, t->getInterpolationMode());

    // Copied after the setters, so the copy has to carry the new parent mass and reference time to
    // give the same time for mass 321.
    const cal::ICalibrationTransformatorPtr copy = cal::CloneTransformator(t);
    EXPECT_TRUE(copy->IsEqual(t));
    EXPECT_EQ(t->MassToRaw(321), copy->MassToRaw(321));
    // Equality is asked from both sides because each class has to recognise the foreign type
    // itself.
    EXPECT_FALSE(t->IsEqual(telm1()));
    EXPECT_FALSE(telm1()->IsEqual(t));
    EXPECT_EQ("The Telm2 transformator has no dedicated functional-constants object.",
              errorTextOf<std::runtime_error>([&] { t->SetFunctionalConstants(t->GetFunctionalConstants()); }));
    EXPECT_EQ("Telm2 transformator does not have measurement modes.",
              errorTextOf<std::runtime_error>([&] { t->SetMeasurementModeInfo(cal::IMeasurementModeInfoPtr()); }));
}

// The sections follow each other without gaps: global record at 100, parent record at 100 + 56 =
// 156, VC0 values at 156 + 48 = 204, end at 220. The trailing zero coefficient of the global
// polynomial is stored too, which makes its record 32 + 3 * 8.
TEST(CalibrationTransformatorTELM2Test, BlockHoldsRecordsBehindTheFixedPart) {
    const auto p = telm2Polynomial({0, 1, 0});
    p->SetVC0Coefficients({0.5, 0.25});
    p->SetInterpolationMode(3);
    p->SetCorrectionTime(2.5);
    p->SetTelmTime(1.5);
    const auto t = boost::make_shared<tr::CalibrationTransformatorTELM2>(p, tofModel(7.5));
    t->SetCalibMode(1);
    std::vector<unsigned char> block;
    t->SerializeToBlob(block);
    // 100 fixed, global record 32 + 24, one parent record 32 + 16, two VC0 doubles.
    ASSERT_EQ(100u + 56 + 48 + 16, block.size());
    EXPECT_EQ(7.5, readF64(block, 0));
    EXPECT_EQ(1, readF64(block, 24));
    EXPECT_EQ(1000, readF64(block, 40));
    EXPECT_EQ(1.5, readF64(block, 48));
    EXPECT_EQ(2.5, readF64(block, 56));
    // Triples of offset, width in bytes and expected value. The last three values are the section
    // starts 100, 156 and 204, so a change in a record's size moves them as well.
    const std::uint32_t ints[][3] = {{64, 4, 3}, {68, 4, 1},  {72, 4, 5},   {76, 4, 60000}, {80, 1, 1},
                                     {84, 2, 1}, {86, 2, 2},  {88, 4, 100}, {92, 4, 156},   {96, 4, 204}};
    for (const auto& f : ints)
        EXPECT_EQ(f[2], readLittleEndian(block, f[0], f[1])) << "offset " << f[0];
    // The parent record: its mass, range, count and coefficients at 32.
    EXPECT_EQ(1000, readF64(block, 156));
    EXPECT_EQ(100, readF64(block, 156 + 16));
    EXPECT_EQ(2u, readLittleEndian(block, 156 + 26, 2));
    // This position counts from the start of the record, not of the block: the coefficients begin
    // at 156 + 32, and the second one, 2, is at 156 + 40.
    EXPECT_EQ(32u, readLittleEndian(block, 156 + 28, 4));
    EXPECT_EQ(2, readF64(block, 156 + 40));
    EXPECT_EQ(0.25, readF64(block, 212));
    EXPECT_EQ(8, t->GetBlobTypeId());
}

// The text is compared with two DumpData outputs in a row, so the doubling is part of the expected
// format. The trailing space of the last field belongs to it as well.
TEST(CalibrationTransformatorTELM2Test, DataPartHoldsTheModelTwiceWithTheIndexRange) {
    const auto t = telm2();
    std::string data;
    t->SerializeDataToString(data);
    std::ostringstream once;
    t->DumpData(once);
    EXPECT_EQ(once.str() + once.str(), data);
    EXPECT_EQ(0u, data.find("V1.0CTelm2CalibrationConstants V3.0CTOFCalibrationConstants "));
    const std::string text = once.str();
    EXPECT_EQ(text.size() - std::string("5 60000 1 1 1 0 ").size(), text.rfind("5 60000 1 1 1 0 "));
}

// An inner model without the serialization face.
struct Unserializable : mivo::test::PartialTransformator {
    Unserializable() : PartialTransformator("Unserializable") {}
    boost::shared_ptr<cal::ICloneable> Clone() const override { return boost::make_shared<Unserializable>(*this); }
    std::string ToString() const override { return "Unserializable"; }
};

// An inner model that cannot be serialized is accepted at construction, and type id and strategy
// still work. The error comes only when the data part is written, and before anything reaches the
// caller's string.
TEST(CalibrationTransformatorTELM2Test, DataPartNeedsASerializableInnerModel) {
    const auto t = boost::make_shared<tr::CalibrationTransformatorTELM2>(telm2Polynomial(),
                                                                         boost::make_shared<Unserializable>());
    std::string data;
    EXPECT_EQ("CalibrationTransformatorTELM2::DumpData: the transformator is not serializable",
              errorTextOf<std::invalid_argument>([&] { t->SerializeDataToString(data); }));
    EXPECT_TRUE(data.empty());
    EXPECT_EQ(8, t->GetBlobTypeId());
    EXPECT_EQ(10, t->GetCalibrationStrategy());
}

} // namespace
