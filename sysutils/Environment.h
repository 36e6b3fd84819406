// Reads of environment variables, serialised against each other.
#pragma once

#include <boost/optional.hpp>

#include <string>

namespace mivo { namespace sys {

// The value of the variable, empty when it is not set (set to "" gives "").
boost::optional<std::string> getEnvironmentVariable(const std::string& name);

}} // namespace mivo::sys
