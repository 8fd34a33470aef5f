// An animated PNG: libpng has no writer for its frame chunks, so the chunks are written here,
// their data compressed with zlib as a PNG's image data is.
#include <zlib.h>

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

// Collects the whole animation in memory: frame() adds finished chunks to frames_, and nothing
// reaches the stream before finish(), which puts signature, header and frame count in front.
class ApngEncoder : public PictureEncoder {
  public:
    explicit ApngEncoder(std::ostream& out) : out_(out) {}

    bool begin(int width, int height) override {
        width_ = width;
        height_ = height;
        return true;
    }

    bool frame(const Image& picture, PixelRect rect, int centiseconds) override {
        // RGB rows, each with the filter that leaves the smallest differences (the usual
        // heuristic): a text row repeats its cell to the left, a glyph's rows the one above.
        const std::size_t stride = static_cast<std::size_t>(rect.width) * 3;
        // One byte more than the pixels in each row, for the filter's number: 10 pixels give 30 +
        // 1 bytes.
        raw_.assign((stride + 1) * static_cast<std::size_t>(rect.height), 0);
        // `above` starts as zeros for each frame, since PNG counts the row over an image's first
        // as zero and each rectangle is packed as an image of its own.
        std::vector<std::uint8_t> above(stride, 0), row(stride), best(stride), trial(stride);
        for (int y = 0; y < rect.height; ++y) {
            const std::uint8_t* src =
                picture.rgba.data() +
                (static_cast<std::size_t>(rect.y + y) * static_cast<std::size_t>(picture.width) +
                 static_cast<std::size_t>(rect.x)) *
                    4;
            for (int x = 0; x < rect.width; ++x)
                std::memcpy(&row[static_cast<std::size_t>(x) * 3], src + x * 4, 3);
            std::uint8_t* o = &raw_[static_cast<std::size_t>(y) * (stride + 1)];
            long bestCost = -1;
            // PNG's numbers: 0 none, 1 the pixel to the left, 2 the row above. Three bytes back is
            // the same colour of the neighbour.
            for (std::uint8_t filter = 0; filter < 3; ++filter) {
                long cost = 0;
                for (std::size_t i = 0; i < stride; ++i) {
                    const std::uint8_t left = i >= 3 ? row[i - 3] : 0;
                    const std::uint8_t base = filter == 0 ? 0 : filter == 1 ? left : above[i];
                    trial[i] = static_cast<std::uint8_t>(row[i] - base);
                    // The difference wraps in a byte and is costed by its distance from 0: 2 - 5
                    // is stored as 253 and costs 3.
                    cost += trial[i] < 128 ? trial[i] : 256 - trial[i];
                }
                if (bestCost < 0 || cost < bestCost) {
                    bestCost = cost;
                    o[0] = filter;
                    std::swap(best, trial);
                }
            }
            std::memcpy(o + 1, best.data(), stride);
            std::swap(row, above);
        }
        // `size` goes in as the room for the worst case and comes back as the bytes used; packed_
        // stays longer, so the data is cut by `size` below.
        uLongf size = compressBound(static_cast<uLong>(raw_.size()));
        packed_.resize(size);
        if (compress2(packed_.data(), &size, raw_.data(), static_cast<uLong>(raw_.size()), 9) !=
            Z_OK)
            return false;
        std::string control;
        // fcTL and fdAT share one count, but IDAT has no number: the first frame takes 0, the
        // second 1 and 2, the third 3 and 4.
        put32(control, sequence_++);
        put32(control, static_cast<std::uint32_t>(rect.width));
        put32(control, static_cast<std::uint32_t>(rect.height));
        put32(control, static_cast<std::uint32_t>(rect.x));
        put32(control, static_cast<std::uint32_t>(rect.y));
        put16(control, static_cast<std::uint32_t>(centiseconds));
        put16(control, 100);
        control += '\0';  // dispose: none
        control += '\0';  // blend: source
        chunk(frames_, "fcTL", control);
        std::string data;
        if (frameCount_ > 0) put32(data, sequence_++);
        data.append(reinterpret_cast<const char*>(packed_.data()), size);
        // The first frame goes out as IDAT, which viewers without animation show as the picture.
        // It has the header's size, so the first `rect` must be the whole canvas.
        chunk(frames_, frameCount_ > 0 ? "fdAT" : "IDAT", data);
        ++frameCount_;
        return true;
    }

    bool finish() override {
        // The number of frames comes first, so the file is written when they are all known.
        std::string file = "\x89PNG\r\n\x1a\n";
        std::string header;
        put32(header, static_cast<std::uint32_t>(width_));
        put32(header, static_cast<std::uint32_t>(height_));
        header += '\x08';  // 8 bits a sample
        header += '\x02';  // RGB
        header.append(3, '\0');
        chunk(file, "IHDR", header);
        std::string animation;
        put32(animation, frameCount_);
        put32(animation, 0);  // loops for ever
        chunk(file, "acTL", animation);
        file += frames_;
        chunk(file, "IEND", "");
        out_.write(file.data(), static_cast<std::streamsize>(file.size()));
        // Flushed, so that a failed write shows in the result.
        return static_cast<bool>(out_.flush());
    }

  private:
    std::ostream& out_;
    int width_ = 0, height_ = 0;
    std::uint32_t sequence_ = 0, frameCount_ = 0;
    std::string frames_;
    std::vector<std::uint8_t> raw_;
    std::vector<Bytef> packed_;
};

}  // namespace

std::unique_ptr<PictureEncoder> apngEncoder(std::ostream& out) {
    return std::make_unique<ApngEncoder>(out);
}

}  // namespace kr
