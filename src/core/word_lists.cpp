#include "core/word_lists.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <system_error>
#include <vector>

#include "platform/os/os.h"

namespace kr {

namespace {

bool accepted(std::string_view line) {
    // Greater than "!" compared as unsigned bytes.
    if (line.empty()) return false;
    const auto first = static_cast<unsigned char>(line[0]);
    return first > '!' || (first == '!' && line.size() > 1);
}

}  // namespace

WordListParser::WordListParser(WordList& list) : list_(list) {
    for (auto& e : list_.entries) e.clear();
    list_.count = 0;
}

void WordListParser::endLine() {
    if (started_ && !skipping_ && accepted(line_)) {
        list_.entries[static_cast<std::size_t>(++count_)] = std::move(line_);
        if (count_ == kWordListCapacity) done_ = true;
    }
    line_.clear();
    started_ = skipping_ = false;
}

bool WordListParser::feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && !done_) {
        if (afterCr_) {
            afterCr_ = false;
            if (bytes[i] == '\n') {
                ++i;
                continue;
            }
        }
        const std::size_t end = bytes.find_first_of("\r\n\x1A", i);
        const std::string_view piece =
            bytes.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        if (!piece.empty()) {
            if (!started_) {
                started_ = true;
                // A line that starts with a blank or a control byte can never be taken.
                skipping_ = static_cast<unsigned char>(piece[0]) < '!';
            }
            if (!skipping_ && line_.size() < kMaxEntryLength)
                line_.append(piece.substr(0, kMaxEntryLength - line_.size()));
        }
        if (end == std::string_view::npos) break;
        endLine();
        if (bytes[end] == '\x1A') done_ = true;
        afterCr_ = bytes[end] == '\r';
        i = end + 1;
    }
    return !done_;
}

void WordListParser::finish() {
    if (!done_) endLine();  // the last line may lack its line end
    done_ = true;
    list_.count = static_cast<std::int16_t>(count_);
}

void parseWordList(std::string_view bytes, WordList& list) {
    WordListParser parser(list);
    parser.feed(bytes);
    parser.finish();
}

namespace {

namespace fs = std::filesystem;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string describe(const fs::path& dir) {
    return dir.empty() ? std::string(".") : dir.string();
}

// The file in `dir` by its exact name, else by the name in any case; empty when absent.
// A folder that exists but cannot be listed is a failure, not an absence.
fs::path findIn(const fs::path& dir, std::string_view name, std::string& failure) {
    std::error_code ec;
    fs::path exact = dir / fs::path(std::string(name));
    if (fs::exists(fs::symlink_status(exact, ec))) return exact;
    const std::string want = lower(name);
    fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (lower(it->path().filename().string()) == want) return it->path();
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory &&
        ec != std::errc::permission_denied)
        failure = "cannot look in " + describe(dir) + ": " + ec.message();
    return {};
}

// Reads a list no further than it can take: a FIFO or a device in a list's place is refused
// by the OS layer without waiting for it.
std::string readList(const fs::path& path, WordList& list) {
    WordListParser parser(list);
    std::uintmax_t read = 0;
    bool tooLarge = false;
    std::string failure = os::readRegularFile(path, [&](std::string_view piece) {
        read += piece.size();
        if (read > kMaxWordListBytes) return !(tooLarge = true);
        return parser.feed(piece);
    });
    parser.finish();
    if (tooLarge && failure.empty())
        failure = "more than " + std::to_string(kMaxWordListBytes >> 20) +
                  " MB without a full list of lines: not a word list";
    return failure;
}

}  // namespace

std::string loadWordLists(GameState& state, const WordListSource& source,
                          std::vector<fs::path>* used) {
    for (const WordListSlot& slot : kWordListSlots) state.*slot.pick = 1000;
    for (const WordListSlot& slot : kWordListSlots) {
        const std::string_view name = slot.file;
        fs::path found;
        std::string tried, failure;
        for (const fs::path& dir : source.dirs) {
            found = findIn(dir, name, failure);
            if (!failure.empty()) return std::string(name) + ": " + failure;
            if (!found.empty()) break;
            if (!tried.empty()) tried += ", ";
            tried += describe(dir);
        }
        if (found.empty()) return std::string(name) + ": File not found (looked in " + tried + ")";
        try {
            failure = readList(found, state.*slot.list);
        } catch (const std::bad_alloc&) {
            failure = "Out of memory";
        }
        if (!failure.empty()) return found.string() + ": " + failure;
        if (used) used->push_back(found);
    }
    return "";
}

std::string readWholeFile(const fs::path& path, std::string& bytes) {
    bytes.clear();
    try {
        return os::readRegularFile(path, [&](std::string_view piece) {
            bytes += piece;
            return true;
        });
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    }
}

std::uint64_t wordListDigest(const WordList& list) {
    std::uint64_t h = 0xcbf29ce484222325u;
    auto mix = [&](unsigned char b) { h = (h ^ b) * 0x100000001b3u; };
    mix(static_cast<unsigned char>(list.count & 0xFF));
    mix(static_cast<unsigned char>(list.count >> 8));
    for (int i = 1; i <= list.count; ++i) {
        for (char c : list.entries[static_cast<std::size_t>(i)]) mix(static_cast<unsigned char>(c));
        mix('\n');
    }
    return h;
}

namespace {

// The folder of the program's own file, its links followed.
fs::path programFolder(const fs::path& executable) {
    std::error_code ec;
    fs::path self = fs::canonical(executable, ec);
    if (ec) self = executable;
    return self.has_parent_path() ? self.parent_path() : fs::path();
}

// A place the game looks in: the player's own (the current folder, their data folder) or one
// the program ships its lists in.
struct Place {
    fs::path dir;
    bool shipped;
};

fs::path placeKey(const fs::path& place) {
    std::error_code ec;
    fs::path key = fs::weakly_canonical(place.empty() ? fs::current_path(ec) : place, ec);
    return ec ? place.lexically_normal() : key;
}

// The places in order, each folder once however it is spelt. A player's place that is one of
// the shipped places (the program started in its own folder, as a desktop starts it) is taken
// where the shipped one stands, so that its language's own folder comes before it and the
// player's other lists come first: a shipped language's lists are never taken for another's.
WordListSource uniquePlaces(const std::vector<Place>& places) {
    std::vector<fs::path> shipped;
    for (const Place& place : places)
        if (place.shipped) shipped.push_back(placeKey(place.dir));
    WordListSource s;
    std::vector<fs::path> seen;
    for (const Place& place : places) {
        const fs::path key = placeKey(place.dir);
        if (!place.shipped && std::find(shipped.begin(), shipped.end(), key) != shipped.end())
            continue;
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        s.dirs.push_back(place.dir);
    }
    return s;
}

}  // namespace

WordListSource windowsWordListSource(const fs::path& executable, const fs::path& appData,
                                     std::string_view lang) {
    std::vector<Place> places;
    places.push_back({fs::path(), false});  // the current folder
    if (!appData.empty()) places.push_back({appData, false});
    if (const fs::path exeDir = programFolder(executable); !exeDir.empty()) {
        if (!lang.empty()) places.push_back({exeDir / std::string(lang), true});
        places.push_back({exeDir, true});
    }
    return uniquePlaces(places);
}

WordListSource wordListSourceFor(const fs::path& executable, const char* xdgDataHome,
                                 const char* home, std::string_view lang) {
    std::vector<Place> places;
    places.push_back({fs::path(), false});  // the current directory
    // A player's own lists: a relative XDG_DATA_HOME is ignored, as the XDG rules say.
    if (xdgDataHome && *xdgDataHome == '/')
        places.push_back({fs::path(xdgDataHome) / "kalmaritari", false});
    else if (home && *home)
        places.push_back({fs::path(home) / ".local/share/kalmaritari", false});
    const fs::path exeDir = programFolder(executable);
    // The shipped lists, each place's own language's first; the player's own lists above are
    // the same in every language.
    auto shipped = [&](const fs::path& place) {
        if (!lang.empty()) places.push_back({place / std::string(lang), true});
        places.push_back({place, true});
    };
    // An installed tree that has been moved, or a package unpacked anywhere.
    if (!exeDir.empty()) shipped((exeDir / "../share/kalmaritari").lexically_normal());
    shipped(fs::path(KR_DATA_DIR));
    if (!exeDir.empty()) shipped(exeDir);
    return uniquePlaces(places);
}

WordListSource defaultWordListSource(const fs::path& executable, std::string_view lang) {
#ifdef _WIN32
    return windowsWordListSource(executable, os::appDataFolder(), lang);
#else
    return wordListSourceFor(executable, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), lang);
#endif
}

}  // namespace kr
