#include "platform/raster/font_file.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

namespace kr {

namespace {

// Bigger than any console font with its Unicode table; a file past this is not a font.
constexpr std::size_t kMaxFontBytes = 1 << 20;

}  // namespace

bool loadFontFile(const std::string& path, Font8x16& font, std::string& error) {
    // A FIFO or a device would hold the start waiting for bytes that may never come.
    if (std::error_code ec;
        std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
        error = path + ": " +
                (std::filesystem::is_directory(path, ec) ? "Is a directory" : "Not a regular file");
        return false;
    }
    // gzread passes plain files through unchanged, so one path reads both.
    errno = 0;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": " + (errno ? std::strerror(errno) : "cannot open");
        return false;
    }
    std::string bytes;
    char buffer[16384];
    bool tooBig = false;
    int n;
    while ((n = gzread(f, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > kMaxFontBytes) {
            tooBig = true;
            break;
        }
    }
    int zerr = Z_OK;
    const char* zmsg = n < 0 ? gzerror(f, &zerr) : nullptr;
    const std::string readError = zmsg ? zmsg : "";
    gzclose(f);
    if (n < 0) {
        error = path + ": cannot read: " + (zerr == Z_ERRNO ? std::strerror(errno) : readError);
        return false;
    }
    if (tooBig) {
        error = path + ": too big for a console font";
        return false;
    }
    std::string why;
    if (!parsePsfFont(bytes, font, why)) {
        error = path + ": " + why;
        return false;
    }
    return true;
}

Font8x16 chooseFont(const std::string& fontOption, const std::vector<std::string>& defaults,
                    std::string& warning) {
    warning.clear();
    Font8x16 font;
    std::string error;
    if (!fontOption.empty()) {
        if (loadFontFile(fontOption, font, error)) return font;
        warning = "font " + error + "; ";
    }
    // A font that is there but could not be read (too many open files, a damaged file) is
    // named with what failed; only when none is there is the package to install the answer.
    std::string failed;
    for (const std::string& path : defaults) {
        if (loadFontFile(path, font, error)) {
            if (!warning.empty()) warning += "using the default font " + path;
            return font;
        }
        if (std::error_code ec; failed.empty() && std::filesystem::exists(path, ec)) failed = error;
    }
    if (warning.empty())
        warning = failed.empty() ? std::string("no console font found (install console-data for ") +
                                       kDefaultFontPaths[0] + "); "
                                 : "console font " + failed + "; ";
    warning += "using the game's own 8x8 characters";
    return fallbackFont();
}

Font8x16 loadDefaultFont(const std::string& fontOption, std::string& warning,
                         const std::vector<std::string>& carried) {
    std::vector<std::string> defaults(std::begin(kDefaultFontPaths), std::end(kDefaultFontPaths));
    defaults.insert(defaults.end(), carried.begin(), carried.end());
    return chooseFont(fontOption, defaults, warning);
}

}  // namespace kr
