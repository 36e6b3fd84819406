// The calibration model interface: conversions between raw values, sample
// indices, fractional indices and m/z of one spectrum, with access to the
// model's constants and measurement mode. Implemented by every transformator.
#pragma once

#include "calibration-core/ICloneable.h"
#include "calibration-core/constants/ICalibrationConstantsFunctional.h"
#include "calibration-core/constants/ICalibrationConstantsPhysical.h"
#include "calibration-core/transformation/IMeasurementModeInfo.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace mivo { namespace calibration {

class ICalibrationTransformator;
typedef boost::shared_ptr<ICalibrationTransformator> ICalibrationTransformatorPtr;
typedef boost::shared_ptr<const ICalibrationTransformator> ICalibrationTransformatorConstPtr;

// Transformators live in a boost::shared_ptr from their creation: the
// serialization of the models reaches the object through shared_from_this.
// The batch forms may run in parallel; every const operation is read-only.
class ICalibrationTransformator : public virtual ICloneable,
                                  public boost::enable_shared_from_this<ICalibrationTransformator> {
public:
    virtual int GetCalibrationStrategy() const = 0;
    virtual double GetIndexOffset() const = 0;
    // Getters hand out deep copies (empty when there is none); setters store
    // deep copies, an empty constants pointer is ignored, an empty mode info
    // removes the info.
    virtual ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const = 0;
    virtual void SetFunctionalConstants(const ICalibrationConstantsFunctionalPtr& constants) = 0;
    virtual ICalibrationConstantsPhysicalPtr GetPhysicalConstants() const = 0;
    virtual void SetPhysicalConstants(const ICalibrationConstantsPhysicalPtr& constants) = 0;
    // The functional constants only to be read: the stored object where the model never
    // changes it in place (a change replaces it), else a deep copy like the getter's.
    virtual boost::shared_ptr<const ICalibrationConstantsFunctional> ViewFunctionalConstants() const {
        return GetFunctionalConstants();
    }
    // Setters that keep the object handed over instead of a copy, for a caller whose
    // fresh copy nothing else holds or changes any more.
    virtual void AdoptFunctionalConstants(const ICalibrationConstantsFunctionalPtr& constants) {
        SetFunctionalConstants(constants);
    }
    virtual void AdoptPhysicalConstants(const ICalibrationConstantsPhysicalPtr& constants) {
        SetPhysicalConstants(constants);
    }
    virtual IMeasurementModeInfoPtr GetMeasurementModeInfo() const = 0;
    virtual void SetMeasurementModeInfo(const IMeasurementModeInfoPtr& modeInfo) = 0;
    virtual int GetCalibMode() const = 0;
    virtual void SetCalibMode(const int& calibMode) = 0;
    virtual bool IsEqual(const ICalibrationTransformatorConstPtr& other) const = 0;
    virtual void SetIndexOffset(double indexOffset) = 0;
    virtual void AssimilateIndexOffset() = 0;
    virtual void SetRawStart(double raw, double rawLimit) = 0;

    virtual void MassesToRaws(std::vector<double>& values) const = 0;
    virtual void MassesToRaws(const std::vector<double>& masses, std::vector<double>& raws) const = 0;
    virtual double MassToRaw(double mass) const = 0;
    virtual void RawsToMasses(std::vector<double>& values) const = 0;
    virtual void RawsToMasses(const std::vector<double>& raws, std::vector<double>& masses) const = 0;
    virtual double RawToMass(double raw) const = 0;
    virtual void MassesToIndices(const std::vector<double>& masses, std::vector<int>& indices) const = 0;
    virtual int MassToIndex(double mass) const = 0;
    virtual void MassesToDIndices(std::vector<double>& values) const = 0;
    virtual void MassesToDIndices(const std::vector<double>& masses, std::vector<double>& dindices) const = 0;
    virtual double MassToDIndex(double mass) const = 0;
    virtual void DIndicesToMasses(std::vector<double>& values) const = 0;
    virtual void DIndicesToMasses(const std::vector<double>& dindices, std::vector<double>& masses) const = 0;
    virtual double DIndexToMass(double dindex) const = 0;
    virtual void IndexRangeToMasses(int first, int last, std::vector<double>& masses) const = 0;
    virtual void IndicesToMasses(const std::vector<int>& indices, std::vector<double>& masses) const = 0;
    virtual double IndexToMass(int index) const = 0;
    virtual double DIndexWidthToMassWidth(double mass, double dindexWidth) const = 0;
    virtual double MassWidthToDIndexWidth(double mass, double massWidth) const = 0;
    virtual void IndicesToRaws(const std::vector<int>& indices, std::vector<double>& raws) const = 0;
    virtual double IndexToRaw(int index) const = 0;
    virtual void DIndicesToRaws(std::vector<double>& values) const = 0;
    virtual void DIndicesToRaws(const std::vector<double>& dindices, std::vector<double>& raws) const = 0;
    virtual double DIndexToRaw(double dindex) const = 0;
    virtual void RawsToIndices(const std::vector<double>& raws, std::vector<int>& indices) const = 0;
    virtual int RawToIndex(double raw) const = 0;
    virtual void RawsToDIndices(std::vector<double>& values) const = 0;
    virtual void RawsToDIndices(const std::vector<double>& raws, std::vector<double>& dindices) const = 0;
    virtual double RawToDIndex(double raw) const = 0;

    // Only the models that compute ranges override these; the defaults raise
    // std::runtime_error. The usable range is that around a mass; maxError is
    // the round-trip error a model may bound it by (0: no bound), which models
    // without such an error ignore.
    virtual std::pair<double, double> monotonicMassRange(double mass) const;
    virtual std::pair<double, double> usableMassRange(double mass, double maxError) const;

    virtual std::string ToString() const = 0;
};

}} // namespace mivo::calibration
