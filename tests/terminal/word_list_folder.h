// A scratch folder holding the six word lists, each with the same entries, so that every draw
// gives known words. The caller removes it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kr::test {

inline std::filesystem::path wordListFolder(const std::string& prefix, const std::string& entries) {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    const std::filesystem::path dir = ::mkdtemp(name.data());
    for (const char* f :
         {"Nimet.txt", "Nimet2.txt", "jengit.txt", "autot.txt", "Syy1.txt", "Syy2.txt"})
        std::ofstream(dir / f, std::ios::binary) << entries;
    return dir;
}

}  // namespace kr::test
