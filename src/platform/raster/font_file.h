// Console fonts read from files, gzip-compressed or plain.
#pragma once

#include <string>
#include <vector>

#include "platform/raster/raster.h"

namespace kr {

// The system's console fonts tried in turn when no --font is given: code page 437 order first.
inline constexpr const char* kDefaultFontPaths[] = {
    "/usr/share/consolefonts/default8x16.psf.gz",       // Debian's console-data
    "/usr/share/kbd/consolefonts/default8x16.psfu.gz",  // kbd elsewhere
    "/usr/share/consolefonts/lat1u-16.psf.gz",
    "/usr/share/kbd/consolefonts/lat1-16.psfu.gz",
};

// The name of the copy of the 8x16 font that an installed game carries in its data folder
// (when it was built where the system had one).
inline constexpr const char* kCarriedFontName = "default8x16.psf.gz";

// Reads and parses a PSF1 or PSF2 font file. False and a one-line message naming the file.
bool loadFontFile(const std::string& path, Font8x16& font, std::string& error);
// The --font file when given and usable, else the first of `defaults` that loads, else the
// game's own 8x8 set doubled. `warning` is set (one line) whenever the wanted font could not
// be used, and says what stands in for it.
Font8x16 chooseFont(const std::string& fontOption, const std::vector<std::string>& defaults,
                    std::string& warning);
// chooseFont with the system's console fonts, then the `carried` copies, as the defaults.
Font8x16 loadDefaultFont(const std::string& fontOption, std::string& warning,
                         const std::vector<std::string>& carried = {});

}  // namespace kr
