// The legacy TOF/TOF blocks (types 7 and 8) and the polynomial record to and
// from the TELM models: the TOF model is rebuilt from the block's TOF record,
// the polynomial filled through its setters and prepared by the model.
#include "calibration-core/transformation/conversion/CCOConversionUtil.h"

#include "calibration-core/transformation/CalibrationObjectMakers.h"
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"
#include "calibration-core/transformation/telm/ICalibrationTransformatorTELM.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cstring>
#include <stdexcept>

namespace mivo { namespace calibration {

namespace CAL = wyrlegacy::CALIBRATION;

namespace {

// Rebuilds the inner time-of-flight model from five numbers of a block's head. One template serves
// both block types, since both heads are read with the same TOFFields positions.
template <class Head>
ICalibrationTransformatorPtr tofOfRecord(const Head& head, ICalibrationTransformatorFactoryPtr factory) {
    typedef CAL::TOFFields F;
    // The factory is optional. It is passed by value, so the default put in here stays local to
    // this call.
    if (!factory)
        factory = boost::make_shared<Transformation::CalibrationTransformatorFactory>();
    return factory->createTransformatorTof(head.f64(F::TIME_DELAY), head.f64(F::TIME_BASE), head.f64(F::C0),
                                           head.f64(F::C1), head.f64(F::C2));
}

// Counterpart of tofOfRecord(): the physical constants go into a separate TOF block first, whose
// bytes then become the start of the TELM head.
template <class Head>
void putTOFRecord(Head& head, const ICalibrationTransformatorConstPtr& transformator) {
    CAL::TOFCalibrationBlock tof;
    CCOConversionUtil::MapTOFPhysicalConstants2ZOR(transformator->GetPhysicalConstants(), tof);
    // Overwrites the first SIZE bytes of the head and nothing behind them. Callers set other
    // fields before this call, so those fields must lie outside that region.
    std::memcpy(head.bytes, tof.bytes, CAL::TOFCalibrationBlock::SIZE);
}

// Gets the polynomial of the wanted generation in two casts, first the transformator to the TELM
// face, then its polynomial to the requested type. A null transformator, a plain TOF model and the
// wrong generation all end in the same exception. The result is the held polynomial itself, not a
// copy, so the callers here only read from it.
template <class Polynomial>
boost::shared_ptr<Polynomial> polynomialOf(const ICalibrationTransformatorConstPtr& transformator, const char* what) {
    const auto telm = boost::dynamic_pointer_cast<const ICalibrationTransformatorTELM>(transformator);
    const boost::shared_ptr<Polynomial> polynomial =
        telm ? boost::dynamic_pointer_cast<Polynomial>(telm->GetPolynomial()) : boost::shared_ptr<Polynomial>();
    if (!polynomial)
        MIVO_THROW(std::invalid_argument(std::string("CCOConversionUtil::MapCCO2ZOR: not a ") + what +
                                         " transformator"));
    return polynomial;
}

} // namespace

// Fills a fresh polynomial from the block and hands it to the model together with the rebuilt
// inner model.
ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const TelmCalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef TelmCalibrationBlock::Head H;
    const ICalibrationTransformatorPtr tof = tofOfRecord(block.head, factory);
    const ICalibrationPolynomialTELM1Ptr polynomial = createDefaultPolynomialTELM1();
    // These are the measured coefficients for the calibration parent mass. The derived ones are
    // not in the block; they come from the preparation for the parent mass set below.
    polynomial->SetTelmCoefficients(block.coefficients);
    polynomial->SetCalibrationParentMass(block.head.f64(H::CALIBRATION_PARENT_MASS));
    polynomial->SetMinCalibTime(block.head.f64(H::MIN_CALIB_TIME));
    polynomial->SetMaxCalibTime(block.head.f64(H::MAX_CALIB_TIME));
    polynomial->SetParentMass(block.head.f64(H::PARENT_MASS));
    polynomial->SetTelmTime(block.head.f64(H::TELM_TIME));
    polynomial->SetMinIndex(block.head.i32(H::MIN_INDEX));
    polynomial->SetMaxIndex(block.head.i32(H::MAX_INDEX));
    // Any nonzero byte reads as true, while the writer stores exactly 1 or 0.
    polynomial->SetIgnoreIndexBounds(block.head.u8(H::IGNORE_INDEX_BOUNDS) != 0);
    polynomial->SetCorrectionTime(block.head.f64(H::CORRECTION_TIME));
    // Has to stay last: the model copies the polynomial and prepares that copy, so a value set
    // afterwards would not reach it.
    return createTransformatorTELM1(polynomial, tof);
}

// Turns one stored record into a new simple polynomial. The TELM2 mapping below uses it for each
// parent and for the global polynomial.
ICalibrationPolynomialSimplePtr CCOConversionUtil::MapZOR2CCO(const CCalibPolynomial& record) {
    typedef CCalibPolynomial::Head H;
    const ICalibrationPolynomialSimplePtr polynomial = createDefaultPolynomialSimple();
    polynomial->SetCoefficients(record.coefficients);
    polynomial->SetParentMass(record.head.f64(H::PARENT_MASS));
    polynomial->SetMinArg(record.head.f64(H::MIN_ARG));
    polynomial->SetMaxArg(record.head.f64(H::MAX_ARG));
    return polynomial;
}

// Same path as for TELM1, but the block carries whole polynomials: the parents to interpolate
// between and the global correction. The TELM2 polynomial and the measured global polynomial are
// not read, as the model derives them when it prepares its copy.
ICalibrationTransformatorPtr CCOConversionUtil::MapZOR2CCO(const Telm2CalibrationBlock& block,
                                                           ICalibrationTransformatorFactoryPtr factory) {
    typedef Telm2CalibrationBlock::Head H;
    const ICalibrationTransformatorPtr tof = tofOfRecord(block.head, factory);
    const ICalibrationPolynomialTELM2Ptr polynomial = createDefaultPolynomialTELM2();
    polynomial->SetMeasuredParentMass(block.head.f64(H::MEASURED_PARENT_MASS));
    polynomial->SetCorrectionTime(block.head.f64(H::CORRECTION_TIME));
    polynomial->SetTelmTime(block.head.f64(H::TELM_TIME));
    polynomial->SetIgnoreIndexBounds(block.head.u8(H::IGNORE_INDEX_BOUNDS) != 0);
    polynomial->SetInterpolationMode(block.head.i32(H::INTERPOLATION_MODE));
    polynomial->SetMaxIndex(block.head.i32(H::MAX_INDEX));
    polynomial->SetMinIndex(block.head.i32(H::MIN_INDEX));
    ICalibrationPolynomialTELM2::PolynomialList parents;
    parents.reserve(block.parents.size());
    // Keeps the order of the block. SetParentPolynomials() shares what it is given, and each
    // record yields its own object, so no two entries depend on each other.
    for (const CCalibPolynomial& record : block.parents)
        parents.push_back(MapZOR2CCO(record));
    polynomial->SetParentPolynomials(parents);
    polynomial->SetGlobalPolynomial(MapZOR2CCO(block.global));
    polynomial->SetVC0Coefficients(block.vc0);
    // The polynomial must be complete here, because preparing it needs the parents, the global
    // polynomial and the measured parent mass.
    return createTransformatorTELM2(polynomial, tof);
}

// Fills the block from the held polynomial, then adds the TOF part from the transformator's
// physical constants.
void CCOConversionUtil::MapCCO2ZOR(TelmCalibrationBlock& block, ICalibrationTransformatorConstPtr transformator) {
    typedef TelmCalibrationBlock::Head H;
    // Comes first, so a transformator of another kind is refused before the block is touched.
    const auto polynomial = polynomialOf<ICalibrationPolynomialTELM1>(transformator, "TELM1");
    block.head.setU8(H::IGNORE_INDEX_BOUNDS, polynomial->GetIgnoreIndexBounds() ? 1 : 0);
    block.head.setF64(H::MAX_CALIB_TIME, polynomial->GetMaxCalibTime());
    block.head.setF64(H::MIN_CALIB_TIME, polynomial->GetMinCalibTime());
    block.head.setF64(H::CALIBRATION_PARENT_MASS, polynomial->GetCalibrationParentMass());
    block.head.setF64(H::PARENT_MASS, polynomial->GetParentMass());
    block.head.setF64(H::CORRECTION_TIME, polynomial->GetCorrectionTime());
    block.head.setF64(H::TELM_TIME, polynomial->GetTelmTime());
    block.head.setI32(H::MIN_INDEX, polynomial->GetMinIndex());
    block.head.setI32(H::MAX_INDEX, polynomial->GetMaxIndex());
    // Stores the measured set rather than the coefficients derived from it, so that reading the
    // block can prepare them again for the stored parent mass.
    block.coefficients = polynomial->GetTelmCoefficients();
    putTOFRecord(block.head, transformator);
}

// Takes the general polynomial interface, which is enough for coefficients, parent mass and
// argument range.
void CCOConversionUtil::MapCCO2ZOR(CCalibPolynomial& record, const ICalibrationPolynomialPtr& polynomial) {
    typedef CCalibPolynomial::Head H;
    record.coefficients = polynomial->GetCoefficients();
    record.head.setF64(H::PARENT_MASS, polynomial->GetParentMass());
    record.head.setF64(H::MIN_ARG, polynomial->GetMinArg());
    record.head.setF64(H::MAX_ARG, polynomial->GetMaxArg());
}

// Collects from two sources: the calibration mode and the TOF constants belong to the
// transformator, all other values to its polynomial.
void CCOConversionUtil::MapCCO2ZOR(Telm2CalibrationBlock& block, ICalibrationTransformatorConstPtr transformator) {
    typedef Telm2CalibrationBlock::Head H;
    const auto polynomial = polynomialOf<ICalibrationPolynomialTELM2>(transformator, "TELM2");
    block.head.setF64(H::MEASURED_PARENT_MASS, polynomial->GetMeasuredParentMass());
    block.head.setF64(H::TELM_TIME, polynomial->GetTelmTime());
    block.head.setI32(H::MIN_INDEX, polynomial->GetMinIndex());
    block.head.setI32(H::MAX_INDEX, polynomial->GetMaxIndex());
    block.head.setU8(H::IGNORE_INDEX_BOUNDS, polynomial->GetIgnoreIndexBounds() ? 1 : 0);
    // Here the copy falls between the other fields. This works in either order as long as none of
    // them lies in the first SIZE bytes of the head.
    putTOFRecord(block.head, transformator);
    block.head.setI32(H::INTERPOLATION_MODE, polynomial->GetInterpolationMode());
    block.head.setI32(H::CALIB_MODE, transformator->GetCalibMode());
    block.head.setF64(H::CORRECTION_TIME, polynomial->GetCorrectionTime());
    MapCCO2ZOR(block.global, polynomial->GetGlobalPolynomial());
    // Without this, a block used a second time would keep its old parents in front of the new
    // ones.
    block.parents.clear();
    for (const ICalibrationPolynomialSimplePtr& parent : polynomial->GetParentPolynomials()) {
        // Appends an empty record and fills it in place. The reference from back() is used up
        // before the next append, which may move the elements.
        block.parents.emplace_back();
        MapCCO2ZOR(block.parents.back(), parent);
    }
    block.vc0 = polynomial->GetVC0Coefficients();
}

}} // namespace mivo::calibration
