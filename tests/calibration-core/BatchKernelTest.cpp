// The vector kernels of the batch conversions against the scalar conversions:
// for every model family of the transformator template, every batch form, every
// kernel target this processor runs and teams of 1, 2, 4 and 8 threads, the
// values are the scalar ones to the bit, and a batch with failing elements
// fails as the scalar path's rule says: the element's own error serially, the
// batch error in parallel, and no element written but with its scalar value.
#include "tests/calibration-core/TimeOfFlightFixtures.h"

#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/linear/CalibrationConstantsFunctionalLinear.h"
#include "calibration-core/transformation/ftms/CalibrationTransformatorFTMS.h"
#include "calibration-core/transformation/linear/CalibrationTransformatorLinear.h"
#include "calibration-core/transformation/policies/BatchKernels.h"
#include "calibration-core/transformation/policies/BatchTeam.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFLinear.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Linear.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Quadratic.h"
#include "calibration-core/transformation/vindrel/CalibrationTransformatorVindrel.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace mivo;
using namespace mivo::calibration;
using namespace mivo::calibration::Transformation;
using Functors::KernelTarget;

const std::string kBatchFailed = "runtime_error: Transformation failed, most likely due to bad calibration constants.";

struct Model {
    const char* name;
    ICalibrationTransformatorPtr t;
};

// Every family; each quadratic relation fails somewhere in the vectors below
// (a time of 1e6 or beyond, a mass of -1e6), the FTMS15 linear cases everywhere.
std::vector<Model> models() {
    const ICalibrationConstantsPhysicalTOFPtr tof = test::tofPhysical(10, 1);
    const ICalibrationConstantsPhysicalPtr trap = createConstantsPhysicalVindrel(-20, 2);
    const ICalibrationConstantsPhysicalPtr window = createConstantsPhysicalFTMS(1e5, 4e5, 1001);
    return {
        {"TOFLinear", boost::make_shared<CalibrationTransformatorTOFLinear>(test::tof1(5, 400, 0), tof)},
        {"TOFQuadratic", boost::make_shared<CalibrationTransformatorTOFQuadratic>(test::tof1(5, 400, -1e-3), tof)},
        {"TOF2Linear", boost::make_shared<CalibrationTransformatorTOF2Linear>(test::tof2(5, 400, 0, 0, 0.01), tof)},
        {"TOF2Quadratic",
         boost::make_shared<CalibrationTransformatorTOF2Quadratic>(test::tof2(5, 400, -1e-3, 0, 0.01), tof)},
        {"TOF2Cubic", boost::make_shared<CalibrationTransformatorTOF2Cubic>(test::tof2(5, 400, -1e-3, 1e-6, 0.01), tof)},
        {"TOF2CubicWithoutC3",
         boost::make_shared<CalibrationTransformatorTOF2Cubic>(test::tof2(5, 400, 1e-3, 0, 0.01), tof)},
        {"VindrelLinear",
         boost::make_shared<CalibrationTransformatorVindrelLinear>(createConstantsFunctionalVindrel(1, 2, 0), trap)},
        {"VindrelQuadratic", boost::make_shared<CalibrationTransformatorVindrelQuadratic>(
                                 createConstantsFunctionalVindrel(1, 2, 1e-3), trap)},
        {"Linear", boost::make_shared<CalibrationTransformatorLinear>(
                       boost::make_shared<Constants::CalibrationConstantsFunctionalLinear>(100, 0.5), trap)},
        {"FTMS04", boost::make_shared<CalibrationTransformatorFTMS04>(createConstantsFunctionalFTMS04(2, 1e6), window)},
        {"FTMS15", boost::make_shared<CalibrationTransformatorFTMS15>(
                       createConstantsFunctionalFTMS1356(-3e4, 2, 1e6, 1), window)},
        {"FTMS15NegativeSlope", boost::make_shared<CalibrationTransformatorFTMS15>(
                                    createConstantsFunctionalFTMS1356(0, 2, -1e6, 1), window)},
        {"FTMS15Constant",
         boost::make_shared<CalibrationTransformatorFTMS15>(createConstantsFunctionalFTMS1356(0, 2, 0, 1), window)},
    };
}

// One batch form: the batch itself into got (on doubles, ints widened exactly;
// got keeps what the batch wrote when it throws) and the scalar conversion it
// applies to each element.
struct Form {
    const char* name;
    bool inPlace;
    std::function<void(const ICalibrationTransformator&, const std::vector<double>&, std::vector<double>&)> batch;
    std::function<double(const ICalibrationTransformator&, double)> scalar;
};

typedef ICalibrationTransformator T;
typedef void (T::*InPlace)(std::vector<double>&) const;
typedef void (T::*Copy)(const std::vector<double>&, std::vector<double>&) const;
typedef double (T::*Scalar)(double) const;
typedef void (T::*ToInts)(const std::vector<double>&, std::vector<int>&) const;
typedef int (T::*ScalarToInt)(double) const;
typedef void (T::*FromInts)(const std::vector<int>&, std::vector<double>&) const;
typedef double (T::*ScalarFromInt)(int) const;

// In place and copy of one double-to-double conversion.
void addBoth(std::vector<Form>& forms, const char* name, InPlace inPlace, Copy copy, Scalar scalar) {
    const auto element = [scalar](const T& t, double x) { return (t.*scalar)(x); };
    forms.push_back({name, true,
                     [inPlace](const T& t, const std::vector<double>& in, std::vector<double>& got) {
                         got = in;
                         (t.*inPlace)(got);
                     },
                     element});
    forms.push_back({name, false,
                     [copy](const T& t, const std::vector<double>& in, std::vector<double>& got) {
                         got.assign(3, 42.0);
                         (t.*copy)(in, got);
                     },
                     element});
}

void addToInts(std::vector<Form>& forms, const char* name, ToInts batch, ScalarToInt scalar) {
    forms.push_back({name, false,
                     [batch](const T& t, const std::vector<double>& in, std::vector<double>& got) {
                         std::vector<int> out(3, 42);
                         try {
                             (t.*batch)(in, out);
                         } catch (...) {
                             got.assign(out.begin(), out.end());
                             throw;
                         }
                         got.assign(out.begin(), out.end());
                     },
                     [scalar](const T& t, double x) { return static_cast<double>((t.*scalar)(x)); }});
}

void addFromInts(std::vector<Form>& forms, const char* name, FromInts batch, ScalarFromInt scalar) {
    forms.push_back({name, false,
                     [batch](const T& t, const std::vector<double>& in, std::vector<double>& got) {
                         got.assign(3, 42.0);
                         (t.*batch)(std::vector<int>(in.begin(), in.end()), got);
                     },
                     [scalar](const T& t, double x) { return (t.*scalar)(static_cast<int>(x)); }});
}

std::vector<Form> forms() {
    std::vector<Form> f;
    addBoth(f, "MassesToRaws", &T::MassesToRaws, &T::MassesToRaws, &T::MassToRaw);
    addBoth(f, "RawsToMasses", &T::RawsToMasses, &T::RawsToMasses, &T::RawToMass);
    addBoth(f, "MassesToDIndices", &T::MassesToDIndices, &T::MassesToDIndices, &T::MassToDIndex);
    addBoth(f, "DIndicesToMasses", &T::DIndicesToMasses, &T::DIndicesToMasses, &T::DIndexToMass);
    addBoth(f, "DIndicesToRaws", &T::DIndicesToRaws, &T::DIndicesToRaws, &T::DIndexToRaw);
    addBoth(f, "RawsToDIndices", &T::RawsToDIndices, &T::RawsToDIndices, &T::RawToDIndex);
    addToInts(f, "MassesToIndices", &T::MassesToIndices, &T::MassToIndex);
    addToInts(f, "RawsToIndices", &T::RawsToIndices, &T::RawToIndex);
    addFromInts(f, "IndicesToMasses", &T::IndicesToMasses, &T::IndexToMass);
    addFromInts(f, "IndicesToRaws", &T::IndicesToRaws, &T::IndexToRaw);
    // The range of the input's first to last index (the inputs of index forms ascend by one).
    f.push_back({"IndexRangeToMasses", false,
                 [](const T& t, const std::vector<double>& in, std::vector<double>& got) {
                     got.clear();
                     t.IndexRangeToMasses(static_cast<int>(in.front()), static_cast<int>(in.back()), got);
                 },
                 [](const T& t, double x) { return t.IndexToMass(static_cast<int>(x)); }});
    return f;
}

bool isIndexForm(const Form& form) { return form.name[0] == 'I'; }

// The inputs of a form: n values over the range of its input axis, with a NaN,
// both zeros and huge values among them, and optionally values that the
// quadratic relations cannot convert: two at 7/10 of the way, or for indices the
// last tenth.
std::vector<double> inputs(const Form& form, std::size_t n, bool failing) {
    std::vector<double> v(n);
    if (isIndexForm(form)) {
        // The time-of-flight quadratics fail from a time of about 1e5 + 5 (index 1e5 - 5) on.
        const double start = failing ? 1e5 - 5 - 0.9 * static_cast<double>(n) : -3;
        for (std::size_t i = 0; i < n; ++i)
            v[i] = start + static_cast<double>(i);
        return v;
    }
    const bool masses = std::string(form.name).find("Masses") == 0;
    for (std::size_t i = 0; i < n; ++i)
        v[i] = masses ? -5 + 2.713 * static_cast<double>(i) : -20 + 1.0371 * static_cast<double>(i);
    const double specials[] = {std::numeric_limits<double>::quiet_NaN(), -0.0, 0.0, 1e300, -1e300, 1e-300};
    for (std::size_t k = 0; k < sizeof specials / sizeof specials[0] && 3 * k + 1 < n; ++k)
        v[3 * k + 1] = specials[k];
    if (failing) {
        const std::size_t at = n * 7 / 10;
        v[at] = masses ? -1e6 : 1e6;
        v[at + 1] = masses ? -INFINITY : INFINITY;
    }
    return v;
}

std::string outcome(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return std::string("runtime_error: ") + e.what();
    } catch (const std::logic_error& e) {
        return std::string("logic_error: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("other: ") + e.what();
    }
    return "ok";
}

// The same bits; any two NaNs count as equal, since which NaN an operation
// with two NaN operands returns depends on the order the compiler gives them.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

// What an element the batch did not reach holds: its input in place, zero in a copy.
double untouched(const Form& form, double input) { return form.inPlace ? input : 0.0; }

// The scalar path over one input: each element's value or failure, and the
// failure of the first element that fails.
struct ScalarPath {
    std::vector<double> value;
    std::vector<bool> fails;
    std::size_t reached = 0;  // the first failing element, or n
    std::string firstFailure = "ok";
};

ScalarPath scalarPath(const Model& model, const Form& form, const std::vector<double>& in) {
    ScalarPath s;
    s.value.resize(in.size());
    s.fails.resize(in.size());
    s.reached = in.size();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const std::string own = outcome([&] { s.value[i] = form.scalar(*model.t, in[i]); });
        s.fails[i] = own != "ok";
        if (s.fails[i] && s.reached == in.size()) {
            s.reached = i;
            s.firstFailure = own;
        }
    }
    return s;
}

// How many cases of each kind ran: clean, failing serially, failing in parallel.
struct Tally {
    int clean = 0, serial = 0, parallel = 0;
};

void checkBatch(const Model& model, const Form& form, const std::vector<double>& in, const ScalarPath& expected,
                const std::string& where, Tally& tally) {
    const std::size_t n = in.size();
    std::vector<double> got;
    const std::string result = outcome([&] { form.batch(*model.t, in, got); });
    const bool range = std::string(form.name) == "IndexRangeToMasses";
    if (expected.firstFailure == "ok") {
        ++tally.clean;
        ASSERT_EQ(result, "ok") << where;
        ASSERT_EQ(got.size(), n) << where;
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_TRUE(sameBits(got[i], expected.value[i]))
                << where << " element " << i << " input " << in[i] << ": " << got[i] << " against "
                << expected.value[i];
        return;
    }
    if (n < (range ? 8u : 100u)) {
        // The element's own error, the elements before it converted, the rest as they were.
        ++tally.serial;
        ASSERT_EQ(result, expected.firstFailure) << where;
        ASSERT_EQ(got.size(), range ? expected.reached : n) << where;
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(sameBits(got[i], i < expected.reached ? expected.value[i] : untouched(form, in[i])))
                << where << " element " << i;
        return;
    }
    // In parallel the batch error; an element is its scalar value or as it was,
    // and a failing element as it was.
    ++tally.parallel;
    ASSERT_EQ(result, kBatchFailed) << where;
    ASSERT_EQ(got.size(), n) << where;
    for (std::size_t i = 0; i < n; ++i) {
        const double before = untouched(form, in[i]);
        if (expected.fails[i])
            ASSERT_TRUE(sameBits(got[i], before)) << where << " failing element " << i << " was written";
        else
            ASSERT_TRUE(sameBits(got[i], before) || sameBits(got[i], expected.value[i])) << where << " element " << i;
    }
}

class BatchKernelTest : public ::testing::Test {
protected:
    // Teams of the asked size, whatever the measured work says, so that every team
    // size runs the kernels in the parallel loop.
    void SetUp() override { savedForceTeams_ = Functors::forceTeamsForTests(true); }
    void TearDown() override {
        Functors::forceKernelTarget(Functors::supportedKernelTarget());
        Functors::forceTeamsForTests(savedForceTeams_);
        omp_set_num_threads(1);
    }
    bool savedForceTeams_ = false;
};

TEST_F(BatchKernelTest, EveryTargetAndTeamGivesTheScalarValuesAndFailures) {
    const int supported = static_cast<int>(Functors::supportedKernelTarget());
    Tally tally;
    for (const Model& model : models())
        for (const Form& form : forms())
            for (const std::size_t n : {std::size_t(5), std::size_t(99), std::size_t(600)})
                for (const bool failing : {false, true}) {
                    const std::vector<double> in = inputs(form, n, failing);
                    const ScalarPath expected = scalarPath(model, form, in);
                    for (int target = 0; target <= supported; ++target) {
                        Functors::forceKernelTarget(static_cast<KernelTarget>(target));
                        for (const int threads : {1, 2, 4, 8}) {
                            // Below every threshold the team takes no part.
                            if (n < 8 && threads > 1)
                                break;
                            omp_set_num_threads(threads);
                            checkBatch(model, form, in, expected,
                                       std::string(model.name) + " " + form.name +
                                           (form.inPlace ? " in place" : "") + " n=" + std::to_string(n) +
                                           (failing ? " failing" : "") + " target " +
                                           Functors::kernelTargetName(static_cast<KernelTarget>(target)) +
                                           " threads " + std::to_string(threads),
                                       tally);
                        }
                    }
                }
    // Each rule ran on many cases.
    EXPECT_GT(tally.clean, 1000);
    EXPECT_GT(tally.serial, 50);
    EXPECT_GT(tally.parallel, 50);
}

// Inside an enclosing parallel region a batch runs serially, also through the
// kernels: a failing element gives its own error there.
TEST_F(BatchKernelTest, NestedBatchesKeepTheSerialRule) {
    const Model tof2 = models()[4];
    std::vector<double> v(1000, 500.0);
    v[900] = 1e6;
    std::string nested;
    std::vector<double> copy;
#pragma omp parallel num_threads(2)
    {
#pragma omp single
        {
            copy = v;
            nested = outcome([&] { tof2.t->RawsToMasses(copy); });
        }
    }
    EXPECT_EQ(nested, "logic_error: complex valued solution in computation due to invalid calibration "
                      "constants/value range");
    const double converted = tof2.t->RawToMass(500.0);
    EXPECT_TRUE(sameBits(copy[899], converted));
    EXPECT_TRUE(sameBits(copy[900], 1e6));
    EXPECT_TRUE(sameBits(copy[901], 500.0));
}

} // namespace
