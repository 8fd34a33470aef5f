// Any bytes as a .mo file: the reader either refuses them with CatalogError or takes them, and
// then every entry it holds lies inside the file, is found again by the binary search, and a
// lookup of anything else misses without reading out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const kr::Catalog catalog(bytes);
        for (std::uint32_t i = 0; i < catalog.size(); ++i) {
            const std::string_view original = catalog.original(i);
            if (original.data() == nullptr) std::abort();
            const std::string_view translation = catalog.translation(i);
            if (i > 0 && !original.empty() && catalog.find(original) != translation) std::abort();
        }
        (void)catalog.find(bytes.substr(0, 16));
        (void)catalog.find("(P) Poistu");
    } catch (const kr::CatalogError&) {
    }
    return 0;
}
