// A message catalog: the translations of one language, read from a gettext .mo file. Every
// text a screen shows is looked up by its own bytes; without a catalog, or for a text the
// catalog lacks, the text itself is shown.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kr {

// A file that is not a catalog, or a damaged one; what() says where it went wrong.
struct CatalogError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Catalog {
  public:
    Catalog() = default;  // empty: every lookup misses
    // Takes the whole file. Either byte order; throws CatalogError unless every entry lies
    // inside the file, ends with a NUL and the originals are in ascending order.
    explicit Catalog(std::string bytes);

    // The translation of `original` (its first form), or nothing. The header entry, keyed on
    // "", is never a translation.
    std::optional<std::string_view> find(std::string_view original) const;
    std::uint32_t size() const { return count_; }
    // Entry i of the sorted table, 0 <= i < size().
    std::string_view original(std::uint32_t i) const;
    std::string_view translation(std::uint32_t i) const;

  private:
    std::uint32_t word(std::size_t at) const;
    std::string_view entry(std::size_t table, std::uint32_t i) const;

    std::string bytes_;
    bool swapped_ = false;
    std::uint32_t count_ = 0;
    std::size_t originals_ = 0, translations_ = 0;
};

// The text to show for `key`: its translation in `catalog`, else the key itself.
std::string_view translate(const Catalog* catalog, std::string_view key);

}  // namespace kr
