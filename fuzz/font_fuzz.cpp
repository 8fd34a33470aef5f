// The console font parser on arbitrary bytes: it never reads outside them, a refusal is one
// line and leaves the font as it was, and a font taken is taken the same way twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/raster/raster.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kr::Font8x16 fallback = kr::fallbackFont();
    kr::Font8x16 font = fallback;
    std::string error;
    const bool ok =
        kr::parsePsfFont(std::string_view(reinterpret_cast<const char*>(data), size), font, error);
    if (!ok) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();
        if (font.rows != fallback.rows) std::abort();
        return 0;
    }
    // The same bytes make the same font: nothing read from outside them.
    kr::Font8x16 again;
    std::string againError;
    if (!kr::parsePsfFont(std::string_view(reinterpret_cast<const char*>(data), size), again,
                          againError) ||
        again.rows != font.rows || !error.empty())
        std::abort();
    return 0;
}
