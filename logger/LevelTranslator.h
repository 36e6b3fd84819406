// Reads level attributes of the configuration: the exact, case-sensitive level
// names, nothing trimmed.
#pragma once

#include "logger/Level.h"

#include <boost/optional.hpp>

#include <string>

namespace mivo { namespace logging { namespace impl {

struct LevelTranslator {
    typedef std::string internal_type;
    typedef Level::type external_type;

    boost::optional<Level::type> get_value(const std::string& text) const;
};

}}} // namespace mivo::logging::impl
