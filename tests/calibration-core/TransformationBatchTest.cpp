// The batch and range conversions of the transformator template: element-wise
// agreement with the scalar forms, the serial and parallel failure rules on
// both sides of their thresholds, enclosing parallel regions, empty inputs,
// ranges reaching the ends of int, and results independent of the team size.
#include "tests/support/TemplateTestTransformator.h"

#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "calibration-core/constants/tof/CalibrationConstantsPhysicalTOF.h"
#include "calibration-core/transformation/policies/BatchTeam.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <omp.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace mivo;
using namespace mivo::calibration;
using test::LinearTestTransformator;

// The fixed text that replaces an element's own error once a batch takes its parallel form. The
// tests compare it as a whole, so a changed word breaks them.
const std::string kFailed = "Transformation failed, most likely due to bad calibration constants.";
// The text of the domain_error for a raw value under the failure limit. Seeing it in a test means
// that the element's own exception came through the batch unchanged.
const std::string kElement = "raw value without mass";

// Builds either test transformator from plain numbers. The first pair goes to the linear
// functional constants, the second to the physical ones.
template <class T>
boost::shared_ptr<T> make(double c0, double c1, double delay, double base) {
    return boost::make_shared<T>(boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(c0, c1),
                                 boost::make_shared<Constants::CalibrationConstantsPhysicalTOF>(delay, base));
}

// raw = mass = dindex; a raw value below 0 has no mass.
boost::shared_ptr<LinearTestTransformator> failingModel() {
    // With c0 = 0, c1 = 1, delay 0 and base 1 each conversion hands its input back, so a test can
    // place a failing raw value simply by writing -1 as an index, dindex or raw.
    const auto t = make<LinearTestTransformator>(0, 1, 0, 1);
    // The limit is exclusive: 0 still converts, as the range 0 to 6 shows further down, while -1
    // fails.
    t->rawMassPolicy().failBelow = 0;
    return t;
}

// The message of what f throws, prefixed by the kind that was caught.
std::string outcome(const std::function<void()>& f) {
    // runtime_error and domain_error are unrelated branches below std::exception, so their order
    // does not matter, but the std::exception handler has to stay last or it would take both.
    try {
        f();
    } catch (const std::runtime_error& e) {
        return std::string("runtime_error: ") + e.what();
    } catch (const std::domain_error& e) {
        return std::string("domain_error: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    // Reached only when f returned normally, so a test can also assert that nothing was thrown.
    return "ok";
}

// Each value is computed from its position instead of by repeated adding, so rounding does not
// build up along the ramp. ramp(10, 1, 1) gives 1 to 10.
std::vector<double> ramp(std::size_t n, double start, double step) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = start + step * static_cast<double>(i);
    return v;
}

// One batch operation of each family: a copy form, an in-place form and one
// with int elements, each run on doubles prepared from n, with the element at
// bad made to fail.
struct BatchCase {
    const char* name;
    // bad must be less than n, since it is used as a subscript without a check.
    std::function<void(const ICalibrationTransformator&, std::size_t n, std::size_t bad)> run;
};

// The order matters: other tests pick the copy form as kBatches[0] and the in-place form as
// kBatches[1].
const BatchCase kBatches[] = {
    {"RawsToMasses copy",
     [](const ICalibrationTransformator& t, std::size_t n, std::size_t bad) {
         // The ramp starts at 1, so the element set to -1 is the only one below the limit of
         // failingModel.
         std::vector<double> in = ramp(n, 1, 1), out;
         in[bad] = -1;
         t.RawsToMasses(in, out);
     }},
    {"DIndicesToMasses in place",
     [](const ICalibrationTransformator& t, std::size_t n, std::size_t bad) {
         std::vector<double> v = ramp(n, 1, 1);
         v[bad] = -1;
         t.DIndicesToMasses(v);
     }},
    {"IndicesToMasses",
     [](const ICalibrationTransformator& t, std::size_t n, std::size_t bad) {
         // The value 3 converts without error, and an index equals its raw value in failingModel,
         // so -1 alone fails.
         std::vector<int> in(n, 3);
         in[bad] = -1;
         std::vector<double> out;
         t.IndicesToMasses(in, out);
     }},
};

TEST(TransformationBatchTest, EveryBatchAgreesWithItsScalarForm) {
    const auto t = make<LinearTestTransformator>(100, 2, 10, 0.5);
    // For the list forms, 10 lies below the parallel threshold of 100 and 1000 above it. The range
    // form switches at 8 indices, so both sizes take its parallel form.
    for (std::size_t n : {std::size_t(10), std::size_t(1000)}) {
        // Starting at -3.25 with a step of 0.7 covers negative, fractional and positive inputs.
        const std::vector<double> v = ramp(n, -3.25, 0.7);
        std::vector<int> ints(n);
        for (std::size_t i = 0; i < n; ++i)
            ints[i] = static_cast<int>(i) - 5;
        std::vector<double> out, inPlace;
        std::vector<int> outInts;
        // Each row ties the copy form, the in-place form and the scalar form of one conversion
        // together. The lambdas capture t by reference, so the table must not outlive this scope.
        const struct {
            const char* name;
            std::function<void(const std::vector<double>&, std::vector<double>&)> copy;
            std::function<void(std::vector<double>&)> inPlace;
            std::function<double(double)> scalar;
        } doubles[] = {
            {"MassesToRaws", [&](auto& i, auto& o) { t->MassesToRaws(i, o); }, [&](auto& x) { t->MassesToRaws(x); },
             [&](double x) { return t->MassToRaw(x); }},
            {"RawsToMasses", [&](auto& i, auto& o) { t->RawsToMasses(i, o); }, [&](auto& x) { t->RawsToMasses(x); },
             [&](double x) { return t->RawToMass(x); }},
            {"MassesToDIndices", [&](auto& i, auto& o) { t->MassesToDIndices(i, o); },
             [&](auto& x) { t->MassesToDIndices(x); }, [&](double x) { return t->MassToDIndex(x); }},
            {"DIndicesToMasses", [&](auto& i, auto& o) { t->DIndicesToMasses(i, o); },
             [&](auto& x) { t->DIndicesToMasses(x); }, [&](double x) { return t->DIndexToMass(x); }},
            {"DIndicesToRaws", [&](auto& i, auto& o) { t->DIndicesToRaws(i, o); },
             [&](auto& x) { t->DIndicesToRaws(x); }, [&](double x) { return t->DIndexToRaw(x); }},
            {"RawsToDIndices", [&](auto& i, auto& o) { t->RawsToDIndices(i, o); },
             [&](auto& x) { t->RawsToDIndices(x); }, [&](double x) { return t->RawToDIndex(x); }},
        };
        for (const auto& c : doubles) {
            c.copy(v, out);
            // Works on a copy because v is still the input for the scalar comparison and for the
            // next row.
            inPlace = v;
            c.inPlace(inPlace);
            // ASSERT leaves the test here on a wrong size, before the loop below could read past
            // the end of out.
            ASSERT_EQ(out.size(), n) << c.name;
            for (std::size_t i = 0; i < n; ++i) {
                // EXPECT_EQ allows no tolerance: the batch has to give exactly the scalar result,
                // not a close one.
                EXPECT_EQ(out[i], c.scalar(v[i])) << c.name << " " << i;
                EXPECT_EQ(inPlace[i], out[i]) << c.name << " " << i;
            }
        }
        // Where the element type changes between double and int, the result needs a vector of its
        // own, so these conversions are checked in the copy form.
        t->MassesToIndices(v, outInts);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(outInts[i], t->MassToIndex(v[i]));
        t->RawsToIndices(v, outInts);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(outInts[i], t->RawToIndex(v[i]));
        t->IndicesToMasses(ints, out);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(out[i], t->IndexToMass(ints[i]));
        t->IndicesToRaws(ints, out);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(out[i], t->IndexToRaw(ints[i]));
        // Both ends count, so -5 to n - 6 holds n indices. For n = 10 that is -5 to 4, the same
        // values as in ints.
        t->IndexRangeToMasses(-5, static_cast<int>(n) - 6, out);
        ASSERT_EQ(out.size(), n);
        for (std::size_t i = 0; i < n; ++i)
            EXPECT_EQ(out[i], t->IndexToMass(ints[i]));
    }
}

TEST(TransformationBatchTest, FailingElementReachesTheCallerBelowTheThresholdAndIsSummarisedFromIt) {
    const auto t = failingModel();
    for (const BatchCase& c : kBatches) {
        // With 99 elements the batch is still serial and the exception of element 50 reaches the
        // caller as thrown. One element more, below, and the caller gets the summary instead.
        EXPECT_EQ(outcome([&] { c.run(*t, 99, 50); }), "domain_error: " + kElement) << c.name;
        EXPECT_EQ(outcome([&] { c.run(*t, 100, 50); }), "runtime_error: " + kFailed) << c.name;
        // The last and the first element are tried as well, so the rule does not depend on which
        // part of the split meets the failure.
        EXPECT_EQ(outcome([&] { c.run(*t, 100, 99); }), "runtime_error: " + kFailed) << c.name;
        EXPECT_EQ(outcome([&] { c.run(*t, 100, 0); }), "runtime_error: " + kFailed) << c.name;
    }
    std::vector<double> v;
    EXPECT_EQ(outcome([&] { t->IndexRangeToMasses(-1, 5, v); }), "domain_error: " + kElement);  // 7 indices
    EXPECT_EQ(outcome([&] { t->IndexRangeToMasses(-1, 6, v); }), "runtime_error: " + kFailed);  // 8 indices
    // A team size of one keeps the rule of the parallel form.
    const int saved = omp_get_max_threads();
    // The form is chosen by the number of elements, not by the threads at hand: 100 elements on
    // one thread still give the summarised error.
    omp_set_num_threads(1);
    EXPECT_EQ(outcome([&] { kBatches[0].run(*t, 100, 50); }), "runtime_error: " + kFailed);
    EXPECT_EQ(outcome([&] { t->IndexRangeToMasses(-1, 6, v); }), "runtime_error: " + kFailed);
    omp_set_num_threads(saved);
    // Controls without a negative index, with 7 and 8 indices, one on each side of the range
    // threshold.
    EXPECT_EQ(outcome([&] { t->IndexRangeToMasses(0, 6, v); }), "ok");
    EXPECT_EQ(outcome([&] { t->IndexRangeToMasses(0, 7, v); }), "ok");
}

TEST(TransformationBatchTest, SerialBatchKeepsTheElementsBeforeTheFailureAndLeavesTheRest) {
    const auto t = failingModel();
    std::vector<double> v = ramp(10, 1, 1);
    // Ten elements keep the batch serial, so it stops at position 4. The model returns its input,
    // so the converted front reads 1 to 4 and the values behind the failure stay as they were.
    v[4] = -1;
    EXPECT_THROW(t->DIndicesToMasses(v), std::domain_error);
    EXPECT_EQ(v, (std::vector<double>{1, 2, 3, 4, -1, 6, 7, 8, 9, 10}));
    // The copy form writes the converted front and zeros behind the failure.
    std::vector<double> out;
    // The output already has its full size when position 2 fails: 1 and 2 are written, while the
    // failing slot and the one behind it hold 0.
    v = {1, 2, -5, 4};
    EXPECT_THROW(t->RawsToMasses(v, out), std::domain_error);
    EXPECT_EQ(out, (std::vector<double>{1, 2, 0, 0}));
}

TEST(TransformationBatchTest, InsideAnEnclosingParallelRegionBatchesRunSeriallyWithTheElementsOwnError) {
    const auto t = failingModel();
    // The placeholder shows which threads really ran, as OpenMP may start fewer than four.
    std::vector<std::string> seen(4, "not run");
    std::vector<std::string> seenRange(4, "not run");
#pragma omp parallel num_threads(4)
    {
        // Each thread writes only the slot of its own number, so the shared vectors need no lock.
        const int me = omp_get_thread_num();
        // 1000 elements would be summarised outside a region. outcome also has to catch the
        // exception here, because one that leaves an OpenMP parallel region ends the program.
        seen[me] = outcome([&] { kBatches[0].run(*t, 1000, 500); });
        // Declared inside the region, so each thread has its own output vector while t is shared
        // by the whole team.
        std::vector<double> v;
        seenRange[me] = outcome([&] { t->IndexRangeToMasses(-1, 100, v); });
    }
    for (int i = 0; i < 4; ++i) {
        if (seen[i] == "not run")
            continue;  // a smaller team than asked for
        EXPECT_EQ(seen[i], "domain_error: " + kElement);
        EXPECT_EQ(seenRange[i], "domain_error: " + kElement);
    }
    // A team of one is an enclosing region too.
    std::string single;
#pragma omp parallel num_threads(1)
    // Just one thread runs this statement, so writing the shared string is no race.
    single = outcome([&] { kBatches[1].run(*t, 1000, 500); });
    EXPECT_EQ(single, "domain_error: " + kElement);
}

TEST(TransformationBatchTest, EmptyInputsReturnAtOnceAndTheCopyFormsClearTheirOutput) {
    const auto t = failingModel();
    std::vector<double> empty;
    // failingModel has no bearing on an empty vector, as there is no element to fail; the call
    // must simply return.
    t->DIndicesToMasses(empty);
    EXPECT_TRUE(empty.empty());
    // Filled beforehand, so that an early return without clearing would leave three old values to
    // be seen.
    std::vector<double> out = {1, 2, 3};
    t->IndicesToMasses(std::vector<int>(), out);
    EXPECT_TRUE(out.empty());
    out = {1, 2, 3};
    t->RawsToMasses(std::vector<double>(), out);
    EXPECT_TRUE(out.empty());
    std::vector<int> ints = {4, 5};
    t->MassesToIndices(std::vector<double>(), ints);
    EXPECT_TRUE(ints.empty());
}

TEST(TransformationBatchTest, IndexRangeChecksItsEndsAndReachesTheEndsOfInt) {
    const auto t = make<LinearTestTransformator>(0, 1, 0, 1);
    // Marker values that show further down whether the refused call touched its output.
    std::vector<double> v = {7, 8};
    try {
        t->IndexRangeToMasses(5, 4, v);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        // The whole text is compared, including the order of its numbers: last is named before
        // first.
        EXPECT_EQ(std::string(e.what()),
                  "Mivo::CCO::Functors::RangeTransformation(TTransformationFunctor transFunctor, boost::int32_t "
                  "first, boost::int32_t last, TDest & dest): invalid transformation: range invalid: last < first "
                  "with last = 4 and first = 5");
    }
    // The ends are checked before the output is resized or written, so the caller's old contents
    // survive the error.
    EXPECT_EQ(v, (std::vector<double>{7, 8}));
    // Equal ends are a valid range of one index, not an empty one.
    t->IndexRangeToMasses(5, 5, v);
    EXPECT_EQ(v, (std::vector<double>{5}));

    const struct {
        // Spans of 3 and 21 indices at each end of int, so both the serial and the parallel form
        // meet the limits. A plain int counter stepping past INT_MAX would overflow there.
        int first, last;
    } ends[] = {{INT_MAX - 2, INT_MAX}, {INT_MAX - 20, INT_MAX}, {INT_MIN, INT_MIN + 2}, {INT_MIN, INT_MIN + 20}};
    for (const auto& e : ends) {
        t->IndexRangeToMasses(e.first, e.last, v);
        // Widening to long long before the subtraction keeps the count itself from overflowing
        // int.
        ASSERT_EQ(v.size(), static_cast<std::size_t>(static_cast<long long>(e.last) - e.first + 1));
        // A double holds each 32-bit integer exactly, so the ends can be compared without a
        // tolerance.
        EXPECT_EQ(v.front(), static_cast<double>(e.first));
        EXPECT_EQ(v.back(), static_cast<double>(e.last));
    }
}

// Bitwise comparison: -0.0 and NaN patterns count too.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    // Unequal sizes end the comparison before memcmp reads any data.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(TransformationBatchTest, ResultsAreBitIdenticalForEveryTeamSize) {
    const auto cheap = make<LinearTestTransformator>(-3.5, 1.7, 12.25, 0.37);
    const auto costly = make<test::CostlyTestTransformator>(-3.5, 1.7, 12.25, 0.37);
    // 20011 is odd, as is the 20101 of the range below, so teams of 2, 4 or 8 cannot split the
    // work evenly and the leftover elements are covered too.
    const std::vector<double> dindices = ramp(20011, -7.3, 0.913);
    const int saved = omp_get_max_threads();
    // Teams of the asked size, whatever the measured work says.
    const bool savedForce = mivo::calibration::Functors::forceTeamsForTests(true);
    std::vector<std::vector<double>> results;
    // The team of one must come first, because its results are the reference for the others.
    for (int threads : {1, 2, 4, 8}) {
        omp_set_num_threads(threads);
        for (const ICalibrationTransformator* t : {static_cast<const ICalibrationTransformator*>(cheap.get()),
                                                   static_cast<const ICalibrationTransformator*>(costly.get())}) {
            // A fresh copy per run, since the conversion overwrites its input. The range call then
            // reuses v as its output, after the first result has been stored.
            std::vector<double> v = dindices;
            t->DIndicesToMasses(v);
            results.push_back(v);
            t->IndexRangeToMasses(-100, 20000, v);
            results.push_back(v);
        }
    }
    // Both settings are global and would change how later tests run, so they are restored before
    // the checks.
    omp_set_num_threads(saved);
    mivo::calibration::Functors::forceTeamsForTests(savedForce);
    // Each team size adds four results: list and range of the cheap model, then of the costly one.
    // Thus i % 4 is the same case run with one thread. Result 10, for example, is the costly list
    // with four threads and is compared with result 2.
    for (std::size_t i = 4; i < results.size(); ++i)
        EXPECT_TRUE(sameBits(results[i], results[i % 4])) << i;
}

} // namespace
