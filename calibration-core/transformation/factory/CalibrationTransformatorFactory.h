// The transformator factory: dispatch by the constants' interfaces, the model
// choice from the coefficients, and one hook (createModel) where the chosen
// model's constructor is called.
#pragma once

#include "calibration-core/transformation/factory/ICalibrationTransformatorFactory.h"

namespace mivo { namespace calibration { namespace Transformation {

// The models the factory chooses between.
enum class TransformatorModel {
    TOFLinear,
    TOFQuadratic,
    TOF2Linear,
    TOF2Quadratic,
    TOF2Cubic,
    VindrelLinear,
    VindrelQuadratic,
    Linear,
    FTMS04,
    FTMS15
};

const char* transformatorModelName(TransformatorModel model);

// The decorators the factory wraps around a transformator for a polynomial.
enum class TransformatorDecorator { HPC, PSD };

// Stateless: any number of instances, any number of threads on one instance.
class CalibrationTransformatorFactory : public virtual ICalibrationTransformatorFactory {
public:
    boost::shared_ptr<ICloneable> Clone() const override;

    ICalibrationTransformatorPtr createTransformator(const ICalibrationConstantsFunctionalPtr& functional,
                                                     const ICalibrationConstantsPhysicalPtr& physical) const override;
    // The time-of-flight models keep the constants; the others copy them as always.
    ICalibrationTransformatorPtr
    createTransformatorKeeping(const ICalibrationConstantsFunctionalPtr& functional,
                               const ICalibrationConstantsPhysicalPtr& physical) const override;
    // There is no shortcut for a null polynomial: it is refused after the transformator was built.
    ICalibrationTransformatorPtr createTransformator(const ICalibrationConstantsFunctionalPtr& functional,
                                                     const ICalibrationConstantsPhysicalPtr& physical,
                                                     const ICalibrationPolynomialPtr& polynomial) const override;
    ICalibrationTransformatorPtr createTransformatorTrap(double beginRawMass,
                                                         double measurementsPerRawMass) const override;
    ICalibrationTransformatorPtr createTransformatorLinear(double c0, double c1) const override;
    ICalibrationTransformatorPtr createTransformatorIcr(int size, int calibMode, int ftmsRawMode, bool quadraticFlag,
                                                        double freqLow, double freqWidth, double alpha, double beta,
                                                        double freqHigh) const override;
    // A direct caller's physical constants of another family (or none) are refused
    // with the "types differ" error, as the dispatch refuses them.
    ICalibrationTransformatorPtr
    createTransformatorTof(const ICalibrationConstantsFunctionalPtr& functional,
                           const ICalibrationConstantsPhysicalPtr& physical) const override;
    ICalibrationTransformatorPtr createTransformatorTof(double timeDelay, double timeBase, double c0, double c1,
                                                        double c2) const override;
    ICalibrationTransformatorPtr
    createTransformatorTof2(const ICalibrationConstantsFunctionalPtr& functional,
                            const ICalibrationConstantsPhysicalPtr& physical) const override;
    ICalibrationTransformatorPtr createTransformatorPsd(double timeDelay, double timeBase, double c0, double c1,
                                                        double c2, double uRefFull, double uSegment, double parentMass,
                                                        double calibrationMass, int minArg, int maxArg,
                                                        const std::vector<double>& spcCoefficients,
                                                        const std::vector<double>& ocpCoefficients) const override;
    // Defined with the TOF/TOF models (telm/TelmFactory.cpp).
    ICalibrationTransformatorPtr createTransformatorTelm(double timeDelay, double timeBase, double c0, double c1,
                                                         double c2, double parentMass, double telmTime,
                                                         const std::vector<double>& telmCoefficients,
                                                         double calibrationParentMass, double minCalibTime,
                                                         double maxCalibTime, int minIndex,
                                                         int maxIndex) const override;
    ICalibrationTransformatorPtr createTransformatorTelm2(double timeDelay, double timeBase, double c0, double c1,
                                                          double c2,
                                                          const std::vector<wyrlegacy::CCalibPolynomial>& parents,
                                                          const wyrlegacy::CCalibPolynomial& global,
                                                          const std::vector<double>& vc0Coefficients,
                                                          int interpolationMode, double measuredParentMass,
                                                          double telmTime, int minIndex, int maxIndex) const override;
    ICalibrationTransformatorPtr createTransformatorTelmHpc(double timeDelay, double timeBase, double c0, double c1,
                                                            double c2, double parentMass, double telmTime,
                                                            const std::vector<double>& telmCoefficients,
                                                            double calibrationParentMass, double minCalibTime,
                                                            double maxCalibTime, int minIndex, int maxIndex,
                                                            const std::vector<double>& hpcCoefficients, double hpcC0,
                                                            double hpcC2, double hpcMinMass, double hpcMaxMass,
                                                            bool useHpc) const override;

protected:
    // Calls the model's (functional, physical) constructor; the constants have
    // been checked for the model's family. Tests override it to see the choice.
    // With keepConstants the models that can keep the constants (the time-of-flight
    // ones) do so instead of copying them.
    virtual ICalibrationTransformatorPtr createModel(TransformatorModel model,
                                                     const ICalibrationConstantsFunctionalPtr& functional,
                                                     const ICalibrationConstantsPhysicalPtr& physical,
                                                     bool keepConstants) const;

    // Calls the decorator's (transformator, polynomial) constructor; the polynomial is of the decorator's kind.
    virtual ICalibrationTransformatorPtr createDecorator(TransformatorDecorator decorator,
                                                         const ICalibrationTransformatorPtr& transformator,
                                                         const ICalibrationPolynomialPtr& polynomial) const;

private:
    ICalibrationTransformatorPtr chooseTransformator(const ICalibrationConstantsFunctionalPtr& functional,
                                                     const ICalibrationConstantsPhysicalPtr& physical,
                                                     bool keepConstants) const;
    ICalibrationTransformatorPtr createDecoratedTransformator(const ICalibrationTransformatorPtr& transformator,
                                                              const ICalibrationPolynomialPtr& polynomial) const;
    ICalibrationTransformatorPtr createTransformatorTrap(const ICalibrationConstantsFunctionalPtr& functional,
                                                         const ICalibrationConstantsPhysicalPtr& physical) const;
    ICalibrationTransformatorPtr createTransformatorLinear(const ICalibrationConstantsFunctionalPtr& functional,
                                                           const ICalibrationConstantsPhysicalPtr& physical) const;
    ICalibrationTransformatorPtr createTransformatorIcr(const ICalibrationConstantsFunctionalPtr& functional,
                                                        const ICalibrationConstantsPhysicalPtr& physical) const;
    // The first argument (the size) is not used; modes 3 and 6 give constants the models refuse.
    ICalibrationConstantsFunctionalPtr createConstantsFunctionalIcr(int size, int calibMode, int ftmsRawMode,
                                                                    bool quadraticFlag, double alpha, double beta,
                                                                    double freqHigh) const;
};

}}} // namespace mivo::calibration::Transformation
