// The fixed names of an analysis's raw files; the directory form of an
// analysis path is completed with the main file name.
#pragma once

#include <string>

namespace mivo { namespace io {

extern const std::string ZOR_BASE_NAME;        // "analysis"
extern const std::string ZOR_MAIN_FILE_NAME;   // "analysis.zor"
extern const std::string ZOR_INDEX_FILE_NAME;  // "analysis.zor_idx"
extern const std::string ZOR_EXTRA_FILE_NAME;  // "analysis.zor_xtr"
extern const std::string ZOR_MAIN_EXTENSION;   // ".zor"
extern const std::string ZOR_INDEX_EXTENSION;  // "zor_idx"
extern const std::string ZOR_EXTRA_EXTENSION;  // "zor_xtr"
extern const std::string ZOR_EXTENSION_NAME;   // "extension.zor"

}} // namespace mivo::io
