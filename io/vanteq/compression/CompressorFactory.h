// Creation of the compressor that a main raw file names by its UUID.
#pragma once

#include "io/vanteq/compression/ICompressor.h"

#include <boost/shared_ptr.hpp>
#include <boost/uuid/uuid.hpp>

namespace mivo { namespace compression {

// A new compressor for the id; an id of none of the known compressors raises
// std::runtime_error "unknown compressor id: " with the id in lower-case UUID text.
boost::shared_ptr<ICompressor> makeCompressor(const boost::uuids::uuid& id);

}} // namespace mivo::compression
