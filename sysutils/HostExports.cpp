// dlsym in the main program's handle. That handle searches the whole global scope,
// so a symbol is accepted only when it lies inside the executable's own image.
#include "sysutils/HostExports.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>

namespace mivo { namespace sys {

namespace {

struct ImageQuery {
    std::uintptr_t address;
    bool inMainImage;
};

int checkMainImage(struct dl_phdr_info* info, std::size_t, void* data) {
    ImageQuery& query = *static_cast<ImageQuery*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD)
            continue;
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (query.address >= start && query.address - start < segment.p_memsz)
            query.inMainImage = true;
    }
    return 1; // the first object reported is the main program: stop after it
}

void* openMainProgram() { return ::dlopen(nullptr, RTLD_LAZY); }

} // namespace

HostExports::HostExports(HandleSource source) : handle_((source != nullptr ? source : &openMainProgram)()) {}

HostExports::~HostExports() {
    if (handle_ != nullptr)
        ::dlclose(handle_);
}

void* HostExports::find(const char* name) const {
    if (handle_ == nullptr || name == nullptr)
        return nullptr;
    void* symbol = ::dlsym(handle_, name);
    if (symbol == nullptr)
        return nullptr;
    ImageQuery query{reinterpret_cast<std::uintptr_t>(symbol), false};
    ::dl_iterate_phdr(&checkMainImage, &query);
    return query.inMainImage ? symbol : nullptr;
}

void* findHostExport(const char* name) { return HostExports().find(name); }

}} // namespace mivo::sys
