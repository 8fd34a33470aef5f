// Pictures saved as PNG files (F12).
#pragma once

#include <ctime>
#include <string>

#include "platform/raster/raster.h"

namespace kr::window {

// Writes the picture, without its alpha, as an 8-bit RGB PNG. False + one-line message.
bool writePng(const std::string& path, const Image& image, std::string& error);

// "kalmaritari-20261223-105412.png" for that local time; `n` > 1 adds "-n" before ".png"
// for a second picture within the same second.
std::string screenshotName(const std::tm& local, int n);

}  // namespace kr::window
