/*
 * Picks the game's language from the command line and the environment, then finds and loads its
 * message catalog. Locale names are cut to a bare language code before they are compared with the
 * available ones. The code chosen names a folder under each catalog directory, and the first
 * directory holding the file decides the result. Nothing is kept between calls, and failures come
 * back as text.
 */
#include "core/language.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "core/word_lists.h"

namespace kr {

namespace fs = std::filesystem;

// The pointers refer to the process's own environment, so a later change to it may invalidate
// them. `system` stays null here.
LanguageEnvironment languageEnvironment() {
    return {std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
            std::getenv("LANG")};
}

std::string localeLanguage(std::string_view locale) {
    const std::string_view name = locale.substr(0, locale.find_first_of("_.@"));
    if (name == "C" || name == "POSIX") return "";
    return std::string(name);
}

std::string chooseLanguage(std::string_view option, const LanguageEnvironment& env,
                           std::span<const std::string_view> available) {
    auto known = [&](std::string_view lang) {
        return lang == kNativeLanguage ||
               std::find(available.begin(), available.end(), lang) != available.end();
    };
    // Returned without the `known` check, so an unknown --lang shows up only when its catalog is
    // loaded.
    if (!option.empty()) return std::string(option);
    const char* locale = nullptr;  // the first set one, as gettext takes it
    for (const char* each : {env.lcAll, env.lcMessages, env.lang})
        if (!locale && each && *each) locale = each;
    // As gettext does, LANGUAGE counts only where the locale is not C (or POSIX).
    const std::string localeLang = locale ? localeLanguage(locale) : "";
    if (env.language && !localeLang.empty()) {
        std::string_view list = env.language;
        // With "sv:en_GB:fi" and only "en" available, "sv" is passed over and "en_GB" gives "en".
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            const std::string lang = localeLanguage(list.substr(0, colon));
            if (known(lang)) return lang;
            // Without the npos case, colon + 1 would wrap to 0 and the last entry would repeat
            // forever.
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    if (!locale && !(env.language && *env.language) && env.system && known(env.system))
        return env.system;
    return known(localeLang) ? localeLang : std::string(kNativeLanguage);
}

std::vector<fs::path> catalogDirs(const fs::path& executable) {
    std::vector<fs::path> dirs;
    std::error_code ec;
    // Following links lets a program started through a symlink find the catalogs beside its real
    // file.
    fs::path self = fs::canonical(executable, ec);
    if (ec) self = executable;
    if (self.has_parent_path()) {
        dirs.push_back(self.parent_path() / "share/locale");
        dirs.push_back((self.parent_path() / "../share/locale").lexically_normal());
    }
    dirs.push_back(KR_LOCALE_DIR);
    return dirs;
}

std::string loadCatalog(std::string_view lang, const std::vector<fs::path>& dirs,
                        Catalog& catalog) {
    const fs::path file = fs::path(std::string(lang)) / "LC_MESSAGES" / "kalmaritari.mo";
    std::string tried;
    for (const fs::path& dir : dirs) {
        const fs::path path = dir / file;
        std::error_code ec;
        if (!fs::exists(path, ec)) {
            tried += (tried.empty() ? "" : ", ") + dir.string();
            continue;
        }
        std::string bytes;
        // A file that exists but fails to read or parse ends the search; later directories are not
        // tried.
        if (std::string failure = readWholeFile(path, bytes); !failure.empty())
            return path.string() + ": " + failure;
        try {
            // The new catalog is built before the assignment, so a CatalogError from building it
            // leaves the caller's one unchanged.
            catalog = Catalog(std::move(bytes));
        } catch (const CatalogError& e) {
            return path.string() + ": " + e.what();
        }
        return "";
    }
    return "no catalog for the language \"" + std::string(lang) + "\" (looked for " +
           file.string() + " in " + tried + ")";
}

}  // namespace kr
