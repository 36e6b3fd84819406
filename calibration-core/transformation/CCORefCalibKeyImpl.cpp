// Snapshot of a reference-calibration key.
#include "calibration-core/transformation/CCORefCalibKeyImpl.h"

namespace mivo { namespace calibration { namespace Transformation {

// Copies the validity flag and four bytes without testing them, so an invalid key also gives a
// snapshot, and source may be destroyed afterwards.
CCORefCalibKeyImpl::CCORefCalibKeyImpl(const wyrlegacy::IRefCalibKey& source)
    : m_valid(source.IsValid()), m_polarity(source.GetPolarity()), m_acquisitionMode(source.GetAcquisitionMode()),
      m_scanMode(source.GetScanMode()), m_msmsLevel(source.GetMSMSLevel()) {}

}}} // namespace mivo::calibration::Transformation
