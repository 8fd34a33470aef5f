// The animated picture formats: frames of one size, each drawn over the one before.
#pragma once

#include <memory>
#include <ostream>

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

}  // namespace kr
