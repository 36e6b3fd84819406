// Functions that the host program exports for this library to find (for example
// the logger configuration hooks), looked up in the main program by name.
#pragma once

namespace mivo { namespace sys {

// The main program's exports (C linkage, linked with -rdynamic), looked up
// through one handle of the executable taken at construction.
class HostExports {
public:
    // The platform call that yields the executable's handle, or null when it
    // cannot be had; replaceable so that a caller can show what its failure does.
    typedef void* (*HandleSource)();

    // Null source: the platform's own (the dynamic loader's handle of the program).
    explicit HostExports(HandleSource source = nullptr);
    ~HostExports();
    HostExports(const HostExports&) = delete;
    HostExports& operator=(const HostExports&) = delete;

    // False when no handle of the executable could be taken; find then finds nothing.
    bool hasHandle() const { return handle_ != nullptr; }

    // Address of the named function, or null when the program exports none by that name.
    void* find(const char* name) const;

private:
    void* handle_;
};

// One lookup with a handle of its own.
void* findHostExport(const char* name);

}} // namespace mivo::sys
