// TOF utilities: the c1 conversion and the main TOF coefficients of a
// transformator's functional constants.
#include "calibration-core/utilities/CalibrationTOFUtilities.h"

#include "calibration-core/constants/tof/ICalibrationConstantsFunctionalTOF1.h"
#include "calibration-core/constants/tof/TOFComputationView.h"
#include "calibration-core/constants/tof2/ICalibrationConstantsFunctionalTOF2.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace mivo { namespace calibration {

namespace Utilities {

namespace {

// Reads and writes the main time-of-flight coefficients through a transformator's functional
// constants. The overload picks the family: three coefficients work on the TOF1 interface, five on
// the TOF2 interface. Each accessor first obtains the constants through this helper and throws
// std::invalid_argument if it yields nothing, before any coefficient is read or written. The
// setters then hand the changed constants back to the transformator. A null transformator, null
// constants and constants of another family all come back as the same empty pointer.
template <class Family>
boost::shared_ptr<Family> functionalConstantsAs(const ICalibrationTransformatorPtr& transformer) {
    if (!transformer)
        return boost::shared_ptr<Family>();
    return boost::dynamic_pointer_cast<Family>(transformer->GetFunctionalConstants());
}

// These tabs are part of the message text of the five-value getter, so code that compares the
// whole message depends on their number.
const std::string kTabs12(12, '\t');

} // namespace

// Builds a new object and copies nothing from this one; a field added to the class would have to
// be carried over here.
boost::shared_ptr<ICloneable> CalibrationTOFUtilities::Clone() const {
    return boost::make_shared<CalibrationTOFUtilities>();
}

// Shares one function with StoredToC1, so a round trip returns x only as far as that function is
// its own inverse. A form such as k / x has this property: with k = 12, 3 becomes 4 and 4 becomes
// 3 again.
double CalibrationTOFUtilities::C1ToStored(double x) {
    return Constants::convertTOFC1(x);
}

double CalibrationTOFUtilities::StoredToC1(double x) {
    return Constants::convertTOFC1(x);
}

void CalibrationTOFUtilities::GetMainCalibConstants(ICalibrationTransformatorPtr transformer, double& c0, double& c1,
                                                    double& c2) {
    const ICalibrationConstantsFunctionalTOF1Ptr tof =
        functionalConstantsAs<ICalibrationConstantsFunctionalTOF1>(transformer);
    // The check covers a null transformator too, which therefore gets the same message about the
    // wrong type. The outputs are assigned after it, so the caller's variables keep their values
    // when it throws.
    if (!tof)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::CalibrationTOFUtilities::GetMainCalibConstants( " + std::string(5, '\t') +
            "ICalibrationTransformatorPtr transformer, double & c0, double & c1, double & c2)\n"
            ": calibration transformer is not of type ICalibrationConstantsFunctionalTOF1Ptr"));
    c0 = tof->GetC0();
    c1 = tof->GetC1();
    c2 = tof->GetC2();
}

void CalibrationTOFUtilities::GetMainCalibConstants(ICalibrationTransformatorPtr transformer, double& c0, double& c1,
                                                    double& c2, double& c3, double& dm) {
    const ICalibrationConstantsFunctionalTOF2Ptr tof2 =
        functionalConstantsAs<ICalibrationConstantsFunctionalTOF2>(transformer);
    // What counts is the interface of the constants, not the class of the transformator, so any
    // model holding TOF2 constants passes.
    if (!tof2)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::CalibrationTOFUtilities::GetMainCalibConstants(" + kTabs12 +
            "ICalibrationTransformatorPtr transformer, double & c0, double & c1, double & c2, double & c3, double & "
            "dm)\n: " +
            kTabs12 + "calibration transformer is not of type ICalibrationConstantsFunctionalTOF2Ptr."));
    c0 = tof2->GetC0();
    c1 = tof2->GetC1();
    c2 = tof2->GetC2();
    c3 = tof2->GetC3();
    dm = tof2->GetDm();
}

void CalibrationTOFUtilities::SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0, double c1,
                                                    double c2) {
    const ICalibrationConstantsFunctionalTOF1Ptr tof =
        functionalConstantsAs<ICalibrationConstantsFunctionalTOF1>(transformer);
    if (!tof)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::CalibrationTOFUtilities::SetMainCalibConstants(ICalibrationTransformatorPtr "
            "transformer, double c0, double c1, double c2)\n"
            ": calibration transformer not of type ICalibrationConstantsFunctionalTOF1Ptr."));
    // Only these three values are replaced; whatever else the constants object holds stays,
    // because the fetched object is modified and not built anew.
    tof->SetC0(c0);
    tof->SetC1(c1);
    tof->SetC2(c2);
    // Handing the object back makes the transformator take the values through its own setter, so
    // the update does not rest on the getter having returned the very object it holds. It comes
    // after the last coefficient so that the setter receives the complete set.
    transformer->SetFunctionalConstants(tof);
}

void CalibrationTOFUtilities::SetMainCalibConstants(ICalibrationTransformatorPtr transformer, double c0, double c1,
                                                    double c2, double c3, double dm) {
    const ICalibrationConstantsFunctionalTOF2Ptr tof2 =
        functionalConstantsAs<ICalibrationConstantsFunctionalTOF2>(transformer);
    if (!tof2)
        MIVO_THROW(std::invalid_argument(
            "mivo::calibration::CalibrationTOFUtilities::SetMainCalibConstants(ICalibrationTransformatorPtr "
            "transformer, double c0, double c1, double c2, double c3, double dm)\n"
            ": calibration transformer not of type ICalibrationConstantsFunctionalTOF2Ptr."));
    // All five are written before the hand-over below, since together they describe one curve: a
    // new dm with the old c1 to c3 would give different masses from either set.
    tof2->SetC0(c0);
    tof2->SetC1(c1);
    tof2->SetC2(c2);
    tof2->SetC3(c3);
    tof2->SetDm(dm);
    transformer->SetFunctionalConstants(tof2);
}

} // namespace Utilities

// Callers receive the interface pointer and need not know the concrete class; each call makes a
// separate object.
ICalibrationTOFUtilitiesPtr createCalibrationTOFUtilities() {
    return boost::make_shared<Utilities::CalibrationTOFUtilities>();
}

}} // namespace mivo::calibration
