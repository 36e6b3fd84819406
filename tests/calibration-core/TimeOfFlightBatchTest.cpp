// Batches of the time-of-flight models: a million indices through every batch
// form give the scalar results bit for bit, and a team of eight threads gives
// what one thread gives.
#include "tests/calibration-core/TimeOfFlightFixtures.h"

#include "calibration-core/transformation/tof/CalibrationTransformatorTOFLinear.h"
#include "calibration-core/transformation/tof/CalibrationTransformatorTOFQuadratic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Cubic.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Linear.h"
#include "calibration-core/transformation/tof2/CalibrationTransformatorTOF2Quadratic.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <cstring>
#include <vector>

namespace {

using namespace mivo;
using namespace mivo::calibration;
using namespace mivo::calibration::Transformation;
using test::tof1;
using test::tof2;

// Samples per batch, held as int because it also serves as an index. Index ranges include both
// ends, so the range form below runs from 0 to kCount - 1.
const int kCount = 1000000;

// Flight times 10 to 1010 over the million samples; masses up to about 2500.
std::vector<ICalibrationTransformatorPtr> models() {
    // One physical constants object is handed to all five models, so they differ only in their
    // functional constants and in their class.
    const ICalibrationConstantsPhysicalTOFPtr physical = test::tofPhysical(10, 0.001);
    return {
        boost::make_shared<CalibrationTransformatorTOFLinear>(tof1(5, 400, 0), physical),
        boost::make_shared<CalibrationTransformatorTOFQuadratic>(tof1(5, 400, 1e-4), physical),
        boost::make_shared<CalibrationTransformatorTOF2Linear>(tof2(5, 400, 0, 0, 0.01), physical),
        boost::make_shared<CalibrationTransformatorTOF2Quadratic>(tof2(5, 400, -1e-3, 0, 0.01), physical),
        boost::make_shared<CalibrationTransformatorTOF2Cubic>(tof2(5, 400, 1e-3, 1e-6, 0.01), physical),
    };
}

// The sizes are compared first, so memcmp does not read past the shorter vector. Comparing bytes
// tells 0.0 from -0.0 and accepts equal NaN patterns, which == on doubles would not.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Every batch form of one model over the million indices, in one list.
std::vector<std::vector<double>> batches(const ICalibrationTransformator& t) {
    // The identity list 0, 1, 2 and so on makes the list form and the range form below convert the
    // same indices.
    std::vector<int> indices(kCount);
    for (int i = 0; i < kCount; ++i)
        indices[i] = i;
    // The slots must be filled in this order: the masses in out[0] are the input of out[2], and
    // out[2] is the input of out[3].
    std::vector<std::vector<double>> out(4);
    t.IndicesToMasses(indices, out[0]);
    t.IndexRangeToMasses(0, kCount - 1, out[1]);
    t.MassesToDIndices(out[0], out[2]);
    // The in-place call overwrites its argument, so it gets a copy and out[2] keeps the dindices
    // for the comparison.
    out[3] = out[2];
    t.DIndicesToMasses(out[3]);
    return out;
}

TEST(TimeOfFlightBatchTest, AMillionIndicesGiveTheScalarResultsBitForBit) {
    for (const ICalibrationTransformatorPtr& t : models()) {
        SCOPED_TRACE(t->ToString());
        const std::vector<std::vector<double>> batch = batches(*t);
        std::vector<double> masses(kCount), dindices(kCount), again(kCount);
        // The scalar calls follow the same chain as the batches, each stage fed by the one before.
        // A mass that differs in one bit can therefore show up in the later comparisons too.
        for (int i = 0; i < kCount; ++i) {
            masses[i] = t->IndexToMass(i);
            dindices[i] = t->MassToDIndex(masses[i]);
            again[i] = t->DIndexToMass(dindices[i]);
        }
        EXPECT_TRUE(sameBits(batch[0], masses));
        EXPECT_TRUE(sameBits(batch[1], masses));
        EXPECT_TRUE(sameBits(batch[2], dindices));
        EXPECT_TRUE(sameBits(batch[3], again));
        // The round trip lands on the indices it started from.
        EXPECT_NEAR(dindices[kCount / 2], kCount / 2, 1e-3);
    }
}

TEST(TimeOfFlightBatchTest, EightThreadsGiveWhatOneThreadGives) {
    // The OpenMP thread setting outlives the test, so it is put back at the end for the tests that
    // follow in the same process.
    const int saved = omp_get_max_threads();
    for (const ICalibrationTransformatorPtr& t : models()) {
        SCOPED_TRACE(t->ToString());
        omp_set_num_threads(1);
        const std::vector<std::vector<double>> one = batches(*t);
        // Eight is a request that the OpenMP runtime may answer with a smaller team; the expected
        // bits are the same either way.
        omp_set_num_threads(8);
        const std::vector<std::vector<double>> eight = batches(*t);
        for (std::size_t i = 0; i < one.size(); ++i)
            EXPECT_TRUE(sameBits(one[i], eight[i])) << "batch form " << i;
    }
    omp_set_num_threads(saved);
}

} // namespace
