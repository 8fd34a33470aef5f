/*
 * Writes an animated GIF to a stream through giflib, one frame at a time. begin opens the encoder
 * and writes the header and the loop extension, frame turns a rectangle of RGBA pixels into
 * indexes for a colour table of its own, and finish closes the file. They share gif_, so begin has
 * to succeed before a frame is written, and no frame can follow finish.
 */
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/export/encoders.h"

namespace kr {

namespace {

// giflib calls this for its output, with the stream that begin passed as user data; a count other
// than length tells it that the write failed.
int writeToStream(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::ostream*>(gif->UserData);
    out->write(reinterpret_cast<const char*>(bytes), length);
    return *out ? length : 0;
}

class GifEncoder : public PictureEncoder {
  public:
    explicit GifEncoder(std::ostream& out) : out_(out) {}
    ~GifEncoder() override {
        // Still set only when finish was not reached: an abandoned encoder is freed here and a
        // finished one is not closed twice.
        if (gif_) EGifCloseFile(gif_, nullptr);
    }

    bool begin(int width, int height) override {
        int error = 0;
        gif_ = EGifOpen(&out_, writeToStream, &error);
        if (!gif_) return false;
        EGifSetGifVersion(gif_, true);
        // No shared colour table is given, since each frame carries its own.
        if (EGifPutScreenDesc(gif_, width, height, 8, 0, nullptr) != GIF_OK) return false;
        // The application extension that makes it loop for ever.
        static const GifByteType app[] = "NETSCAPE2.0";
        static const GifByteType loop[] = {1, 0, 0};
        return EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
               EGifPutExtensionBlock(gif_, 11, app) == GIF_OK &&
               EGifPutExtensionBlock(gif_, 3, loop) == GIF_OK &&
               EGifPutExtensionTrailer(gif_) == GIF_OK;
    }

    bool frame(const Image& picture, PixelRect rect, int centiseconds) override {
        // A frame's own colours: a text screen has at most 16 and the cursor's, the surface 2.
        std::unordered_map<std::uint32_t, GifByteType> index;
        std::vector<GifColorType> colours;
        line_.resize(static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height));
        const auto* px = reinterpret_cast<const std::uint32_t*>(picture.rgba.data());
        std::size_t n = 0;
        std::uint32_t last = 0;
        GifByteType lastIndex = 0;
        bool haveLast = false;
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x) {
                const std::uint32_t p =
                    px[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                       static_cast<std::size_t>(x)];
                // A run of equal pixels reuses the last index and skips the hash lookup.
                if (!haveLast || p != last) {
                    auto [it, added] =
                        index.try_emplace(p, static_cast<GifByteType>(colours.size()));
                    if (added) {
                        // An index is one byte, so a 257th colour fails the frame before any of it
                        // is written.
                        if (colours.size() == 256) return false;
                        // Read as bytes, the colour comes out in the picture's RGB order whatever
                        // the machine's byte order; alpha is dropped.
                        const auto* c = reinterpret_cast<const std::uint8_t*>(&p);
                        colours.push_back(GifColorType{c[0], c[1], c[2]});
                    }
                    last = p;
                    lastIndex = it->second;
                    haveLast = true;
                }
                line_[n++] = lastIndex;
            }
        // A GIF colour table holds a power of two entries: 17 colours make 32, padded with black,
        // and a single colour makes 2.
        int size = 2;
        while (size < static_cast<int>(colours.size())) size *= 2;
        colours.resize(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
        ColorMapObject* map = GifMakeMapObject(size, colours.data());
        if (!map) return false;
        GraphicsControlBlock gcb{};
        // The earlier picture stays, so a cropped frame only paints over its own rectangle.
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.DelayTime = centiseconds;
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        bool ok =
            EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
            EGifPutImageDesc(gif_, rect.x, rect.y, rect.width, rect.height, false, map) == GIF_OK;
        GifFreeMapObject(map);
        for (int y = 0; ok && y < rect.height; ++y)
            ok = EGifPutLine(gif_, line_.data() + static_cast<std::size_t>(y) * rect.width,
                             rect.width) == GIF_OK;
        return ok;
    }

    bool finish() override {
        const bool ok = EGifCloseFile(gif_, nullptr) == GIF_OK;
        gif_ = nullptr;
        // The flush brings out a write error that buffering had held back.
        return ok && out_.flush();
    }

  private:
    std::ostream& out_;
    GifFileType* gif_ = nullptr;
    std::vector<GifByteType> line_;
};

}  // namespace

std::unique_ptr<PictureEncoder> gifEncoder(std::ostream& out) {
    return std::make_unique<GifEncoder>(out);
}

}  // namespace kr
