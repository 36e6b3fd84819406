// Stack capture through Boost.Stacktrace (libbacktrace for symbols and lines,
// dladdr for the module path), serialised process-wide.
#include "diagnostics/StackTrace.h"

#include <boost/stacktrace.hpp>

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>

#include <cstdlib>
#include <iomanip>
#include <locale>
#include <mutex>
#include <sstream>

namespace mivo { namespace diag {

namespace {

// Serialises every capture and every resolution; libbacktrace and the loader's
// symbol lookup are not to be used from several threads at once.
std::mutex& captureLock() {
    static std::mutex lock;
    return lock;
}

// The full path of a file, symbolic links resolved; empty when it cannot be had.
std::string fullPath(const char* path) {
    char* resolved = ::realpath(path, nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string text(resolved);
    std::free(resolved);
    return text;
}

// The full path of the file that holds pc. The loader names the program itself only by
// the name it was started under (often relative), so the program's path comes from the
// kernel; a library loaded under a relative name is made absolute.
std::string modulePath(const void* pc) {
    Dl_info info{};
    link_map* module = nullptr;
    if (pc == nullptr || dladdr1(pc, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0)
        return std::string();
    if (module != nullptr && module->l_name != nullptr && module->l_name[0] == '\0')
        return fullPath("/proc/self/exe");
    if (info.dli_fname == nullptr || info.dli_fname[0] == '\0')
        return std::string();
    if (info.dli_fname[0] == '/')
        return info.dli_fname;
    const std::string absolute = fullPath(info.dli_fname);
    return absolute.empty() ? std::string(info.dli_fname) : absolute;
}

} // namespace

struct StackTrace::Impl {
    boost::stacktrace::stacktrace raw;
    std::once_flag resolved;
    std::vector<std::string> texts;
};

std::string formatFrame(const void* pc, const std::string& symbol, unsigned line,
                        const std::string& file, const std::string& module) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::uppercase << std::hex << std::setfill('0') << std::setw(16)
        << reinterpret_cast<std::uintptr_t>(pc) << std::dec << ": " << symbol << " at line ";
    if (line == 0)
        out << "???";
    else
        out << line;
    out << " in " << (file.empty() ? std::string("???") : file) << " in "
        << (module.empty() ? std::string("???") : module);
    return out.str();
}

__attribute__((noinline)) StackTrace::StackTrace() noexcept {
    try {
        auto impl = std::make_shared<Impl>();
        {
            std::lock_guard<std::mutex> guard(captureLock());
            // Skip nothing: the first frame is this constructor, then the throw site.
            impl->raw = boost::stacktrace::stacktrace(0, static_cast<std::size_t>(-1));
        }
        if (!impl->raw.empty())
            impl_ = std::move(impl);
    } catch (...) {
        impl_.reset();
    }
}

const std::vector<std::string>& StackTrace::frames() const {
    static const std::vector<std::string> none;
    if (!impl_)
        return none;
    Impl& impl = *impl_;
    std::call_once(impl.resolved, [&impl] {
        std::lock_guard<std::mutex> guard(captureLock());
        impl.texts.reserve(impl.raw.size());
        for (const boost::stacktrace::frame& f : impl.raw) {
            const void* pc = f.address();
            impl.texts.push_back(formatFrame(pc, f.name(), static_cast<unsigned>(f.source_line()),
                                             f.source_file(), modulePath(pc)));
            if (pc == nullptr)
                break;
        }
    });
    return impl.texts;
}

std::string to_string(const StackTrace& trace) {
    std::string text;
    for (const std::string& frame : trace.frames()) {
        text += frame;
        text += '\n';
    }
    return text;
}

}} // namespace mivo::diag
