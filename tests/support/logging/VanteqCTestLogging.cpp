// The logger configuration of the C interface's test program, handed to the library
// through the host's configuration hook: the records of the cache life cycle and of the
// C interface down to DEBUG on the console, every other logger at INFO.
#include <string>

extern "C" __attribute__((visibility("default"), used)) void mivo_logging_get_logconf(std::string* out) {
    *out = "<mivo-logconf><sink name=\"console\" class=\"mivo.logging.ConsoleSink\"/>"
           "<root level=\"INFO\"><sink ref=\"console\"/></root>"
           "<logger name=\"mivo.io.vanteq\" level=\"DEBUG\"><sink ref=\"console\"/></logger>"
           "<logger name=\"mivo.io.vanteq.c_dll\" level=\"DEBUG\"><sink ref=\"console\"/></logger>"
           "</mivo-logconf>";
}
