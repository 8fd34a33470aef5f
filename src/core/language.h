// Which language the game speaks, and where its catalog is found.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/catalog.h"

namespace kr {

inline constexpr std::string_view kNativeLanguage = "fi";  // the texts as written

// The environment as gettext reads it (null: not set).
struct LanguageEnvironment {
    const char* language = nullptr;  // LANGUAGE: a colon-separated list, tried in order
    const char* lcAll = nullptr;
    const char* lcMessages = nullptr;
    const char* lang = nullptr;
    // The system's own choice where none of the above is set: Windows' display language
    // ("en", "fi"), which a player sets without a command line. Null on POSIX.
    const char* system = nullptr;
};
LanguageEnvironment languageEnvironment();  // the process's own

// The language of a locale name: "en_GB.UTF-8" and "en@x" are "en"; "C" and "POSIX" none.
std::string localeLanguage(std::string_view locale);

// The language to speak: `option` (--lang) when given, else the first entry of LANGUAGE that
// is native or `available`, else that of the first set one of LC_ALL, LC_MESSAGES and LANG
// when it is; with none of them set, the system's language when it is known; otherwise the
// native language. LANGUAGE counts only when that locale is set and is not C or POSIX, as
// gettext has it.
std::string chooseLanguage(std::string_view option, const LanguageEnvironment& env,
                           std::span<const std::string_view> available);

// Where <lang>/LC_MESSAGES/kalmaritari.mo is looked for, in order: beside the program in the
// build tree (<exe dir>/share/locale), its installed place (<exe dir>/../share/locale) and the
// locale directory configured at build time.
std::vector<std::filesystem::path> catalogDirs(const std::filesystem::path& executable);

// Loads the catalog of `lang` from the first of `dirs` that has it. Returns "" on success,
// otherwise the one line to report.
std::string loadCatalog(std::string_view lang, const std::vector<std::filesystem::path>& dirs,
                        Catalog& catalog);

}  // namespace kr
