// An animated PNG: libpng has no writer for its frame chunks, so the chunks are written here,
// their data compressed with zlib as a PNG's image data is.
//
// A run shows few colours (a text screen has 16, the flashes and fades add some), so the
// frames are palette images, one byte a pixel (fewer bits for a run of 15 colours or fewer),
// on one palette of every colour the run uses; a run of more than 255 colours is written as
// RGBA instead. Each frame is kept in whichever
// of two ways compresses smaller: its rectangle as it is, or drawn over the picture before
// with the pixels that did not change left transparent.
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/export/encoders.h"

namespace kr {

namespace {

void put32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}
// Callers must keep to 65535: higher bits are dropped.
void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, static_cast<std::uint32_t>(data.size()));
    // The CRC covers type and data but not the length, so the start is taken after the length is
    // written. For IEND, with no data, it runs over the four type bytes alone.
    const std::size_t start = out.size();
    out += type;
    out += data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start),
                            static_cast<uInt>(out.size() - start));
    put32(out, static_cast<std::uint32_t>(crc));
}

// PNG's filter types used here.
enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2 };

// `rows` (height rows of `stride` bytes, `bpp` bytes a pixel) as a PNG's filtered image data.
// A palette image compresses best unfiltered, as a rule; true colour with each row's filter
// chosen by the usual heuristic (the smallest sum of differences).
std::vector<std::uint8_t> filtered(const std::vector<std::uint8_t>& rows, std::size_t stride,
                                   int height, int bpp) {
    std::vector<std::uint8_t> out((stride + 1) * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> zeros(stride, 0), trial(stride), best(stride);
    const std::size_t step = static_cast<std::size_t>(bpp);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.data() + static_cast<std::size_t>(y) * stride;
        const std::uint8_t* above = y > 0 ? row - stride : zeros.data();
        std::uint8_t* o = &out[static_cast<std::size_t>(y) * (stride + 1)];
        if (bpp == 1) {
            o[0] = kNone;
            std::memcpy(o + 1, row, stride);
            continue;
        }
        long bestCost = -1;
        for (const std::uint8_t filter : {kNone, kSub, kUp}) {
            long cost = 0;
            for (std::size_t i = 0; i < stride; ++i) {
                const std::uint8_t left = i >= step ? row[i - step] : 0;
                const std::uint8_t base = filter == kNone ? 0 : filter == kSub ? left : above[i];
                trial[i] = static_cast<std::uint8_t>(row[i] - base);
                cost += trial[i] < 128 ? trial[i] : 256 - trial[i];
            }
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                o[0] = filter;
                std::swap(best, trial);
            }
        }
        std::memcpy(o + 1, best.data(), stride);
    }
    return out;
}

// A palette image's data at zlib's best.
bool deflated(const std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& out) {
    return kr::deflated(raw.data(), raw.size(), 9, out);
}

// The palette frames' data back as their indices: only the unfiltered rows they are written
// with.
bool inflatedIndices(const std::vector<std::uint8_t>& packed, std::size_t stride, int height,
                     std::vector<std::uint8_t>& rows) {
    std::vector<std::uint8_t> raw((stride + 1) * static_cast<std::size_t>(height));
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        size != raw.size())
        return false;
    rows.resize(stride * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        std::memcpy(&rows[static_cast<std::size_t>(y) * stride],
                    &raw[static_cast<std::size_t>(y) * (stride + 1) + 1], stride);
    return true;
}

class ApngEncoder : public KeptPicture {
  public:
    explicit ApngEncoder(std::ostream& out) : KeptPicture(out) {
        // Entry 0 is the transparent one: the pixels a frame leaves as they were.
        palette_.reserve(0);
    }

    bool frame(const Image& picture, PixelRect rect, int centiseconds) override {
        Stored frame{rect, centiseconds, false, {}};
        if (!rgba_ && !indexed(picture, rect)) {
            if (!toRgba()) return false;
        }
        const int bpp = rgba_ ? 4 : 1;
        const std::size_t stride =
            static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(bpp);
        if (rgba_) pixels(picture, rect);
        if (!deflated(filtered(opaque_, stride, rect.height, bpp), frame.data)) return false;
        if (frameCount() > 0) {
            std::vector<std::uint8_t> over;
            if (!deflated(filtered(clear_, stride, rect.height, bpp), over)) return false;
            if (over.size() < frame.data.size()) {
                frame.data.swap(over);
                frame.over = true;
            }
        }
        frames_.push_back(std::move(frame));
        const auto* px = reinterpret_cast<const std::uint32_t*>(picture.rgba.data());
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            std::memcpy(&shown_[at(rect.x, y)], px + at(rect.x, y),
                        static_cast<std::size_t>(rect.width) * 4);
        return true;
    }

    bool finish() override {
        // The number of frames and the palette come first, so the file is written when they are
        // all known.
        const int depth = rgba_                   ? 8
                          : palette_.size() <= 2  ? 1
                          : palette_.size() <= 4  ? 2
                          : palette_.size() <= 16 ? 4
                                                  : 8;
        if (depth < 8 && !repack(depth)) return false;
        std::string file = "\x89PNG\r\n\x1a\n";
        std::string header;
        put32(header, static_cast<std::uint32_t>(width_));
        put32(header, static_cast<std::uint32_t>(height_));
        header += static_cast<char>(depth);  // bits a sample
        header += rgba_ ? '\x06' : '\x03';   // RGBA, or palette
        header.append(3, '\0');
        chunk(file, "IHDR", header);
        if (!rgba_) {
            std::string plte;
            for (const std::uint32_t p : palette_.colours()) {
                const auto* c = reinterpret_cast<const std::uint8_t*>(&p);
                plte.append(reinterpret_cast<const char*>(c), 3);
            }
            chunk(file, "PLTE", plte);
            chunk(file, "tRNS", std::string(1, '\0'));
        }
        std::string animation;
        put32(animation, frameCount());
        put32(animation, 0);  // loops for ever
        chunk(file, "acTL", animation);
        std::uint32_t sequence = 0;
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            const Stored& f = frames_[i];
            std::string control;
            put32(control, sequence++);
            put32(control, static_cast<std::uint32_t>(f.rect.width));
            put32(control, static_cast<std::uint32_t>(f.rect.height));
            put32(control, static_cast<std::uint32_t>(f.rect.x));
            put32(control, static_cast<std::uint32_t>(f.rect.y));
            put16(control, static_cast<std::uint32_t>(f.centiseconds));
            put16(control, 100);
            control += '\0';                    // dispose: none
            control += f.over ? '\x01' : '\0';  // blend: over, or source
            chunk(file, "fcTL", control);
            std::string data;
            if (i > 0) put32(data, sequence++);
            data.append(reinterpret_cast<const char*>(f.data.data()), f.data.size());
            chunk(file, i > 0 ? "fdAT" : "IDAT", data);
        }
        chunk(file, "IEND", "");
        return write(file);
    }

  private:
    struct Stored {
        PixelRect rect;
        int centiseconds;
        bool over;  // drawn over the picture before, its unchanged pixels transparent
        std::vector<std::uint8_t> data;
    };

    std::uint32_t frameCount() const { return static_cast<std::uint32_t>(frames_.size()); }

    // The rectangle as palette indices into opaque_, and with its unchanged pixels transparent
    // into clear_; false when the palette has no room for its colours.
    bool indexed(const Image& picture, PixelRect rect) {
        const std::size_t n =
            static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
        opaque_.resize(n);
        clear_.resize(n);
        const auto* px = reinterpret_cast<const std::uint32_t*>(picture.rgba.data());
        std::size_t k = 0;
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x, ++k) {
                const std::uint32_t p = px[at(x, y)];
                const long index = palette_.number(p);
                if (index < 0) return false;
                opaque_[k] = static_cast<std::uint8_t>(index);
                clear_[k] = p == shown_[at(x, y)] ? 0 : opaque_[k];
            }
        return true;
    }

    // The rectangle as RGBA into opaque_ and clear_.
    void pixels(const Image& picture, PixelRect rect) {
        const std::size_t n =
            static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height) * 4;
        opaque_.resize(n);
        clear_.resize(n);
        const auto* px = reinterpret_cast<const std::uint32_t*>(picture.rgba.data());
        std::size_t k = 0;
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x, k += 4) {
                const std::size_t i = at(x, y);
                std::memcpy(&opaque_[k], px + i, 4);
                opaque_[k + 3] = 255;
                const std::uint32_t none = 0;
                std::memcpy(&clear_[k], px[i] == shown_[i] ? &none : px + i, 4);
                if (px[i] != shown_[i]) clear_[k + 3] = 255;
            }
    }

    // A run of a few colours (a part of it, most often) takes fewer bits a pixel: its frames
    // again, `depth` bits a pixel, packed from the high bits down.
    bool repack(int depth) {
        std::vector<std::uint8_t> rows, packed;
        for (Stored& f : frames_) {
            const std::size_t w = static_cast<std::size_t>(f.rect.width);
            if (!inflatedIndices(f.data, w, f.rect.height, rows)) return false;
            const std::size_t stride = (w * static_cast<std::size_t>(depth) + 7) / 8;
            packed.assign((stride + 1) * static_cast<std::size_t>(f.rect.height), 0);
            for (int y = 0; y < f.rect.height; ++y) {
                const std::uint8_t* in = &rows[static_cast<std::size_t>(y) * w];
                std::uint8_t* out = &packed[static_cast<std::size_t>(y) * (stride + 1) + 1];
                for (std::size_t x = 0; x < w; ++x) {
                    const std::size_t bit = x * static_cast<std::size_t>(depth);
                    out[bit / 8] |= static_cast<std::uint8_t>(in[x] << (8 - depth - bit % 8));
                }
            }
            if (!deflated(packed, f.data)) return false;
        }
        return true;
    }

    // More than the palette holds: the frames so far again, as RGBA.
    bool toRgba() {
        rgba_ = true;
        std::vector<std::uint8_t> rows, rgba;
        for (Stored& f : frames_) {
            const std::size_t w = static_cast<std::size_t>(f.rect.width);
            if (!inflatedIndices(f.data, w, f.rect.height, rows)) return false;
            rgba.resize(rows.size() * 4);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                std::memcpy(&rgba[i * 4], &palette_.colours()[rows[i]], 4);
                rgba[i * 4 + 3] = rows[i] == 0 ? 0 : 255;
            }
            if (!deflated(filtered(rgba, w * 4, f.rect.height, 4), f.data)) return false;
        }
        palette_.clear();
        return true;
    }

    ColourNumbers palette_{256};
    bool rgba_ = false;
    std::vector<std::uint8_t> opaque_, clear_;
    std::vector<Stored> frames_;
};

}  // namespace

bool deflated(const void* data, std::size_t size, int level, std::vector<std::uint8_t>& out) {
    uLongf length = compressBound(static_cast<uLong>(size));
    out.resize(length);
    if (compress2(out.data(), &length, static_cast<const Bytef*>(data), static_cast<uLong>(size),
                  level) != Z_OK)
        return false;
    out.resize(length);
    out.shrink_to_fit();
    return true;
}

std::unique_ptr<PictureEncoder> apngEncoder(std::ostream& out) {
    return std::make_unique<ApngEncoder>(out);
}

}  // namespace kr
