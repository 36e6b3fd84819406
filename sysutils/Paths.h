// Where the host program lives and where the user's files go: the logger finds
// its configuration and names its log files from these.
#pragma once

#include <boost/filesystem/path.hpp>

namespace mivo { namespace sys {

// Full path of the process's executable (the host program, not this library).
boost::filesystem::path executablePath();

// The user's home directory: $HOME when set and not empty, else the password database.
boost::filesystem::path userHome();

// The user's data directory: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
boost::filesystem::path userDataHome();

}} // namespace mivo::sys
