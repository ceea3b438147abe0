/*
 * Wraps the dynamic loader; RTLD_NOW resolves functions while opening, so an unresolved one fails
 * there instead of mid-call.
 */
#include "shared_library.hpp"

#include <dlfcn.h>

namespace frontend {

void* OpenSharedLibrary(const char* file, const char*& why) {
    void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    why = library ? nullptr : ::dlerror();
    return library;
}

void* SharedSymbol(void* library, const char* name) { return ::dlsym(library, name); }

} // namespace frontend
