// A small host program for the configuration lookup tests: it asks for loggers
// and prints what it got; its variant with exports supplies the configuration
// hooks, steered by environment variables, and counts their calls.
#include "logger/LogRecord.h"
#include "logger/LoggerImpl.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {
int xmlCalls = 0;
int pathCalls = 0;
} // namespace

#ifdef MIVO_PROBE_EXPORTS
extern "C" __attribute__((visibility("default"), used)) void mivo_logging_get_logconf(std::string* out) {
    ++xmlCalls;
    if (const char* text = std::getenv("MIVO_PROBE_LOGCONF"))
        *out = text;
}

extern "C" __attribute__((visibility("default"), used)) void mivo_logging_get_logconf_path(std::string* out) {
    ++pathCalls;
    if (pathCalls == 1 && std::getenv("MIVO_PROBE_BAD_PATH_FIRST") != nullptr) {
        *out = "\xff\xfe";
        return;
    }
    if (const char* text = std::getenv("MIVO_PROBE_LOGCONF_PATH"))
        *out = text;
}
#endif

int main() {
    using mivo::logging::Logger;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            const Logger logger = Logger::getLogger("mivo.probe");
            Logger::getLogger("mivo.probe.other");
            Logger::getLogger("mivo.probe");
            std::printf("threshold=%d sinks=%zu xmlCalls=%d pathCalls=%d\n",
                        static_cast<int>(logger.impl().threshold()), logger.impl().sinks().size(), xmlCalls,
                        pathCalls);
            std::fflush(stdout);
            mivo::logging::LogRecord(logger, mivo::logging::Level::FATAL) << "probe line";
            return 0;
        } catch (const std::exception& e) {
            std::printf("creation failed: %s\n", e.what());
        }
    }
    return 1;
}
