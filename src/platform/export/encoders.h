// The animated picture formats: frames of one size, each drawn over the one before.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/raster/raster.h"

namespace kr {

class PictureEncoder {
  public:
    virtual ~PictureEncoder() = default;
    virtual bool begin(int width, int height) = 0;
    // The `rect` of `picture` (the whole canvas) drawn over what is there, for `centiseconds`.
    virtual bool frame(const Image& picture, PixelRect rect, int centiseconds) = 0;
    virtual bool finish() = 0;
};

std::unique_ptr<PictureEncoder> gifEncoder(std::ostream& out);
std::unique_ptr<PictureEncoder> apngEncoder(std::ostream& out);

// What both formats' encoders keep: the canvas's size and the picture as the frames given so far
// leave it. Both write the whole file at the end, when the palette and the frames are known.
class KeptPicture : public PictureEncoder {
  public:
    explicit KeptPicture(std::ostream& out) : out_(out) {}
    bool begin(int width, int height) override {
        width_ = width;
        height_ = height;
        shown_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        return true;
    }

  protected:
    // The pixel at (x, y) of the canvas, in `shown_` and in a picture's pixels.
    std::size_t at(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    bool write(const std::string& file) {
        out_.write(file.data(), static_cast<std::streamsize>(file.size()));
        return static_cast<bool>(out_.flush());
    }

    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> shown_;

  private:
    std::ostream& out_;
};

// Numbers the colours of a run in the order they come, up to `limit` of them (the map is asked
// only when a pixel's colour is not the one before it). `reserve` takes a number for an entry
// that no pixel has, such as a palette's transparent one.
class ColourNumbers {
  public:
    explicit ColourNumbers(std::size_t limit) : limit_(limit) {}
    // The number of `p`, or -1 when it is new and `limit` are taken.
    long number(std::uint32_t p) {
        if (haveLast_ && p == last_) return lastNumber_;
        auto [it, added] = numbers_.try_emplace(p, colours_.size());
        if (added) {
            if (colours_.size() == limit_) {
                numbers_.erase(it);
                return -1;
            }
            colours_.push_back(p);
        }
        last_ = p;
        lastNumber_ = static_cast<long>(it->second);
        haveLast_ = true;
        return lastNumber_;
    }
    void reserve(std::uint32_t value) { colours_.push_back(value); }
    void clear() {
        numbers_.clear();
        colours_.clear();
        haveLast_ = false;
    }
    const std::vector<std::uint32_t>& colours() const { return colours_; }
    std::size_t size() const { return colours_.size(); }

  private:
    std::size_t limit_;
    std::unordered_map<std::uint32_t, std::size_t> numbers_;
    std::vector<std::uint32_t> colours_;
    std::uint32_t last_ = 0;
    long lastNumber_ = 0;
    bool haveLast_ = false;
};

// `size` bytes compressed by zlib at `level` into `out`, trimmed to fit: a run's frames are all
// kept until the end.
bool deflated(const void* data, std::size_t size, int level, std::vector<std::uint8_t>& out);

}  // namespace kr
