// Writes what the package says of the command line from the program's table of options: the
// manual page (its template with the OPTIONS and ENVIRONMENT entries put in) and the bash
// completion.
//   kr_make_manual TEMPLATE PAGE COMPLETION
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "main/option_table.h"

namespace {

bool save(const char* path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    if (out) return true;
    std::cerr << "kr_make_manual: cannot write " << path << "\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: kr_make_manual TEMPLATE PAGE COMPLETION\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream page;
    page << in.rdbuf();
    if (!in) {
        std::cerr << "kr_make_manual: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string out, error;
    if (!kr::writeManual(page.str(), out, error)) {
        std::cerr << "kr_make_manual: " << argv[1] << ": " << error << "\n";
        return 1;
    }
    return save(argv[2], out) && save(argv[3], kr::bashCompletion()) ? 0 : 1;
}
