// The layer of the decorators that correct masses (high precision, post-source
// decay): raw values and indices stay the inner model's, every mass the inner
// model yields passes the forward correction, every mass handed in passes the
// inverse correction first. The concrete decorator supplies the two corrections.
#pragma once

#include "calibration-core/transformation/decorators/CalibrationTransformatorDecorator.h"

#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

#include <vector>

namespace mivo { namespace calibration { namespace Transformation {

class MassCorrectingDecorator : public CalibrationTransformatorDecorator {
public:
    void MassesToRaws(std::vector<double>& values) const override;
    void MassesToRaws(const std::vector<double>& masses, std::vector<double>& raws) const override;
    double MassToRaw(double mass) const override;
    void RawsToMasses(std::vector<double>& values) const override;
    void RawsToMasses(const std::vector<double>& raws, std::vector<double>& masses) const override;
    double RawToMass(double raw) const override;
    void MassesToIndices(const std::vector<double>& masses, std::vector<int>& indices) const override;
    int MassToIndex(double mass) const override;
    void MassesToDIndices(std::vector<double>& values) const override;
    void MassesToDIndices(const std::vector<double>& masses, std::vector<double>& dindices) const override;
    double MassToDIndex(double mass) const override;
    void DIndicesToMasses(std::vector<double>& values) const override;
    void DIndicesToMasses(const std::vector<double>& dindices, std::vector<double>& masses) const override;
    double DIndexToMass(double dindex) const override;
    void IndexRangeToMasses(int first, int last, std::vector<double>& masses) const override;
    void IndicesToMasses(const std::vector<int>& indices, std::vector<double>& masses) const override;
    double IndexToMass(int index) const override;

    // Equal inner transformators first, then the decorator's own kind and correction.
    bool IsEqual(const ICalibrationTransformatorConstPtr& other) const override;

protected:
    MassCorrectingDecorator() = default;
    explicit MassCorrectingDecorator(const ICalibrationTransformatorPtr& decorated)
        : CalibrationTransformatorDecorator(decorated) {}
    MassCorrectingDecorator(const MassCorrectingDecorator&) = default;

    // Forward correction: the inner model's mass to this decorator's mass.
    virtual double InnerMassToMass(double innerMass) const = 0;
    virtual void InnerMassesToMasses(std::vector<double>& masses) const = 0;
    // Inverse correction: this decorator's mass to the inner model's mass.
    virtual double MassToInnerMass(double mass) const = 0;
    virtual void MassesToInnerMasses(std::vector<double>& masses) const = 0;

    // Whether other is a decorator of the same kind with an equal correction.
    virtual bool HasEqualCorrection(const ICalibrationTransformatorConstPtr& other) const = 0;

    // Other is a Face decorator whose polynomial equals own (two missing polynomials are equal).
    template <class Face, class PolynomialPtr>
    static bool hasEqualPolynomial(const PolynomialPtr& own, const ICalibrationTransformatorConstPtr& other) {
        const boost::shared_ptr<const Face> same = boost::dynamic_pointer_cast<const Face>(other);
        if (!same)
            return false;
        const PolynomialPtr theirs = same->GetPolynomial();
        if (!own || !theirs)
            return !own && !theirs;
        return own->IsEqual(theirs);
    }
};

}}} // namespace mivo::calibration::Transformation
