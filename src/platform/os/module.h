// A module of the program's own (a shared object that carries a front end and the libraries
// only it needs), loaded when it is first wanted so that a run without it never loads them.
#pragma once

#include <filesystem>
#include <string>

namespace kr::os {

// Loads `file` and looks up the function `name` in it; the module stays loaded for the rest of
// the program. Null with the loader's one-line reason (a library it needs that is missing, the
// function not there) in `error`.
void* loadModuleFunction(const std::filesystem::path& file, const char* name, std::string& error);

}  // namespace kr::os
