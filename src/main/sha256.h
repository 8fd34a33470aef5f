// SHA-256, for naming a hall entry's recording by what it holds and a host's players by
// their keys.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kr {

class Sha256 {
  public:
    Sha256();
    void update(std::string_view bytes);
    // The digest's 32 bytes; the object is spent after it.
    std::array<unsigned char, 32> digest();
    // The digest as 64 lower-case hexadecimal digits; the object is spent after it.
    std::string hex();

  private:
    void block(const unsigned char* p);
    std::array<std::uint32_t, 8> h_;
    std::array<unsigned char, 64> buf_{};
    std::size_t used_ = 0;
    std::uint64_t length_ = 0;  // in bytes
};

inline std::string sha256Hex(std::string_view bytes) {
    Sha256 s;
    s.update(bytes);
    return s.hex();
}

}  // namespace kr
