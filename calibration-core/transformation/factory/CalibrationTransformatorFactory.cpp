// Dispatch of constants pairs to model families and the choice of model within
// a family by the coefficients; the construction itself is createModel's.
#include "calibration-core/transformation/factory/CalibrationTransformatorFactory.h"

#include "calibration-core/InterfaceCast.h"
#include "calibration-core/constants/CalibrationConstantsMakers.h"
#include "calibration-core/constants/ICalibrationConstantsFunctionalComputation.h"
#include "calibration-core/transformation/CalibrationObjectMakers.h"
#include "diagnostics/ThrowHelpers.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

namespace mivo { namespace calibration { namespace Transformation {

namespace {

// A yes-or-no test for an interface. It works on the raw pointer and adds const itself, so it
// takes shared pointers to const and non-const objects alike and leaves ownership untouched.
// Callers that need the interface's values afterwards use interfaceCast or interfacePointerCast
// instead.
template <class Interface, class Pointer>
bool is(const Pointer& pointer) {
    return interfaceCast<const Interface>(pointer.get()) != nullptr;
}

// Exact comparisons: -0.0 counts as zero, NaN does not.
TransformatorModel tofModel(const ICalibrationConstantsFunctionalTOF1& tof1) {
    // There is no tolerance here, unlike the ion-trap choice: c2 = 1e-30 already gives the
    // quadratic model, and so does a NaN.
    return tof1.GetC2() == 0.0 ? TransformatorModel::TOFLinear : TransformatorModel::TOFQuadratic;
}

// Picks the lowest-order TOF2 model the coefficients allow. With dm = 0, c3 = 0 and c2 = 0.5 the
// result is quadratic; with dm = 0.1 it is cubic even if c3 and c2 are both zero.
TransformatorModel tof2Model(const ICalibrationConstantsFunctionalTOF2& tof2) {
    const double dm = tof2.GetDm();
    const double c3 = tof2.GetC3();
    const double c2 = tof2.GetC2();
    // Both dm and c3 must be zero before c2 has a say, so a NaN in either of them ends in the
    // cubic model.
    if (dm == 0.0 && c3 == 0.0)
        return c2 == 0.0 ? TransformatorModel::TOF2Linear : TransformatorModel::TOF2Quadratic;
    return TransformatorModel::TOF2Cubic;
}

// The single error for functional and physical constants of different families. Being noreturn, it
// can stand alone after an if, and the code below each call may rely on the physical constants
// having passed the check. The text names createTransformator whichever creator raised it.
[[noreturn]] void typesDiffer() {
    MIVO_THROW(std::invalid_argument(
        "CalibrationTransformatorFactory::createTransformator: invalid calibration constants: types differ"));
}

} // namespace

// The returned strings are literals, so the caller owns nothing and may hold the pointer for the
// life of the program. The switch has no default, which lets a compiler warn when a new enumerator
// is added without a name.
const char* transformatorModelName(TransformatorModel model) {
    switch (model) {
    case TransformatorModel::TOFLinear: return "CalibrationTransformatorTOFLinear";
    case TransformatorModel::TOFQuadratic: return "CalibrationTransformatorTOFQuadratic";
    case TransformatorModel::TOF2Linear: return "CalibrationTransformatorTOF2Linear";
    case TransformatorModel::TOF2Quadratic: return "CalibrationTransformatorTOF2Quadratic";
    case TransformatorModel::TOF2Cubic: return "CalibrationTransformatorTOF2Cubic";
    case TransformatorModel::VindrelLinear: return "CalibrationTransformatorVindrelLinear";
    case TransformatorModel::VindrelQuadratic: return "CalibrationTransformatorVindrelQuadratic";
    case TransformatorModel::Linear: return "CalibrationTransformatorLinear";
    case TransformatorModel::FTMS04: return "CalibrationTransformatorFTMS04";
    case TransformatorModel::FTMS15: return "CalibrationTransformatorFTMS15";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown model";
}

// A new factory is as good as a copy because there is no state to carry over. A derived class that
// overrides createModel or createDecorator needs its own Clone as well, since this one returns the
// base factory.
boost::shared_ptr<ICloneable> CalibrationTransformatorFactory::Clone() const {
    return boost::make_shared<CalibrationTransformatorFactory>();
}

// Passes false for keepConstants, so the models are asked to copy the constants and the caller may
// go on changing its own objects.
ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createTransformator(const ICalibrationConstantsFunctionalPtr& functional,
                                                     const ICalibrationConstantsPhysicalPtr& physical) const {
    return chooseTransformator(functional, physical, false);
}

// The true flag gets as far as createModel only in the two time-of-flight branches; the other
// families go through creators that pass false.
ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createTransformatorKeeping(const ICalibrationConstantsFunctionalPtr& functional,
                                                            const ICalibrationConstantsPhysicalPtr& physical) const {
    return chooseTransformator(functional, physical, true);
}

// Tries the functional constants against one family after another, and the first match is final:
// if the physical constants do not fit that family, the call throws instead of trying the next.
// TOF2 is asked before TOF1, so an object offering both interfaces would be treated as TOF2.
ICalibrationTransformatorPtr
CalibrationTransformatorFactory::chooseTransformator(const ICalibrationConstantsFunctionalPtr& functional,
                                                     const ICalibrationConstantsPhysicalPtr& physical,
                                                     bool keepConstants) const {
    // Each family's constants are cast once on this path: casts across the constants'
    // classes cost more than the rest of choosing a model.
    if (const auto* tof2 = interfaceCast<const ICalibrationConstantsFunctionalTOF2>(functional.get())) {
        // The family check has to come before createModel, which expects constants already checked
        // for the chosen model.
        if (!is<ICalibrationConstantsPhysicalTOF>(physical))
            typesDiffer();
        // Goes straight to createModel, not through createTransformatorTof2, which would cast the
        // constants a second time and pass false for keepConstants.
        return createModel(tof2Model(*tof2), functional, physical, keepConstants);
    }
    if (const auto* tof1 = interfaceCast<const ICalibrationConstantsFunctionalTOF1>(functional.get())) {
        if (!is<ICalibrationConstantsPhysicalTOF>(physical))
            typesDiffer();
        return createModel(tofModel(*tof1), functional, physical, keepConstants);
    }
    // From here on no coefficients are needed for the dispatch, so a plain interface test is
    // enough. The creators called below read what they need and repeat the family checks, because
    // they are also reached from the overloads that take plain numbers.
    if (is<ICalibrationConstantsFunctionalFTMS>(functional)) {
        if (!is<ICalibrationConstantsPhysicalFTMS>(physical))
            typesDiffer();
        return createTransformatorIcr(functional, physical);
    }
    if (is<ICalibrationConstantsFunctionalVindrel>(functional)) {
        if (!is<ICalibrationConstantsPhysicalVindrel>(physical))
            typesDiffer();
        return createTransformatorTrap(functional, physical);
    }
    if (is<ICalibrationConstantsFunctionalLinear>(functional)) {
        if (!is<ICalibrationConstantsPhysicalLinear>(physical))
            typesDiffer();
        return createTransformatorLinear(functional, physical);
    }
    // Functional constants that match none of the five interfaces end here, before the physical
    // constants have been looked at.
    MIVO_THROW(std::invalid_argument(
        "CalibrationTransformatorFactory::createTransformator: invalid transformator: type unknown"));
}

// The inner transformator is built first, so an error in the constants is reported ahead of one in
// the polynomial. It takes the copying route, with keepConstants false.
ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createTransformator(const ICalibrationConstantsFunctionalPtr& functional,
                                                     const ICalibrationConstantsPhysicalPtr& physical,
                                                     const ICalibrationPolynomialPtr& polynomial) const {
    return createDecoratedTransformator(createTransformator(functional, physical), polynomial);
}

// The polynomial's interface alone selects the decorator. HPC is tested first, so a polynomial
// offering both interfaces would get the HPC decorator.
ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createDecoratedTransformator(const ICalibrationTransformatorPtr& transformator,
                                                              const ICalibrationPolynomialPtr& polynomial) const {
    if (is<ICalibrationPolynomialHPC>(polynomial))
        return createDecorator(TransformatorDecorator::HPC, transformator, polynomial);
    if (is<ICalibrationPolynomialPSD>(polynomial))
        return createDecorator(TransformatorDecorator::PSD, transformator, polynomial);
    MIVO_THROW(std::invalid_argument(
        "CalibrationTransformatorFactory::createDecoratedTransformator: invalid transformator: type unknown"));
}

// The direct way in for TOF1 constants, with the same model choice as the dispatch but without
// trying other families. The functional constants are checked first, so when both arguments are
// wrong the caller sees the error about funcConsts.
ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createTransformatorTof(const ICalibrationConstantsFunctionalPtr& functional,
                                                        const ICalibrationConstantsPhysicalPtr& physical) const {
    const ICalibrationConstantsFunctionalTOF1Ptr tof1 =
        interfacePointerCast<ICalibrationConstantsFunctionalTOF1>(functional);
    if (!tof1)
        MIVO_THROW(std::invalid_argument("mivo::calibration::Transformation::CalibrationTransformatorFactory::"
                                         "createTransformatorTof: funcConsts is not of type "
                                         "ICalibrationConstantsFunctionalTOF1"));
    if (!is<ICalibrationConstantsPhysicalTOF>(physical))
        typesDiffer();
    return createModel(tofModel(*tof1), functional, physical, false);
}

// Wraps the numbers in fresh constants objects and hands them to the overload above, so c2 decides
// between linear and quadratic here too.
ICalibrationTransformatorPtr CalibrationTransformatorFactory::createTransformatorTof(double timeDelay, double timeBase,
                                                                                     double c0, double c1,
                                                                                     double c2) const {
    return createTransformatorTof(createConstantsFunctionalTOF1(c0, c1, c2),
                                  createConstantsPhysicalTOF(timeDelay, timeBase));
}

// Builds from the inside out: the TOF transformator from the first five numbers, then the
// polynomial, then the decorator around both. An exception at any step leaves nothing behind, as
// the shared pointers release what was already built.
ICalibrationTransformatorPtr CalibrationTransformatorFactory::createTransformatorPsd(
    double timeDelay, double timeBase, double c0, double c1, double c2, double uRefFull, double uSegment,
    double parentMass, double calibrationMass, int minArg, int maxArg, const std::vector<double>& spcCoefficients,
    const std::vector<double>& ocpCoefficients) const {
    const ICalibrationTransformatorPtr tof = createTransformatorTof(timeDelay, timeBase, c0, c1, c2);
    // The integer argument bounds are widened to double because the polynomial takes its range as
    // doubles; a 32-bit int converts exactly.
    const ICalibrationPolynomialPtr polynomial =
        createPolynomialPSDFAST(spcCoefficients, ocpCoefficients, uRefFull, uSegment, parentMass, calibrationMass,
                                static_cast<double>(minArg), static_cast<double>(maxArg));
    // The kind of polynomial is known here, so the interface tests in createDecoratedTransformator
    // are skipped.
    return createDecorator(TransformatorDecorator::PSD, tof, polynomial);
}

// The TOF2 counterpart of createTransformatorTof: functional check, physical check, then the
// choice from dm, c3 and c2.
ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createTransformatorTof2(const ICalibrationConstantsFunctionalPtr& functional,
                                                         const ICalibrationConstantsPhysicalPtr& physical) const {
    const ICalibrationConstantsFunctionalTOF2Ptr tof2 =
        interfacePointerCast<ICalibrationConstantsFunctionalTOF2>(functional);
    if (!tof2)
        MIVO_THROW(std::invalid_argument("mivo::calibration::Transformation::CalibrationTransformatorFactory::"
                                         "createTransformatorTof2: funcConsts is not of type "
                                         "ICalibrationConstantsFunctionalTOF2"));
    if (!is<ICalibrationConstantsPhysicalTOF>(physical))
        typesDiffer();
    return createModel(tof2Model(*tof2), functional, physical, false);
}

// Chooses between the two ion-trap models by the relative size of c2 and c1, not by an exact zero
// test as the time-of-flight families do.
ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createTransformatorTrap(const ICalibrationConstantsFunctionalPtr& functional,
                                                         const ICalibrationConstantsPhysicalPtr& physical) const {
    if (!is<ICalibrationConstantsFunctionalVindrel>(functional))
        MIVO_THROW(std::invalid_argument("mivo::calibration::Transformation::CalibrationTransformatorFactory::"
                                         "createTransformatorTrap: funcConsts is not of type "
                                         "ICalibrationConstantsFunctionalVindrel"));
    if (!is<ICalibrationConstantsPhysicalVindrel>(physical))
        typesDiffer();
    // The coefficients are read through the quadratic computation interface, so the constants must
    // offer it besides the Vindrel one; failing either test gives the same message.
    const auto quadratic = interfacePointerCast<ICalibrationConstantsFunctionalComputationQuadratic>(functional);
    if (!quadratic)
        MIVO_THROW(std::invalid_argument("mivo::calibration::Transformation::CalibrationTransformatorFactory::"
                                         "createTransformatorTrap: funcConsts is not of type "
                                         "ICalibrationConstantsFunctionalVindrel"));
    // The linear model is taken when |c2| is at most a billionth of c1. With c1 = 1, c2 = 1e-10
    // gives linear and c2 = 1e-8 gives quadratic. The sign of c1 matters, as only c2 goes through
    // fabs: c1 = -1 gives quadratic even with c2 = 0. Both zero gives linear, since 0 >= 0 holds.
    const double c2 = quadratic->GetC2();
    const double c1 = quadratic->GetC1();
    // NaN on either side fails the comparison and gives the quadratic model.
    const TransformatorModel model =
        c1 * 1e-9 >= std::fabs(c2) ? TransformatorModel::VindrelLinear : TransformatorModel::VindrelQuadratic;
    return createModel(model, functional, physical, false);
}

// This family has a single model, so no coefficient is read and only the two family checks can
// refuse the input.
ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createTransformatorLinear(const ICalibrationConstantsFunctionalPtr& functional,
                                                           const ICalibrationConstantsPhysicalPtr& physical) const {
    if (!is<ICalibrationConstantsFunctionalLinear>(functional))
        MIVO_THROW(std::invalid_argument("mivo::calibration::Transformation::CalibrationTransformatorFactory::"
                                         "createTransformatorLinear: funcConsts is not of type "
                                         "ICalibrationConstantsFunctionalLinear"));
    if (!is<ICalibrationConstantsPhysicalLinear>(physical))
        typesDiffer();
    return createModel(TransformatorModel::Linear, functional, physical, false);
}

ICalibrationTransformatorPtr
CalibrationTransformatorFactory::createTransformatorIcr(const ICalibrationConstantsFunctionalPtr& functional,
                                                        const ICalibrationConstantsPhysicalPtr& physical) const {
    if (!is<ICalibrationConstantsFunctionalFTMS>(functional))
        MIVO_THROW(std::invalid_argument("mivo::calibration::Transformation::CalibrationTransformatorFactory::"
                                         "createTransformatorIcr: expected ICalibrationConstantsFunctionalFTMS"));
    if (!is<ICalibrationConstantsPhysicalFTMS>(physical))
        typesDiffer();
    // The mode comes from the functional constants alone; a mode stored in the physical constants
    // is not compared with it.
    const int mode = functional->GetCalibMode();
    // Each case returns or throws, so nothing follows the switch. The known but unsupported modes
    // 2, 3 and 6 raise invalid_argument, while a number outside 0..6, such as 7, raises
    // runtime_error; callers that tell the two apart depend on this.
    switch (mode) {
    case 0:
    case 4: return createModel(TransformatorModel::FTMS04, functional, physical, false);
    case 1:
    case 5: return createModel(TransformatorModel::FTMS15, functional, physical, false);
    case 2:
        MIVO_THROW(
            std::invalid_argument("CalibrationTransformatorFactory::createTransformatorIcr: mode 2 not supported"));
    case 3:
    case 6:
        MIVO_THROW(std::invalid_argument(
            "CalibrationTransformatorFactory::createTransformatorIcr: mode 3 and 6 not supported"));
    default:
        MIVO_THROW(std::runtime_error(
            "CalibrationTransformatorFactory::createTransformatorIcr: unknown ftms mode. Expected 0..6, but "
            "CalibMode = " +
            std::to_string(mode)));
    }
}

// With c1 = 1 and c2 = 0 the test in the called overload is 1e-9 >= 0, which is why the linear
// model results whatever the two arguments are.
ICalibrationTransformatorPtr CalibrationTransformatorFactory::createTransformatorTrap(double beginRawMass,
                                                                                      double measurementsPerRawMass) const {
    return createTransformatorTrap(createConstantsFunctionalVindrel(0.0, 1.0, 0.0),
                                   createConstantsPhysicalVindrel(beginRawMass, measurementsPerRawMass));
}

// Both constants objects are made here and are of the right family, so createModel is called
// directly without the checks of the other overload.
ICalibrationTransformatorPtr CalibrationTransformatorFactory::createTransformatorLinear(double c0, double c1) const {
    const ICalibrationConstantsFunctionalLinearPtr functional = createConstantsFunctionalLinear();
    functional->SetC0(c0);
    functional->SetC1(c1);
    return createModel(TransformatorModel::Linear, functional, createConstantsPhysicalLinear(), false);
}

// Turns plain numbers into the functional constants class that fits the mode: one class for 0 and
// 4, another for 1, 3, 5 and 6.
ICalibrationConstantsFunctionalPtr
CalibrationTransformatorFactory::createConstantsFunctionalIcr(int /*size*/, int calibMode, int ftmsRawMode,
                                                              bool quadraticFlag, double alpha, double beta,
                                                              double freqHigh) const {
    // This must precede the switch, whose default branch would otherwise accept numbers such as -1
    // or 7.
    if (calibMode < 0 || calibMode > 6)
        MIVO_THROW(std::runtime_error("unknown icr mode in serialization"));
    ICalibrationConstantsFunctionalFTMSPtr functional;
    switch (calibMode) {
    case 0:
    // Alpha and the quadratic flag have no part in modes 0 and 4; values passed for them are
    // dropped.
    case 4: functional = createConstantsFunctionalFTMS04(beta, freqHigh, calibMode); break;
    case 2:
        MIVO_THROW(std::invalid_argument(
            "CalibrationTransformatorFactory::createConstantsFunctionalIcr: mode 2 not supported"));
    default: {
        // Held by its own pointer type so that the quadratic flag can be set before it is assigned
        // to the general FTMS pointer.
        const ICalibrationConstantsFunctionalFTMS1356Ptr quadratic =
            createConstantsFunctionalFTMS1356(alpha, beta, freqHigh, calibMode);
        quadratic->SetQuadraticFlag(quadraticFlag);
        functional = quadratic;
    }
    }
    // createTransformatorIcr later reads this mode back through GetCalibMode to choose the model.
    functional->SetCalibMode(calibMode);
    functional->SetFtmsRawMode(ftmsRawMode);
    return functional;
}

// Refusal happens at two points: mode 2 and numbers outside 0..6 fail while the functional
// constants are made, whereas modes 3 and 6 pass that step and are refused by the final call.
ICalibrationTransformatorPtr CalibrationTransformatorFactory::createTransformatorIcr(int size, int calibMode,
                                                                                     int ftmsRawMode,
                                                                                     bool quadraticFlag, double freqLow,
                                                                                     double freqWidth, double alpha,
                                                                                     double beta,
                                                                                     double freqHigh) const {
    const ICalibrationConstantsFunctionalPtr functional =
        createConstantsFunctionalIcr(size, calibMode, ftmsRawMode, quadraticFlag, alpha, beta, freqHigh);
    // The physical constants receive the same calibration mode and raw mode as the functional
    // ones, so the pair agrees; the size is stored only here.
    const ICalibrationConstantsPhysicalFTMSPtr physical = createConstantsPhysicalFTMS();
    physical->SetFreqLow(freqLow);
    physical->SetFreqWidth(freqWidth);
    physical->SetSize(size);
    physical->SetCalibMode(calibMode);
    physical->SetFtmsRawMode(ftmsRawMode);
    return createTransformatorIcr(functional, physical);
}

}}} // namespace mivo::calibration::Transformation
