// The flight-time polynomials of the two time-of-flight families, read from
// their stored constants (c1 in the stored form 1e12 / C1).
#include "calibration-core/transformation/tof/TimeOfFlightTransformator.h"

#include "diagnostics/ThrowHelpers.h"

#include <boost/pointer_cast.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

namespace {
// Turns stored functional constants into the flight-time polynomial from which the models get
// their mass ranges. Each family casts the constants to its own interface, raises
// std::invalid_argument when that fails, and converts c1 from its stored form; ofOrder then hands
// the leading coefficients to Vigra.
[[noreturn]] void throwNotOfFamily(const char* family) {
    MIVO_THROW(std::invalid_argument(std::string("mivo::calibration::Transformation::flightTime(const "
                                                 "ICalibrationConstantsFunctionalPtr funConsts): funConsts is not "
                                                 "of type ") +
                                     family + "."));
}
} // namespace

vigra::Polynomial<double> FlightTimePolynomial::ofOrder(unsigned order) const {
    vigra::Polynomial<double> p(order, 1e-14);
    // The order must not exceed 3, as c has four entries. A lower order simply drops the higher
    // terms, which is how the cubic model gets its quadratic approximation.
    for (unsigned i = 0; i <= order; ++i)
        p[i] = c[i];
    return p;
}

FlightTimePolynomial TOF1Family::flightTime(const ICalibrationConstantsFunctionalPtr& functional) {
    const ICalibrationConstantsFunctionalTOF1Ptr tof1 =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(functional);
    if (!tof1)
        throwNotOfFamily("ICalibrationConstantsFunctionalTOF1");
    // A stored C1 of 1e10 gives 1e12 / 1e10 = 100 and so c[1] = 10.
    return FlightTimePolynomial{{tof1->GetC0(), std::sqrt(1e12 / tof1->GetC1()), tof1->GetC2(), 0.0}, 0.0};
}

FlightTimePolynomial TOF2Family::flightTime(const ICalibrationConstantsFunctionalPtr& functional) {
    const ICalibrationConstantsFunctionalTOF2Ptr tof2 =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(functional);
    // An empty pointer fails the cast too and raises the same exception.
    if (!tof2)
        throwNotOfFamily("ICalibrationConstantsFunctionalTOF2");
    return FlightTimePolynomial{{tof2->GetC0(), std::sqrt(1e12 / tof2->GetC1()), tof2->GetC2(), tof2->GetC3()},
                                tof2->GetDm()};
}

}}} // namespace mivo::calibration::Transformation
