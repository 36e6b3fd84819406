// Linear physical constants: raw start, index offsets and dump; nothing to write.
#include "calibration-core/constants/linear/CalibrationConstantsPhysicalLinear.h"

#include "calibration-core/constants/ConstantsEquality.h"
#include "calibration-core/constants/ConstantsText.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <algorithm>

namespace mivo { namespace calibration { namespace Constants {

// Describes the raw axis as a0 + a1 * index, starting as the plain index. SetRawStart and
// AssimilateIndexOffset move a0, while a1 keeps its value. Nothing is written to or read from the
// text.
CalibrationConstantsPhysicalLinear::CalibrationConstantsPhysicalLinear() : m_a0(0.0), m_a1(1.0) {}

boost::shared_ptr<ICloneable> CalibrationConstantsPhysicalLinear::Clone() const {
    return boost::make_shared<CalibrationConstantsPhysicalLinear>(*this);
}

bool CalibrationConstantsPhysicalLinear::IsEqual(ICalibrationConstantsPhysicalPtr other) const {
    const ICalibrationConstantsPhysicalLinearPtr linear =
        boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalLinear>(other);
    if (!linear)
        return false;
    // For FTMS constants these getters compute their values, so a calib mode outside 0..6 in other
    // raises from here.
    return nearlyEqual(GetA0(), linear->GetA0()) && nearlyEqual(GetA1(), linear->GetA1());
}

void CalibrationConstantsPhysicalLinear::SetRawStart(double raw, double /*rawLimit*/) {
    // With 0.0 as the first argument, a NaN raw also ends up as 0.
    m_a0 = std::max(0.0, raw);
}

void CalibrationConstantsPhysicalLinear::AssimilateIndexOffset(double indexOffset) {
    // The new a0 is the raw value the old index had: a0 = 5, a1 = 0.5 and offset 4 give 7.
    m_a0 = m_a0 + indexOffset * m_a1;
}

void CalibrationConstantsPhysicalLinear::Serialize(std::string& /*out*/) const {}

std::string CalibrationConstantsPhysicalLinear::Deserialize(std::string text) {
    // Nothing is consumed, so the next reader gets the whole text.
    return text;
}

std::string CalibrationConstantsPhysicalLinear::ToString() const {
    return ConstantsDump("CalibrationConstantsPhysicalLinear").field("a0", GetA0()).field("a1", GetA1()).close();
}

}}} // namespace mivo::calibration::Constants
