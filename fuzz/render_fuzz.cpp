// The renderer on arbitrary screens (any byte in any cell, any palette): no control byte of
// the data ever reaches the terminal, and a frame drawn twice costs nothing the second time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "console/frame.h"
#include "platform/vt/renderer.h"

namespace {

// Every ESC sent starts a CSI; no other C0 control but CR and LF; no C1 control.
void checkBytes(const std::string& out) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
            if (i + 1 >= out.size() || out[i + 1] != '[') std::abort();
            std::size_t j = i + 2;
            while (j < out.size() && static_cast<unsigned char>(out[j]) < 0x40) ++j;
            if (j >= out.size()) std::abort();
            i = j;
        } else if ((b < 0x20 && b != '\r' && b != '\n') || b == 0x7F) {
            std::abort();
        } else if (b == 0xC2 && i + 1 < out.size() &&
                   static_cast<unsigned char>(out[i + 1]) < 0xA0) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    static const kr::ColourDepth kDepths[] = {kr::ColourDepth::None, kr::ColourDepth::Ansi8,
                                              kr::ColourDepth::Ansi16, kr::ColourDepth::Palette256,
                                              kr::ColourDepth::Direct};
    kr::TermCaps caps;
    caps.depth = kDepths[data[0] % 5];
    caps.bce = data[0] & 8;
    caps.ech = data[0] & 16;
    caps.bottomRightScrolls = data[0] & 32;
    const int rows = 20 + data[1] % 12, cols = 75 + data[2] % 30;
    data += 3, size -= 3;

    static const kr::Surface surface{};  // text frames only: never read, so made once
    kr::TermScreen screen;
    // Two frames from the data: the second changes the first.
    for (int frameNo = 0; frameNo < 2 && size > 0; ++frameNo) {
        kr::TextGrid grid{};
        kr::Palette palette{};
        std::size_t i = 0;
        for (kr::Cell& c : grid) {
            if (i + 1 >= size) break;
            c = kr::Cell{data[i], static_cast<std::uint8_t>(data[i + 1] & 15)};
            i += 2;
        }
        for (kr::Rgb& e : palette) {
            if (i + 2 >= size) break;
            e = kr::Rgb{data[i], data[i + 1], data[i + 2]};  // even levels above 63
            i += 3;
        }
        const kr::Frame frame{kr::DisplayMode::Text,
                              grid,
                              palette,
                              surface,
                              1 + data[0] % 30,
                              1 + data[size - 1] % 90,
                              (data[0] & 1) != 0};
        const kr::TermView view = kr::layoutView(kr::canvasOf(frame, caps.depth), rows, cols);
        checkBytes(kr::renderFrame(screen, view, caps));
        if (!kr::renderFrame(screen, view, caps).empty()) std::abort();
        data += size / 2, size -= size / 2;
    }
    return 0;
}
