// The HPC decorator: building the correction function from the polynomial, its
// evaluation and inversion, the batch forms, the HPC record and the dump.
#include "calibration-core/transformation/hpc/CalibrationTransformatorHPC.h"

#include "calibration-core/Clone.h"
#include "calibration-core/legacycalibration/CalibrationBlocks.h"
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"
#include "calibration-core/transformation/linear/CalibrationTransformatorLinear.h"
#include "calibration-core/transformation/policies/BatchTeam.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// Converts between the mass of an inner model and a precise mass, using the correction function
// that SetPolynomial builds from the coefficients and the mass range. The scalar forward
// conversion evaluates that function; the scalar inverse tries one correction step and falls back
// to a bracketed search. The batch forms run the same scalar conversions through convertAll, which
// decides how failures surface. The copy constructor duplicates the finished function instead of
// going through SetPolynomial. Without a function, or with the flag off, both directions return
// their input.
const char* const kBatchFailure = "a transformation failed, most likely due to bad calibration constants";
const char* const kForwardBatchFailure = "HPC transformation failed, most likely due to bad calibration constants";

// One conversion per element; inside an enclosing parallel region serially with
// the element's own exception, otherwise one static-schedule loop on the team that
// BatchTeam chooses (none where the work does not pay for one), whose failures are
// gathered and reported once after it.
template <class Convert>
void convertAll(const std::vector<double>& in, std::vector<double>& out, bool inPlace, const char* failure,
                Convert convert) {
    // Unless the call is in place, in and out must be distinct vectors: clearing out would empty
    // an aliased input before it is read.
    if (!inPlace)
        out.clear();
    // If convert throws in this branch, a separate out holds just the results before the failing
    // element, and an in-place vector keeps its unconverted tail.
    if (omp_in_parallel()) {
        if (inPlace) {
            for (double& v : out)
                v = convert(v);
        } else {
            out.reserve(in.size());
            for (const double v : in)
                out.push_back(convert(v));
        }
        return;
    }
    if (!inPlace)
        out.resize(in.size());
    const std::int64_t n = static_cast<std::int64_t>(in.size());
    // Atomic because several threads of the team may set it at the same time.
    std::atomic<bool> failed(false);
    const auto serial = [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i) {
            // An exception must not leave an OpenMP region, as that ends the process, so it is
            // caught per element. The failing element keeps what it held: 0.0 in a freshly sized
            // out, its input value in place.
            try {
                out[static_cast<std::size_t>(i)] = convert(in[static_cast<std::size_t>(i)]);
            } catch (...) {
                failed.store(true);
            }
        }
    };
    const auto region = [&](std::int64_t first, std::int64_t last, int team) {
#pragma omp parallel num_threads(team)
        {
#pragma omp for nowait
            // Each element is its own serial call, which catches its failure, so the loop always
            // runs to its end. The nowait is harmless because the parallel region ends with a
            // barrier anyway.
            for (std::int64_t i = first; i < last; ++i)
                serial(i, i + 1);
        }
    };
    Functors::runWithTeam(n, serial, region);
    // Reported after the work, once however many elements failed; by then the other elements have
    // been converted.
    if (failed.load())
        MIVO_THROW_WITH_LOCATION(std::logic_error(failure));
}

} // namespace

// A null polynomial makes SetPolynomial throw std::invalid_argument, so no decorator comes into
// being without one.
CalibrationTransformatorHPC::CalibrationTransformatorHPC(const ICalibrationTransformatorPtr& decorated,
                                                         const ICalibrationPolynomialHPCPtr& polynomial)
    : MassCorrectingDecorator(CloneTransformator(decorated)) {
    SetPolynomial(polynomial);
}

CalibrationTransformatorHPC::CalibrationTransformatorHPC(const ICalibrationPolynomialHPCPtr& polynomial)
    : MassCorrectingDecorator(createDefaultTransformatorLinear()) {
    SetPolynomial(polynomial);
}

// The virtual bases are initialised here because the most derived class must do so; left out, they
// would be default constructed. The function is null when the source never had coefficients, hence
// the guard before dereferencing it.
CalibrationTransformatorHPC::CalibrationTransformatorHPC(const CalibrationTransformatorHPC& other)
    : ICloneable(other), ICalibrationTransformator(other), ICalibrationTransformatorDecorator(other), ICalibrationTransformatorHPC(other),
      ICalibrationSerializationTransformators(other), wyrlegacy::ICalibSerialization(other),
      MassCorrectingDecorator(CloneTransformator(other.GetDecoratedTransformator())), m_minMass(other.m_minMass),
      m_maxMass(other.m_maxMass),
      m_function(other.m_function ? boost::make_shared<math::CFunction>(*other.m_function)
                                  : boost::shared_ptr<math::CFunction>()),
      m_polynomial(calibration::Clone(other.m_polynomial)), m_active(other.m_active), m_hpcParameter(other.m_hpcParameter) {}

boost::shared_ptr<ICloneable> CalibrationTransformatorHPC::Clone() const {
    return boost::make_shared<CalibrationTransformatorHPC>(*this);
}

// Hands out a copy, so changing it has no effect on conversions until it is passed back to
// SetPolynomial. The qualified name is needed because the member Clone hides the free function.
ICalibrationPolynomialHPCPtr CalibrationTransformatorHPC::GetPolynomial() const {
    return calibration::Clone(m_polynomial);
}

void CalibrationTransformatorHPC::SetPolynomial(const ICalibrationPolynomialHPCPtr& polynomial) {
    if (!polynomial)
        MIVO_THROW(std::invalid_argument("CalibrationTransformatorHPC::SetPolynomial: no HPC polynomial given"));
    m_polynomial = calibration::Clone(polynomial);
    const std::vector<double> c = m_polynomial->GetCoefficients();
    if (c.empty())
        return;
    m_minMass = m_polynomial->GetMinMass();
    m_maxMass = m_polynomial->GetMaxMass();
    std::vector<double> x{m_minMass, m_maxMass, 1.0};
    // g(p) = p + sum of c_i p^i inside the range.
    std::vector<double> y(c);
    // Adding 1 to the linear coefficient supplies the p term: {0.1, 0.002, 0.3} becomes {0.1,
    // 1.002, 0.3}. A lone constant {0.1} has no linear term yet and becomes {0.1, 1.0}.
    if (y.size() >= 2)
        y[1] += 1.0;
    else
        y.push_back(1.0);
    int status = 0;
    m_function = boost::make_shared<math::CFunction>(math::CFunction::POLYNOM_HPC_EXT, x, y, status);

    // The third range parameter depends on the correction at both ends of the range, which
    // PreciseMassToMass can only give once a function exists. So a first one is built with 1.0,
    // measured here, and replaced below.
    const double a = PreciseMassToMass(m_minMass) - m_minMass;
    const double b = PreciseMassToMass(m_maxMass) - m_maxMass;
    const double d = (b > a) ? b : a;
    // With d = 2 this gives about 0.68 / 4 = 0.17. With d = 0.5 it gives about 2.72, which is
    // capped at 1. A zero d divides to infinity and is capped as well, and NaN also becomes 1.
    double k = (std::exp(1.0) * 0.25) / (d * d);
    k = (std::isnan(k) || k > 1.0) ? 1.0 : k;
    x[2] = k;
    m_function = boost::make_shared<math::CFunction>(math::CFunction::POLYNOM_HPC_EXT, x, y, status);
}

double CalibrationTransformatorHPC::PreciseMassToMass(double preciseMass) const {
    return corrects() ? (*m_function)(preciseMass, 1) : preciseMass;
}

double CalibrationTransformatorHPC::MassToPreciseMass(double mass) const {
    if (!corrects())
        return mass;
    const math::CFunction& g = *m_function;
    // One step of fixed-point inversion: subtract the correction found at mass itself. If g adds
    // 0.001 near 1000, then g(1000) = 1000.001 and x1 = 999.999, which maps back to 1000.
    const double x1 = (mass - g(mass, 1)) + mass;
    // The tolerance is absolute, in mass units, and applies to the forward image of x1. A round
    // trip through this shortcut therefore agrees to within 1e-5, not exactly.
    if (std::fabs(mass - g(x1, 1)) < 1e-5)
        return x1;
    // The window spans the size of the correction at either end, so that large
    // negative corrections invert too.
    const double w = std::max(std::max(m_hpcParameter, 2 * std::fabs(g(m_maxMass, 1) - m_maxMass)),
                              2 * std::fabs(g(m_minMass, 1) - m_minMass));
    bool ok = false;
    double residual = 0.0;
    const double x = g.Inverse(mass, mass - w, mass + w, ok, residual);
    // Callers of the scalar form see this message; a batch outside a parallel region replaces it
    // with its own.
    if (!ok)
        MIVO_THROW_WITH_LOCATION(std::logic_error("hpc polynomial could not be inverted in a unique way"));
    return x;
}

void CalibrationTransformatorHPC::PreciseMassesToMasses(const std::vector<double>& preciseMasses,
                                                        std::vector<double>& masses) const {
    convertAll(preciseMasses, masses, false, kForwardBatchFailure,
               [this](double p) { return PreciseMassToMass(p); });
}

void CalibrationTransformatorHPC::MassesToPreciseMasses(const std::vector<double>& masses,
                                                        std::vector<double>& preciseMasses) const {
    convertAll(masses, preciseMasses, false, kBatchFailure, [this](double m) { return MassToPreciseMass(m); });
}

// The same vector serves as input and output, so the in-place flag must be true to keep convertAll
// from clearing it.
void CalibrationTransformatorHPC::PreciseMassesToMasses(std::vector<double>& values) const {
    convertAll(values, values, true, kBatchFailure, [this](double p) { return PreciseMassToMass(p); });
}

void CalibrationTransformatorHPC::MassesToPreciseMasses(std::vector<double>& values) const {
    convertAll(values, values, true, kBatchFailure, [this](double m) { return MassToPreciseMass(m); });
}

// Just the polynomial is handed to the comparison; the active flag and the HPC parameter are not
// passed.
bool CalibrationTransformatorHPC::HasEqualCorrection(const ICalibrationTransformatorConstPtr& other) const {
    return hasEqualPolynomial<ICalibrationTransformatorHPC>(m_polynomial, other);
}

std::string CalibrationTransformatorHPC::ToString() const {
    std::ostringstream os;
    os << "CalibrationTransformatorHPC[ " << GetSerializationPrefix() << std::endl;
    if (GetDecoratedTransformator())
        os << GetDecoratedTransformator()->ToString() << std::endl;
    if (m_polynomial)
        os << m_polynomial->ToString() << std::endl;
    os << "] " << std::endl;
    return os.str();
}

void CalibrationTransformatorHPC::SerializeToBlob(std::vector<unsigned char>& blob) const {
    const ICalibrationTransformatorConstPtr self = shared_from_this();
    wyrlegacy::CALIBRATION::HPCCalibrationBlock record;
    // Mapping comes before any copying or writing, so a refused record ends the call early.
    CCOConversionUtil::MapCCO2ZOR(record, self);
    // Both blocks are appended to a copy, the inner model's first and this record after it. The
    // final swap publishes them together, so an exception in between leaves the caller's blob
    // unchanged.
    std::vector<unsigned char> out(blob);
    decoratedSerialization().SerializeToBlob(out);
    wyrlegacy::CALIBRATION::CalibBlobWriteAccess access(out);
    wyrlegacy::CALIBRATION::WriteBlock(access, record);
    blob.swap(out);
}

// Calls the inner SerializeToString, not its data-only form, and adds nothing about the polynomial
// here.
void CalibrationTransformatorHPC::SerializeDataToString(std::string& text) const {
    decoratedSerialization().SerializeToString(text);
}

}}} // namespace mivo::calibration::Transformation
