// An animated GIF, written here rather than through a general library: what makes a run's GIF
// small lies in choices such a writer does not make.
//
// The frames are kept (what each changes, compressed) until the run ends, so that one palette
// of every colour the run uses can come first, the colours that most frames draw at the lowest
// indices: a frame drawn with few of them then starts its codes at fewer bits. Each frame is
// coded in whichever of these ways is shortest: all opaque, on that palette or on one of its own;
// or with the pixels it leaves as they were transparent, either where a run of them spans more
// than one colour (a run of one colour may join the same colour around it) or all of them; and
// with the code dictionary begun again when it is full, or kept. Every frame is drawn over the
// one before (disposal "none"), so what a frame leaves stays on the screen.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "platform/export/encoders.h"

namespace kr {

namespace {

constexpr int kMaxCodes = 4096;  // 12-bit codes
constexpr int kMaxCodeBits = 12;
constexpr std::uint16_t kNoSymbol = 0xFFFF;
constexpr int kTransparent = 0;  // the palettes' first entry

int bitsFor(std::size_t values) {  // the bits of an index to `values` entries, at least 1
    int bits = 1;
    while ((std::size_t{1} << bits) < values) ++bits;
    return bits;
}

void put16(std::string& s, int v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}

// GIF's variable-length codes, least significant bit first.
class BitWriter {
  public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(int code, int width) {
        bits_ |= static_cast<std::uint64_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void flush() {
        if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
        bits_ = 0;
        count_ = 0;
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
};

// The LZW coder: the longest string in the dictionary, each time, and the dictionary begun again
// when it is full (`clearWhenFull`) or kept as it is from then on.
class Lzw {
  public:
    // Codes `n` symbols below 1 << minCodeSize into `out`; true when the dictionary filled up.
    bool code(const std::uint16_t* symbol, std::size_t n, int minCodeSize, bool clearWhenFull,
              std::vector<std::uint8_t>& out) {
        out.clear();
        shift_ = minCodeSize;
        const std::size_t cells = std::size_t{kMaxCodes} << shift_;
        if (stamp_.size() < cells) {
            stamp_.assign(cells, 0);
            child_.resize(cells);
            generation_ = 0;
        }
        const int clear = 1 << minCodeSize, end = clear + 1, first = clear + 2;
        BitWriter bits(out);
        int width = minCodeSize + 1, next = first;
        bool filled = false;
        reset();
        bits.put(clear, width);
        int current = n > 0 ? symbol[0] : -1;
        for (std::size_t i = 1; i < n; ++i) {
            const int s = symbol[i];
            const int c = find(current, s);
            if (c >= 0) {
                current = c;
                continue;
            }
            bits.put(current, width);
            if (next < kMaxCodes) add(current, s, next++);
            if (next > (1 << width) && width < kMaxCodeBits) ++width;
            if (next == kMaxCodes) {
                filled = true;
                if (clearWhenFull) {
                    bits.put(clear, width);
                    reset();
                    width = minCodeSize + 1;
                    next = first;
                }
            }
            current = s;
        }
        if (current >= 0) {
            bits.put(current, width);
            // The decoder counts this code as one that makes an entry, and widens as it would.
            if (next < kMaxCodes) ++next;
            if (next > (1 << width) && width < kMaxCodeBits) ++width;
        }
        bits.put(end, width);
        bits.flush();
        return filled;
    }

  private:
    int find(int prefix, int symbol) const {
        const std::size_t at =
            (static_cast<std::size_t>(prefix) << shift_) | static_cast<std::size_t>(symbol);
        return stamp_[at] == generation_ ? child_[at] : -1;
    }
    void add(int prefix, int symbol, int code) {
        const std::size_t at =
            (static_cast<std::size_t>(prefix) << shift_) | static_cast<std::size_t>(symbol);
        stamp_[at] = generation_;
        child_[at] = static_cast<std::uint16_t>(code);
    }
    void reset() {  // a new generation empties the dictionary without touching it
        if (++generation_ == 0) {
            std::fill(stamp_.begin(), stamp_.end(), 0);
            generation_ = 1;
        }
    }

    std::vector<std::uint32_t> stamp_;
    std::vector<std::uint16_t> child_;
    std::uint32_t generation_ = 0;
    int shift_ = 0;
};

bool inflated(const std::vector<std::uint8_t>& packed, std::vector<std::uint16_t>& out) {
    uLongf size = static_cast<uLongf>(out.size() * 2);
    return uncompress(reinterpret_cast<Bytef*>(out.data()), &size, packed.data(),
                      static_cast<uLong>(packed.size())) == Z_OK &&
           size == out.size() * 2;
}

class GifEncoder : public KeptPicture {
  public:
    explicit GifEncoder(std::ostream& out) : KeptPicture(out) {}

    // Keeps the colour of each pixel the frame changes (its colour number + 1; 0 where it
    // leaves the pixel as it was).
    bool frame(const Image& picture, PixelRect rect, int centiseconds) override {
        const bool firstFrame = frames_.empty();
        const std::size_t n =
            static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
        changes_.resize(n);
        const auto* px = reinterpret_cast<const std::uint32_t*>(picture.rgba.data());
        std::size_t k = 0;
        ++frameMark_;
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x, ++k) {
                const std::uint32_t p = px[at(x, y)];
                if (!firstFrame && p == shown_[at(x, y)]) {
                    changes_[k] = 0;
                    continue;
                }
                const long number = colours_.number(p);
                if (number < 0) return false;
                const auto id = static_cast<std::size_t>(number);
                if (id == framesUsing_.size()) {
                    framesUsing_.push_back(0);
                    markedIn_.push_back(0);
                }
                if (markedIn_[id] != frameMark_) {
                    markedIn_[id] = frameMark_;
                    ++framesUsing_[id];
                }
                changes_[k] = static_cast<std::uint16_t>(id + 1);
                shown_[at(x, y)] = p;
            }
        Stored stored{rect, centiseconds, {}};
        if (!deflated(changes_.data(), n * 2, 1, stored.data)) return false;
        frames_.push_back(std::move(stored));
        return true;
    }

    bool finish() override {
        // The run's palette: the transparent entry, then its colours by the number of frames
        // that draw them, as many as fit.
        std::vector<std::uint16_t> order(colours_.size());
        std::iota(order.begin(), order.end(), std::uint16_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::uint16_t a, std::uint16_t b) {
            return framesUsing_[a] > framesUsing_[b];
        });
        if (order.size() > 255) order.resize(255);
        global_.assign(colours_.size(), kNoSymbol);
        for (std::size_t i = 0; i < order.size(); ++i)
            global_[order[i]] = static_cast<std::uint16_t>(i + 1);
        const int globalBits = bitsFor(order.size() + 1);

        std::string file = "GIF89a";
        put16(file, width_);
        put16(file, height_);
        file += static_cast<char>(0x80 | (globalBits - 1) << 4 | (globalBits - 1));
        file += '\0';  // background: the transparent entry
        file += '\0';  // square pixels
        std::vector<std::uint32_t> table(1, 0);
        for (const std::uint16_t id : order) table.push_back(colours_.colours()[id]);
        putTable(file, table, globalBits);
        // The application extension that makes it loop for ever.
        file += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
        file.append(3, '\0');

        canvas_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0);
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            if (!writeFrame(file, frames_[i], i == 0)) return false;
            std::vector<std::uint8_t>().swap(frames_[i].data);
        }
        file += ';';
        return write(file);
    }

  private:
    struct Stored {
        PixelRect rect;
        int centiseconds;
        std::vector<std::uint8_t> data;  // the colour numbers + 1, 0 for unchanged, deflated
    };

    // One way of coding a frame and what it costs.
    struct Coded {
        bool transparent = false;
        int minCodeSize = 0;
        std::vector<std::uint32_t> local;  // its own palette, or empty for the run's
        int localBits = 0;
        std::vector<std::uint8_t> codes;
        std::size_t bytes() const {
            const std::size_t table = local.empty() ? 0 : std::size_t{3} << localBits;
            return table + codes.size() + codes.size() / 255 + 3;
        }
    };

    static void putTable(std::string& file, const std::vector<std::uint32_t>& table, int bits) {
        for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
            const std::uint32_t p = i < table.size() ? table[i] : 0;
            const auto* c = reinterpret_cast<const std::uint8_t*>(&p);
            file.append(reinterpret_cast<const char*>(c), 3);
        }
    }

    // Codes the frame's pixels with `index` giving each colour's symbol (kNoSymbol for one the
    // palette lacks) into `best` where shorter: all opaque, or with the unchanged ones
    // transparent in two ways. False when the palette lacks a colour the frame needs.
    bool tryCoding(const std::vector<std::uint16_t>& index, bool transparent,
                   const std::vector<std::uint32_t>& local, int localBits, Coded& best) {
        const std::size_t n = pixel_.size();
        symbol_.resize(n);
        int highest = transparent ? kTransparent : 0;
        for (std::size_t i = 0; i < n; ++i) {
            symbol_[i] = index[pixel_[i]];
            if (transparent && unchanged_[i]) continue;
            if (symbol_[i] == kNoSymbol) return false;
            highest = std::max<int>(highest, symbol_[i]);
        }
        const int minCodeSize = std::max(2, bitsFor(static_cast<std::size_t>(highest) + 1));
        auto code = [&](const std::uint16_t* symbols) {
            for (const bool clearWhenFull : {false, true}) {
                Coded c;
                c.transparent = transparent;
                c.minCodeSize = minCodeSize;
                c.localBits = localBits;
                c.local = local;
                const bool filled = lzw_.code(symbols, n, minCodeSize, clearWhenFull, c.codes);
                if (best.codes.empty() || c.bytes() < best.bytes()) best = std::move(c);
                if (!filled) break;  // it never had to choose
            }
        };
        if (!transparent) {
            code(symbol_.data());
            return true;
        }
        // A run of unchanged pixels transparent where it spans more than one colour or holds one
        // that the codes cannot carry (a symbol above the frame's highest), a run of one colour
        // kept as it is, since it may join the same colour beside it; then every unchanged pixel
        // transparent.
        runs_.resize(n);
        std::size_t begin = 0;
        int colours = 0;  // in the run so far: 0 not in one, 1, or 2 for more
        for (std::size_t i = 0; i < n; ++i) {
            if (!unchanged_[i]) {
                runs_[i] = symbol_[i];
                colours = 0;
                continue;
            }
            if (colours == 0) {
                begin = i;
                colours = 1;
            }
            if (colours == 1 &&
                (symbol_[i] > highest || (i > begin && symbol_[i] != symbol_[i - 1]))) {
                std::fill(runs_.begin() + static_cast<std::ptrdiff_t>(begin),
                          runs_.begin() + static_cast<std::ptrdiff_t>(i), kTransparent);
                colours = 2;
            }
            runs_[i] = colours == 2 ? static_cast<std::uint16_t>(kTransparent) : symbol_[i];
        }
        code(runs_.data());
        for (std::size_t i = 0; i < n; ++i)
            if (unchanged_[i]) runs_[i] = kTransparent;
        code(runs_.data());
        return true;
    }

    // A palette of the colours that `rect`'s pixels need (after the transparent entry when
    // `transparent`): the symbol of each colour into `index`, the table into `local`.
    int localPalette(bool transparent, std::vector<std::uint16_t>& index,
                     std::vector<std::uint32_t>& local) {
        index.assign(colours_.size(), kNoSymbol);
        local.clear();
        if (transparent) local.push_back(0);
        for (std::size_t i = 0; i < pixel_.size(); ++i) {
            if (transparent && unchanged_[i]) continue;
            std::uint16_t& s = index[pixel_[i]];
            if (s != kNoSymbol) continue;
            if (local.size() == 256) return 0;
            s = static_cast<std::uint16_t>(local.size());
            local.push_back(colours_.colours()[pixel_[i]]);
        }
        return bitsFor(local.size());
    }

    bool writeFrame(std::string& file, const Stored& f, bool firstFrame) {
        const std::size_t n =
            static_cast<std::size_t>(f.rect.width) * static_cast<std::size_t>(f.rect.height);
        changes_.resize(n);
        if (!inflated(f.data, changes_)) return false;
        // Each pixel's colour as the frame leaves it, and whether it changed.
        pixel_.resize(n);
        unchanged_.resize(n);
        std::size_t k = 0;
        for (int y = f.rect.y; y < f.rect.y + f.rect.height; ++y) {
            std::uint16_t* row = &canvas_[at(0, y)];
            for (int x = f.rect.x; x < f.rect.x + f.rect.width; ++x, ++k) {
                unchanged_[k] = changes_[k] == 0;
                if (!unchanged_[k]) row[x] = static_cast<std::uint16_t>(changes_[k] - 1);
                pixel_[k] = row[x];
            }
        }
        Coded best;
        std::vector<std::uint16_t> index;
        std::vector<std::uint32_t> local;
        for (const bool transparent : {false, true}) {
            if (transparent && firstFrame) continue;  // nothing under it yet
            // A frame's own palette where the run's lacks a colour it needs, and for its opaque
            // coding, whose codes may then start at fewer bits (for the price of its table).
            if (!tryCoding(global_, transparent, {}, 0, best) || !transparent)
                if (const int bits = localPalette(transparent, index, local))
                    tryCoding(index, transparent, local, bits, best);
        }
        if (best.codes.empty()) return false;  // more colours than a frame can hold

        file += "\x21\xF9\x04";
        file += static_cast<char>(1 << 2 | (best.transparent ? 1 : 0));  // disposal: none
        put16(file, f.centiseconds);
        file += static_cast<char>(kTransparent);
        file += '\0';
        file += ',';
        put16(file, f.rect.x);
        put16(file, f.rect.y);
        put16(file, f.rect.width);
        put16(file, f.rect.height);
        if (best.local.empty()) {
            file += '\0';
        } else {
            file += static_cast<char>(0x80 | (best.localBits - 1));
            putTable(file, best.local, best.localBits);
        }
        file += static_cast<char>(best.minCodeSize);
        for (std::size_t at = 0; at < best.codes.size(); at += 255) {
            const std::size_t length = std::min<std::size_t>(255, best.codes.size() - at);
            file += static_cast<char>(length);
            file.append(reinterpret_cast<const char*>(best.codes.data() + at), length);
        }
        file += '\0';
        return true;
    }

    ColourNumbers colours_{kNoSymbol - 1};  // a number for each colour of the run
    std::vector<std::uint32_t> framesUsing_, markedIn_;
    std::uint32_t frameMark_ = 0;
    std::vector<Stored> frames_;
    std::vector<std::uint16_t> global_;  // each colour's symbol in the run's palette
    // Writing: the picture as colour numbers, and one frame's pixels (their colour numbers).
    std::vector<std::uint16_t> canvas_, changes_, pixel_, symbol_, runs_;
    std::vector<std::uint8_t> unchanged_;
    Lzw lzw_;
};

}  // namespace

std::unique_ptr<PictureEncoder> gifEncoder(std::ostream& out) {
    return std::make_unique<GifEncoder>(out);
}

}  // namespace kr
