// An animated PNG read back as a viewer reads it: its frames, each decoded by libpng as a PNG of
// its own (with the file's palette), played over a canvas that starts transparent ("over": a
// frame's transparent pixels leave what is there; no disposal but "none", the only one the
// export writes). For the export's tests and its benchmark.
#pragma once

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kr::apng {

struct Frame {
    int x, y, width, height;
    int delayNum, delayDen;          // shown for delayNum / delayDen seconds (a den of 0 is 100)
    bool over;                       // drawn over what is there: its transparent pixels leave it
    std::vector<std::uint8_t> rgba;  // empty when it does not decode
    double seconds() const { return delayNum / double(delayDen == 0 ? 100 : delayDen); }
};

struct File {
    std::string ihdr;     // the file's, as read
    int frameCount = -1;  // as acTL says
    // The fcTL and fdAT chunks numbered 0, 1, 2... in file order, as a viewer requires.
    bool sequenceInOrder = true;
    std::vector<Frame> frames;
    int width() const { return ihdr.size() == 13 ? int(be32(ihdr, 0)) : 0; }
    int height() const { return ihdr.size() == 13 ? int(be32(ihdr, 4)) : 0; }
    int colourType() const { return ihdr.size() == 13 ? ihdr[9] : -1; }

    static std::uint32_t be32(const std::string& s, std::size_t at) {
        return std::uint32_t(std::uint8_t(s[at])) << 24 |
               std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
    }
};

inline void addChunk(std::string& png, const char* type, const std::string& data) {
    for (int shift = 24; shift >= 0; shift -= 8) png += char(data.size() >> shift);
    const std::size_t start = png.size();
    png += type;
    png += data;
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(png.data() + start), uInt(png.size() - start));
    for (int shift = 24; shift >= 0; shift -= 8) png += char(crc >> shift);
}

// A PNG's pixels as RGBA, or nothing; its size into `width` and `height`.
inline std::vector<std::uint8_t> decodePng(const std::string& png, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint8_t> rgba;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return rgba;
    width = int(image.width);
    height = int(image.height);
    image.format = PNG_FORMAT_RGBA;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) rgba.clear();
    return rgba;
}

inline File read(const std::string& file) {
    File out;
    std::string palette;  // PLTE and tRNS as chunks
    Frame current{};
    std::string data;
    std::uint32_t sequence = 0;
    auto flush = [&] {
        if (data.empty()) return;
        std::string png = "\x89PNG\r\n\x1a\n";
        std::string header = out.ihdr;
        for (int i = 0; i < 4; ++i) header[i] = char(current.width >> (24 - 8 * i));
        for (int i = 0; i < 4; ++i) header[4 + i] = char(current.height >> (24 - 8 * i));
        addChunk(png, "IHDR", header);
        png += palette;
        addChunk(png, "IDAT", data);
        addChunk(png, "IEND", "");
        int w = 0, h = 0;
        current.rgba = decodePng(png, w, h);
        if (w != current.width || h != current.height) current.rgba.clear();
        out.frames.push_back(current);
        data.clear();
    };
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = File::be32(file, at);
        const std::string type = file.substr(at + 4, 4);
        const std::string body = file.substr(at + 8, length);
        if (type == "IHDR" && length == 13) out.ihdr = body;
        if (type == "PLTE" || type == "tRNS") palette += file.substr(at, 12 + length);
        if (type == "acTL" && length == 8) out.frameCount = int(File::be32(body, 0));
        if ((type == "fcTL" || type == "fdAT") && length >= 4 && File::be32(body, 0) != sequence++)
            out.sequenceInOrder = false;
        if (type == "fcTL" && length == 26 && out.ihdr.size() == 13) {
            flush();
            // sequence, width, height, x, y, the delay's numerator and denominator
            current = {int(File::be32(body, 12)),
                       int(File::be32(body, 16)),
                       int(File::be32(body, 4)),
                       int(File::be32(body, 8)),
                       (std::uint8_t(body[20]) << 8) | std::uint8_t(body[21]),
                       (std::uint8_t(body[22]) << 8) | std::uint8_t(body[23]),
                       body[25] == 1,
                       {}};
        }
        if (type == "IDAT") data += body;
        if (type == "fdAT" && length >= 4) data += body.substr(4);
        at += 12 + length;
    }
    flush();
    return out;
}

// Plays the frames, calling `seen(canvas, frame)` after each; the index of the first frame
// that does not decode or does not lie on the canvas, or -1 when all were shown.
inline int play(const File& file,
                const std::function<void(const std::vector<std::uint8_t>&, const Frame&)>& seen) {
    const int width = file.width(), height = file.height();
    std::vector<std::uint8_t> canvas(std::size_t(width) * height * 4, 0);
    for (std::size_t i = 0; i < file.frames.size(); ++i) {
        const Frame& f = file.frames[i];
        if (f.rgba.size() != std::size_t(f.width) * f.height * 4 || f.x < 0 || f.y < 0 ||
            f.x + f.width > width || f.y + f.height > height)
            return int(i);
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                const std::uint8_t* p = &f.rgba[(std::size_t(y) * f.width + x) * 4];
                if (f.over && p[3] == 0) continue;
                std::memcpy(&canvas[(std::size_t(f.y + y) * width + f.x + x) * 4], p, 4);
            }
        seen(canvas, f);
    }
    return -1;
}

}  // namespace kr::apng
