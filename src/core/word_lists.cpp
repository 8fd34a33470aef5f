#include "core/word_lists.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kr {

namespace {

bool accepted(std::string_view line) {
    // Greater than "!" compared as unsigned bytes.
    if (line.empty()) return false;
    const auto first = static_cast<unsigned char>(line[0]);
    return first > '!' || (first == '!' && line.size() > 1);
}

}  // namespace

void parseWordList(std::string_view bytes, WordList& list) {
    for (auto& e : list.entries) e.clear();
    const std::size_t eof = bytes.find('\x1A');
    if (eof != std::string_view::npos) bytes = bytes.substr(0, eof);
    int count = 0;
    std::size_t i = 0;
    while (i < bytes.size() && count < kWordListCapacity) {
        std::size_t end = bytes.find_first_of("\r\n", i);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(i, end - i);
        i = end;
        if (i < bytes.size()) {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            ++i;
        }
        if (!accepted(line)) continue;
        list.entries[static_cast<std::size_t>(++count)] =
            std::string(line.substr(0, kMaxEntryLength));
    }
    list.count = static_cast<std::int16_t>(count);
}

namespace {

namespace fs = std::filesystem;

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The file in `dir` by its exact name, else by the name in any case; empty when absent.
fs::path findIn(const fs::path& dir, std::string_view name) {
    std::error_code ec;
    fs::path exact = dir / fs::path(std::string(name));
    if (fs::exists(fs::symlink_status(exact, ec)) || fs::exists(exact, ec)) return exact;
    const std::string want = lower(name);
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (lower(it->path().filename().string()) == want) return it->path();
    }
    return {};
}

// Reads the whole file; returns "" or the reason it could not be read.
std::string readFile(const fs::path& path, std::string& bytes) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return "Is a directory";
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::strerror(errno ? errno : EACCES);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::strerror(errno ? errno : EIO);
    return "";
}

std::string describe(const fs::path& dir) {
    return dir.empty() ? std::string(".") : dir.string();
}

}  // namespace

std::string loadWordLists(GameState& state, const WordListSource& source) {
    for (const PickedSlot& slot : kPickedSlots) state.*slot.pick = 1000;
    WordList* lists[6] = {&state.firstNames, &state.lastNames,     &state.gangs,
                          &state.carNames,   &state.personReasons, &state.carReasons};
    for (int i = 0; i < 6; ++i) {
        const std::string_view name = kWordListFiles[i];
        fs::path found;
        std::string tried;
        for (const fs::path& dir : source.dirs) {
            found = findIn(dir, name);
            if (!found.empty()) break;
            if (!tried.empty()) tried += ", ";
            tried += describe(dir);
        }
        if (found.empty()) return std::string(name) + ": File not found (looked in " + tried + ")";
        std::string bytes;
        const std::string failure = readFile(found, bytes);
        if (!failure.empty()) return found.string() + ": " + failure;
        parseWordList(bytes, *lists[i]);
    }
    return "";
}

WordListSource defaultWordListSource(const std::filesystem::path& executable) {
    WordListSource s;
    s.dirs.push_back(fs::path());  // the current directory
    s.dirs.push_back(fs::path(KR_DATA_DIR));
    std::error_code ec;
    fs::path self = fs::canonical(executable, ec);
    if (ec) self = executable;
    if (self.has_parent_path()) s.dirs.push_back(self.parent_path());
    return s;
}

}  // namespace kr
