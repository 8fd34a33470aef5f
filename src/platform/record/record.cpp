#include "platform/record/record.h"

#include <charconv>
#include <cstdio>
#include <string_view>

namespace kr {

RecordingPlatform::RecordingPlatform(Platform& inner, std::ostream& out,
                                     const std::vector<std::string>& header)
    : inner_(inner), out_(out) {
    out_ << kRecordingMagic << '\n';
    for (const std::string& line : header) out_ << line << '\n';
    out_.flush();
}

RecordingPlatform::~RecordingPlatform() {
    end();
}

void RecordingPlatform::flushPolls() {
    if (polls_ == 0) return;
    out_ << "p " << polls_ << '\n';
    polls_ = 0;
}

InputEvent RecordingPlatform::waitInput(double timeoutSeconds) {
    // Whatever happened so far is on disk before the game may sit waiting (or be killed).
    if (timeoutSeconds != 0) {
        flushPolls();
        out_.flush();
    }
    InputEvent ev = inner_.waitInput(timeoutSeconds);
    if (ended_) return ev;
    switch (ev.kind) {
        case InputKind::Timeout:
            if (timeoutSeconds == 0) {
                ++polls_;
                return ev;
            }
            flushPolls();
            out_ << "t\n";
            break;
        case InputKind::Key: {
            flushPolls();
            out_ << 'k';
            for (char c : ev.key) {
                char hex[4];
                std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(c));
                out_ << hex;
            }
            out_ << '\n';
            break;
        }
        case InputKind::Modifier:
            flushPolls();
            out_ << "m\n";
            break;
        case InputKind::Closed:
            flushPolls();
            out_ << "x " << ev.exitStatus << '\n';
            end();
            break;
    }
    return ev;
}

int RecordingPlatform::clockHundredths() {
    const int h = inner_.clockHundredths();
    if (!ended_) {
        flushPolls();
        out_ << "c " << h << '\n';
    }
    return h;
}

void RecordingPlatform::finish(const Frame& last) {
    end();
    inner_.finish(last);
}

void RecordingPlatform::end() {
    if (ended_) return;
    flushPolls();
    out_ << "e\n";
    out_.flush();
    ended_ = true;
}

// --- reading ---

std::string Recording::header1(char tag) const {
    for (const auto& [t, rest] : header)
        if (t == tag) return rest;
    return "";
}

namespace {

constexpr std::size_t kMaxLine = 256;  // far more than any item needs

// One line without its end, at most kMaxLine bytes; false at the end of the input.
bool readLine(std::istream& in, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    int c;
    bool any = false;
    while ((c = in.get()) != std::char_traits<char>::eof()) {
        any = true;
        if (c == '\n') return true;
        if (line.size() >= kMaxLine) {
            tooLong = true;  // and read no further: it may never end (/dev/zero)
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    return any;
}

bool parseNumber(std::string_view text, long long& value, long long lo, long long hi) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= lo && value <= hi;
}

}  // namespace

bool parseRecording(std::istream& in, Recording& rec, std::string& error) {
    rec = Recording{};
    std::string line;
    bool tooLong = false;
    int n = 0;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(n) + ": " + what;
        return false;
    };
    ++n;
    if (!readLine(in, line, tooLong) || tooLong || line != kRecordingMagic)
        return fail(std::string("not a recording (the first line is not \"") + kRecordingMagic +
                    "\")");
    bool ended = false;
    while (readLine(in, line, tooLong)) {
        ++n;
        if (tooLong) return fail("the line is too long");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (ended) return fail("more after the end line \"e\"");
        if (line.size() > 1 && line[1] != ' ') return fail("unknown item \"" + line + "\"");
        const char tag = line[0];
        const std::string_view rest = line.size() > 2 ? std::string_view(line).substr(2) : "";
        RecordedItem item{RecordedItem::Kind::End, 0, {}, n};
        long long v = 0;
        switch (tag) {
            case 'w':
            case 's':
                if (!rec.items.empty()) return fail("a header line after the first event");
                rec.header.emplace_back(tag, std::string(rest));
                continue;
            case 'k': {
                item.kind = RecordedItem::Kind::Key;
                std::string_view bytes = rest;
                while (!bytes.empty()) {
                    const std::size_t sp = bytes.find(' ');
                    const std::string_view hex = bytes.substr(0, sp);
                    unsigned value = 0;
                    const auto [end, ec] =
                        std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
                    if (ec != std::errc() || end != hex.data() + hex.size() || hex.size() != 2)
                        return fail("a key byte is not two hexadecimal digits");
                    item.key.push_back(static_cast<char>(value));
                    bytes = sp == std::string_view::npos ? "" : bytes.substr(sp + 1);
                }
                if (item.key.size() > 8) return fail("a key of more than 8 bytes");
                break;
            }
            case 'm':
            case 't':
            case 'e':
                if (!rest.empty()) return fail(std::string("\"") + tag + "\" takes no value");
                item.kind = tag == 'm'   ? RecordedItem::Kind::Modifier
                            : tag == 't' ? RecordedItem::Kind::Timeout
                                         : RecordedItem::Kind::End;
                ended = tag == 'e';
                break;
            case 'p':
                if (!parseNumber(rest, v, 1, 1LL << 40))
                    return fail("a count of looks that is not a number");
                item.kind = RecordedItem::Kind::Polls;
                item.value = v;
                break;
            case 'c':
                if (!parseNumber(rest, v, 0, 24 * 3600 * 100 - 1))
                    return fail("a clock reading that is not a time of day");
                item.kind = RecordedItem::Kind::Clock;
                item.value = v;
                break;
            case 'x':
                if (!parseNumber(rest, v, 0, 255))
                    return fail("an exit status that is not 0 to 255");
                item.kind = RecordedItem::Kind::Closed;
                item.value = v;
                break;
            default:
                return fail("unknown item \"" + line + "\"");
        }
        rec.items.push_back(std::move(item));
    }
    if (in.bad()) return fail("cannot be read further");
    if (!ended) {
        ++n;
        return fail("the recording stops without its end line \"e\" (cut short?)");
    }
    return true;
}

}  // namespace kr
