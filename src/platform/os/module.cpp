#include "platform/os/module.h"

#include <dlfcn.h>

namespace kr::os {

void* loadModuleFunction(const std::filesystem::path& file, const char* name, std::string& error) {
    // Its own symbols stay its own: the program's copies of the shared pieces are not mixed in.
    void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        error = why ? why : "cannot load " + file.string();
        return nullptr;
    }
    void* function = ::dlsym(module, name);
    if (!function) {
        error = file.string() + " has no " + name + ": it is not this program's";
        ::dlclose(module);
    }
    return function;
}

}  // namespace kr::os
