// Deep copy of calibration objects: every calibration interface derives from
// ICloneable (virtually), so one object has one copy operation however many
// interfaces it offers.
#pragma once

#include <boost/shared_ptr.hpp>

namespace mivo { namespace calibration {

class ICloneable {
public:
    virtual boost::shared_ptr<ICloneable> Clone() const = 0;
    virtual ~ICloneable() = default;
};

typedef boost::shared_ptr<ICloneable> ICloneablePtr;

}} // namespace mivo::calibration
