// An animated PNG's frames as a viewer shows them, each a PNG of the whole picture with its
// delay beside it (frameNNNNN.png and frameNNNNN.txt, "delay=NUM/DEN"), for an assembler to make
// the same animation again. Prints the number of frames.
//   apng_frames IN.png DIR
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "export/apng_reader.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: apng_frames IN.png DIR\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const kr::apng::File file = kr::apng::read({std::istreambuf_iterator<char>(in), {}});
    const std::string dir = argv[2];
    int frames = 0;
    bool written = true;
    const int failed = kr::apng::play(
        file, [&](const std::vector<std::uint8_t>& canvas, const kr::apng::Frame& f) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame%05d", ++frames);
            png_image out{};
            out.version = PNG_IMAGE_VERSION;
            out.width = static_cast<png_uint_32>(file.width());
            out.height = static_cast<png_uint_32>(file.height());
            out.format = PNG_FORMAT_RGBA;
            written &= png_image_write_to_file(&out, (dir + name + ".png").c_str(), 0,
                                               canvas.data(), 0, nullptr) != 0;
            std::ofstream(dir + name + ".txt")
                << "delay=" << f.delayNum << "/" << (f.delayDen ? f.delayDen : 100) << "\n";
        });
    if (failed >= 0 || frames == 0 || !written) {
        std::fprintf(stderr, "apng_frames: %s: not an animated PNG this can read and write\n",
                     argv[1]);
        return 1;
    }
    std::printf("%d\n", frames);
    return 0;
}
