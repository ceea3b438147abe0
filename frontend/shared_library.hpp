#pragma once

// Libraries of the system opened at run time by the file name their package gives them, so
// that they and the libraries they bring are not loaded before main.
namespace frontend {

// The library's handle, or null with `why` set to the loader's reason (null if it gave
// none). Opened libraries stay mapped for the rest of the process, closed or not: the
// libraries they bring keep data of their own (some of it handed to the system) that must
// not vanish under them.
void* OpenSharedLibrary(const char* file, const char*& why);

// The address of one of its functions by name; null when the library lacks it.
void* SharedSymbol(void* library, const char* name);

// The same, as the function type the caller declares.
template <class F>
F SharedFunction(void* library, const char* name) {
    return reinterpret_cast<F>(SharedSymbol(library, name));
}

} // namespace frontend
