// The logger configuration of the numerical base library's test program, handed to the
// library through the host's configuration hook: the monotonic range's logger at TRACE on
// standard output, which its tests capture; everything else at ERROR.
#include <string>

extern "C" __attribute__((visibility("default"), used)) void mivo_logging_get_logconf(std::string* out) {
    *out = "<mivo-logconf><sink name='out' class='mivo.logging.StdOutSink'/>"
           "<root level='ERROR'><sink ref='out'/></root>"
           "<logger name='mivo.math.monotonicPolyRange' level='TRACE'/></mivo-logconf>";
}
