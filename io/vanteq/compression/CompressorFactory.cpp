// The factory of compressors: the known ids parsed once per process, compared byte for
// byte with the requested one.
#include "io/vanteq/compression/CompressorFactory.h"

#include "diagnostics/ThrowHelpers.h"
#include "io/vanteq/compression/CompressVLCImpl.h"
#include "io/vanteq/compression/CompressVariableVLI2Impl.h"
#include "io/vanteq/compression/CompressZLibImpl.h"

#include <boost/make_shared.hpp>
#include <boost/uuid/string_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <stdexcept>

namespace mivo { namespace compression {

namespace {

struct KnownIds {
    boost::uuids::uuid vlc;
    boost::uuids::uuid vli2;
    boost::uuids::uuid zlib;
};

// A function-local static: initialised once, safely when several threads arrive together.
const KnownIds& knownIds() {
    static const KnownIds ids = [] {
        boost::uuids::string_generator parse;
        return KnownIds{parse(CompressVLCImpl().GetIdString()), parse(CompressVariableVLI2Impl().GetIdString()),
                        parse(CompressZLibImpl().GetIdString())};
    }();
    return ids;
}

} // namespace

boost::shared_ptr<ICompressor> makeCompressor(const boost::uuids::uuid& id) {
    const KnownIds& ids = knownIds();
    if (id == ids.vlc)
        return boost::make_shared<CompressVLCImpl>();
    if (id == ids.vli2)
        return boost::make_shared<CompressVariableVLI2Impl>();
    if (id == ids.zlib)
        return boost::make_shared<CompressZLibImpl>();
    MIVO_THROW(std::runtime_error("unknown compressor id: " + boost::uuids::to_string(id)));
}

}} // namespace mivo::compression
