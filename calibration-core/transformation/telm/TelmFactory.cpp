// The factory's creators of the TOF/TOF models from plain numbers: a TOF
// transformator from the first five, the polynomial filled through its setters.
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"

#include "calibration-core/transformation/CalibrationObjectMakers.h"
#include "calibration-core/transformation/ICalibrationTransformatorHPC.h"
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"
#include "calibration-core/transformation/hpc/CalibrationPolynomialHPC.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM1.h"
#include "calibration-core/transformation/telm/CalibrationPolynomialTELM2.h"
#include "calibration-core/transformation/telm/CalibrationTransformatorTELM1.h"
#include "calibration-core/transformation/telm/CalibrationTransformatorTELM2.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

namespace mivo { namespace calibration { namespace Transformation {

// Builds complete TOF/TOF transformators from plain numbers. Each creator makes the inner
// time-of-flight model from the first five values, fills a default polynomial through its setters
// and hands both to the maker of the matching model. The HPC variant does not repeat this: it
// calls the plain TELM creator and wraps the result in a decorator with its own polynomial.
ICalibrationTransformatorPtr CalibrationTransformatorFactory::createTransformatorTelm(
    double timeDelay, double timeBase, double c0, double c1, double c2, double parentMass, double telmTime,
    const std::vector<double>& telmCoefficients, double calibrationParentMass, double minCalibTime,
    double maxCalibTime, int minIndex, int maxIndex) const {
    const ICalibrationTransformatorPtr tof = createTransformatorTof(timeDelay, timeBase, c0, c1, c2);
    const ICalibrationPolynomialTELM1Ptr polynomial = createDefaultPolynomialTELM1();
    polynomial->SetTelmCoefficients(telmCoefficients);
    // The calibrated time range is stored twice, here as the polynomial's argument range and below
    // as its calib times, so both pairs start out equal.
    polynomial->SetMinArg(minCalibTime);
    polynomial->SetMaxArg(maxCalibTime);
    polynomial->SetCalibrationParentMass(calibrationParentMass);
    polynomial->SetParentMass(parentMass);
    polynomial->SetTelmTime(telmTime);
    // No separate correction time is passed in, so it starts as the TELM time. The text reader, in
    // contrast, reads the two as separate fields.
    polynomial->SetCorrectionTime(telmTime);
    polynomial->SetMinCalibTime(minCalibTime);
    polynomial->SetMaxCalibTime(maxCalibTime);
    polynomial->SetMinIndex(minIndex);
    polynomial->SetMaxIndex(maxIndex);
    // The index range given here is always meant to count, even 0 to 0; the TELM2 creator below
    // decides this differently.
    polynomial->SetIgnoreIndexBounds(false);
    return createTransformatorTELM1(polynomial, tof);
}

// Differs from the TELM creator in that the polynomials arrive as legacy records and have to be
// converted first, and in how it judges the index range.
ICalibrationTransformatorPtr CalibrationTransformatorFactory::createTransformatorTelm2(
    double timeDelay, double timeBase, double c0, double c1, double c2,
    const std::vector<wyrlegacy::CCalibPolynomial>& parents, const wyrlegacy::CCalibPolynomial& global,
    const std::vector<double>& vc0Coefficients, int interpolationMode, double measuredParentMass, double telmTime,
    int minIndex, int maxIndex) const {
    const ICalibrationTransformatorPtr tof = createTransformatorTof(timeDelay, timeBase, c0, c1, c2);
    const ICalibrationPolynomialTELM2Ptr polynomial = createDefaultPolynomialTELM2();
    polynomial->SetTelmTime(telmTime);
    polynomial->SetCorrectionTime(telmTime);
    polynomial->SetMinIndex(minIndex);
    polynomial->SetMaxIndex(maxIndex);
    // A range of 0 to 0 is taken as no range, so the bounds are ignored. With 0 and 5000 the flag
    // is false and the bounds stay in force, since both values have to be 0.
    polynomial->SetIgnoreIndexBounds(minIndex == 0 && maxIndex == 0);
    // The converted parents keep the order of the input records.
    ICalibrationPolynomialTELM2::PolynomialList list;
    list.reserve(parents.size());
    for (const wyrlegacy::CCalibPolynomial& record : parents)
        list.push_back(CCOConversionUtil::MapZOR2CCO(record));
    polynomial->SetParentPolynomials(list);
    polynomial->SetGlobalPolynomial(CCOConversionUtil::MapZOR2CCO(global));
    polynomial->SetInterpolationMode(interpolationMode);
    polynomial->SetMeasuredParentMass(measuredParentMass);
    polynomial->SetVC0Coefficients(vc0Coefficients);
    return createTransformatorTELM2(polynomial, tof);
}

ICalibrationTransformatorPtr CalibrationTransformatorFactory::createTransformatorTelmHpc(
    double timeDelay, double timeBase, double c0, double c1, double c2, double parentMass, double telmTime,
    const std::vector<double>& telmCoefficients, double calibrationParentMass, double minCalibTime,
    double maxCalibTime, int minIndex, int maxIndex, const std::vector<double>& hpcCoefficients, double hpcC0,
    double hpcC2, double hpcMinMass, double hpcMaxMass, bool useHpc) const {
    // The HPC layer goes on top of a finished TELM model, so all TELM arguments pass through
    // unchanged.
    const ICalibrationTransformatorPtr telm =
        createTransformatorTelm(timeDelay, timeBase, c0, c1, c2, parentMass, telmTime, telmCoefficients,
                                calibrationParentMass, minCalibTime, maxCalibTime, minIndex, maxIndex);
    const ICalibrationPolynomialPtr polynomial =
        boost::make_shared<CalibrationPolynomialHPC>(hpcCoefficients, hpcC0, hpcC2, hpcMinMass, hpcMaxMass);
    const ICalibrationTransformatorPtr decorator = createDecorator(TransformatorDecorator::HPC, telm, polynomial);
    // The decorator comes back as the general transformator type, and the switch exists only on
    // the HPC interface, hence the cast. It relies on the HPC decorator implementing that
    // interface. With useHpc false the HPC polynomial is still attached and only the active flag
    // is off.
    boost::dynamic_pointer_cast<ICalibrationTransformatorHPC>(decorator)->SetHPCActive(useHpc);
    return decorator;
}

}}} // namespace mivo::calibration::Transformation
