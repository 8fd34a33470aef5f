/*
 * Checks a whole .mo file once, on construction, and then answers lookups by binary search over
 * its sorted originals. Because the constructor has proved that both tables and their strings lie
 * inside the file, later reads need no error path. The views handed out point into the catalog's
 * own bytes, so they last no longer than it does.
 */
#include "console/catalog.h"

namespace kr {

namespace {

constexpr std::uint32_t kMagic = 0x950412de;

// Builds the word byte by byte, so neither alignment nor the host's byte order matters. Unswapped
// is little-endian: DE 12 04 95 reads as 0x950412de. The caller must know that four bytes exist at
// this offset.
std::uint32_t readWord(std::string_view bytes, std::size_t at, bool swapped) {
    std::uint32_t w = 0;
    for (int k = 0; k < 4; ++k) {
        const auto b = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(k)]);
        w |= static_cast<std::uint32_t>(b) << (swapped ? 8 * (3 - k) : 8 * k);
    }
    return w;
}

[[noreturn]] void fail(const std::string& what) {
    throw CatalogError("not a usable message catalog: " + what);
}

}  // namespace

Catalog::Catalog(std::string bytes) : bytes_(std::move(bytes)) {
    if (bytes_.size() < 20)
        fail("shorter than its header (" + std::to_string(bytes_.size()) + " bytes)");
    if (readWord(bytes_, 0, false) == kMagic)
        swapped_ = false;
    else if (readWord(bytes_, 0, true) == kMagic)
        swapped_ = true;
    else
        fail("no .mo magic number at its start");
    // Must follow the magic test, since word() depends on swapped_. Only the upper 16 bits count,
    // so a minor revision passes.
    if (word(4) >> 16 != 0) fail("major revision " + std::to_string(word(4) >> 16) + ", not 0");
    const std::uint32_t n = word(8);
    const std::size_t size = bytes_.size();
    // Testing n first keeps n * 8 within the size, so the subtractions cannot wrap. In a 100-byte
    // file with 5 entries, a table may start at 60 at the latest.
    const std::size_t o = word(12), t = word(16);
    // 8 bytes an entry in each table: both tables must lie inside the file.
    if (n > size / 8 || o > size - std::size_t{n} * 8 || t > size - std::size_t{n} * 8)
        fail("its tables of " + std::to_string(n) + " entries run past its end");
    count_ = n;
    originals_ = o;
    translations_ = t;
    std::string_view previous;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::string_view a = entry(originals_, i), b = entry(translations_, i);
        if (a.data() == nullptr || b.data() == nullptr) {
            count_ = 0;
            fail("entry " + std::to_string(i) + " lies outside the file or lacks its NUL");
        }
        // Strict order also refuses duplicates. The first entry is exempt because it may be "",
        // equal to the initial previous.
        if (i > 0 && !(previous < a)) {
            count_ = 0;
            fail("entry " + std::to_string(i) + " is out of order");
        }
        previous = a;
    }
}

std::uint32_t Catalog::word(std::size_t at) const {
    return readWord(bytes_, at, swapped_);
}

// A null view for an entry that does not lie inside the file with its NUL after it.
std::string_view Catalog::entry(std::size_t table, std::uint32_t i) const {
    const std::size_t at = table + std::size_t{i} * 8;
    const std::size_t length = word(at), offset = word(at + 4);
    // The >= leaves room for the NUL: in 100 bytes, offset 90 allows length 9, not 10.
    if (offset >= bytes_.size() || length >= bytes_.size() - offset) return {};
    if (bytes_[offset + length] != '\0') return {};
    return std::string_view(bytes_).substr(offset, length);
}

std::string_view Catalog::original(std::uint32_t i) const {
    return entry(originals_, i);
}

std::string_view Catalog::translation(std::uint32_t i) const {
    const std::string_view t = entry(translations_, i);
    return t.substr(0, t.find('\0'));  // plural forms follow the first, NUL-separated
}

std::optional<std::string_view> Catalog::find(std::string_view key) const {
    if (key.empty()) return std::nullopt;
    // The match, if there is one, stays within low up to but not including high.
    std::uint32_t low = 0, high = count_;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        const std::string_view at = original(mid);
        if (at == key) return translation(mid);
        if (at < key)
            low = mid + 1;
        else
            high = mid;
    }
    return std::nullopt;
}

std::string_view translate(const Catalog* catalog, std::string_view key) {
    if (!catalog) return key;
    return catalog->find(key).value_or(key);
}

}  // namespace kr
