// The logger configuration of the calibration source tests, handed to the library through
// the host's configuration hook: the calibration database reader down to DEBUG on the
// console, which the tests capture; everything else at INFO.
#include <string>

extern "C" __attribute__((visibility("default"), used)) void mivo_logging_get_logconf(std::string* out) {
    *out = "<mivo-logconf><sink name=\"console\" class=\"mivo.logging.ConsoleSink\"/>"
           "<root level=\"INFO\"><sink ref=\"console\"/></root>"
           "<logger name=\"io.calibration.CalibrationReaderSqliteImpl\" level=\"DEBUG\"/></mivo-logconf>";
}
