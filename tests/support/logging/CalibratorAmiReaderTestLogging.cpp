// The logger configuration of the re-calibration file reader's test program, handed to
// the library through the host's configuration hook: every logger down to TRACE on the
// console, so the tests see the reader's DEBUG and TRACE lines.
#include <string>

extern "C" __attribute__((visibility("default"), used)) void mivo_logging_get_logconf(std::string* out) {
    *out = "<mivo-logconf><sink name=\"console\" class=\"mivo.logging.ConsoleSink\" level=\"TRACE\"/>"
           "<root level=\"TRACE\"><sink ref=\"console\"/></root></mivo-logconf>";
}
