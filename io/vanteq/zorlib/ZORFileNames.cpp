// The fixed names of an analysis's raw files.
#include "io/vanteq/zorlib/ZORFileNames.h"

namespace mivo { namespace io {

// Defines the file names and extensions that the header declares extern, so that other code shares
// one copy of each.
const std::string ZOR_BASE_NAME = "analysis";
const std::string ZOR_MAIN_FILE_NAME = "analysis.zor";
const std::string ZOR_INDEX_FILE_NAME = "analysis.zor_idx";
const std::string ZOR_EXTRA_FILE_NAME = "analysis.zor_xtr";
const std::string ZOR_MAIN_EXTENSION = ".zor";
// Without a leading dot, unlike ZOR_MAIN_EXTENSION; so is ZOR_EXTRA_EXTENSION.
const std::string ZOR_INDEX_EXTENSION = "zor_idx";
const std::string ZOR_EXTRA_EXTENSION = "zor_xtr";
const std::string ZOR_EXTENSION_NAME = "extension.zor";

}} // namespace mivo::io
