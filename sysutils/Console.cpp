// POSIX forms of the console services: descriptor tests with fcntl and isatty,
// and console attribute bits mapped to ANSI SGR parameters.
#include "sysutils/Console.h"

#include <fcntl.h>
#include <unistd.h>

namespace mivo { namespace sys {

namespace {

// Console colour bits are blue 1, green 2, red 4; ANSI numbers red 1, green 2, blue 4.
int ansiColour(unsigned bits) {
    return static_cast<int>(((bits & 1u) << 2) | (bits & 2u) | ((bits & 4u) >> 2));
}

void appendParameter(std::string& parameters, int code) {
    if (!parameters.empty())
        parameters += ';';
    parameters += std::to_string(code);
}

} // namespace

bool hasConsole(std::FILE* stream) {
    if (stream == nullptr)
        return false;
    const int fd = ::fileno(stream);
    return fd >= 0 && ::fcntl(fd, F_GETFD) != -1;
}

bool isTerminal(std::FILE* stream) {
    if (stream == nullptr)
        return false;
    const int fd = ::fileno(stream);
    return fd >= 0 && ::isatty(fd) == 1;
}

std::string terminalAttributeSequence(unsigned short attributes) {
    const unsigned foreground = attributes & 0x0Fu;
    const unsigned background = (attributes >> 4) & 0x0Fu;
    std::string parameters;
    if (foreground != (terminalDefaultAttributes & 0x0Fu))
        appendParameter(parameters, ((foreground & 8u) ? 90 : 30) + ansiColour(foreground));
    if (background != ((terminalDefaultAttributes >> 4) & 0x0Fu))
        appendParameter(parameters, ((background & 8u) ? 100 : 40) + ansiColour(background));
    if (attributes & 0x8000u)
        appendParameter(parameters, 4);
    if (parameters.empty())
        return std::string();
    return "\x1b[" + parameters + "m";
}

const char* terminalResetSequence() {
    return "\x1b[0m";
}

void writeDebugOutput(const char*) {}

}} // namespace mivo::sys
