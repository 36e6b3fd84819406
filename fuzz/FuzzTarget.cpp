// The scratch directory of the file-reading fuzz targets: one per process, so that
// targets running side by side never share their input files.
#include "fuzz/FuzzTarget.h"

#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

// A damaged input makes the library log at INFO and WARN on every run; only errors are
// worth seeing in a campaign's log, and formatting the rest costs executions.
extern "C" __attribute__((visibility("default"), used)) void mivo_logging_get_logconf(std::string* out) {
    *out = "<mivo-logconf><sink name=\"console\" class=\"mivo.logging.ConsoleSink\"/>"
           "<root level=\"ERROR\"><sink ref=\"console\"/></root></mivo-logconf>";
}

namespace mivo { namespace fuzz {

namespace {
struct Scratch {
    boost::filesystem::path path;
    Scratch() {
        path = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("mivo-fuzz-%%%%-%%%%-%%%%");
        boost::filesystem::create_directories(path);
    }
    ~Scratch() {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(path, ignored);
    }
};
} // namespace

const boost::filesystem::path& scratchDirectory() {
    static const Scratch scratch;
    return scratch.path;
}

void writeScratchFile(const boost::filesystem::path& file, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(file.string(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        throw std::runtime_error("cannot write fuzz input " + file.string());
}

void rejected(const std::exception& e) {
    static const bool verbose = std::getenv("MIVO_FUZZ_VERBOSE") != nullptr;
    if (verbose)
        std::fprintf(stderr, "rejected: %s\n", e.what());
}

}} // namespace mivo::fuzz
