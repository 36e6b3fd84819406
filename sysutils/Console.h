// The console services the logger needs: whether a standard stream is usable,
// whether it is a terminal, terminal colours from console attribute bits, and
// the debugger output channel (which Linux does not have).
#pragma once

#include <cstdio>
#include <string>

namespace mivo { namespace sys {

// True when the stream's descriptor is open: the process "has a console" for it,
// even when the stream is redirected to a file or pipe.
bool hasConsole(std::FILE* stream);

// True when the stream is connected to a terminal (colour may be shown).
bool isTerminal(std::FILE* stream);

// The attributes a terminal is taken to show before a coloured line: white on
// black without intensity, which stands for the terminal's own default colours.
constexpr unsigned short terminalDefaultAttributes = 0x07;

// The ANSI SGR sequence that shows console attribute bits (foreground 0x0F,
// background 0xF0, underline 0x8000) on a terminal; empty when the attributes are
// the defaults. terminalResetSequence() ends such a sequence.
std::string terminalAttributeSequence(unsigned short attributes);
const char* terminalResetSequence();

// The debugger output channel: there is none on Linux, so nothing is written.
void writeDebugOutput(const char* text);

}} // namespace mivo::sys
