/*
 * Passes a game's platform calls through while writing what the game received as lines of text,
 * and reads such text back. On the writing side, empty looks at the keyboard are counted in polls_
 * and written as one line before the next item, so the items keep their order; ended_ stops all
 * writing after the end line or the first failed write. On the reading side, RecordingReader takes
 * one line at a time: readHeader() must come first and holds back the first event for next().
 * parseRecording() insists on a complete recording, while findResumePoint() accepts one that was
 * cut off.
 */
#include "platform/record/record.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace kr {

RecordingPlatform::RecordingPlatform(Platform& inner, std::ostream& out,
                                     const std::vector<std::string>& header, OnWriteError onError)
    : inner_(inner), out_(out), onError_(onError) {
    out_ << kRecordingMagic << '\n';
    for (const std::string& line : header) out_ << line << '\n';
    flushed();
}

// Writes no first line or header, so the stream must already stand where more items can follow.
RecordingPlatform::RecordingPlatform(Platform& inner, std::ostream& out, OnWriteError onError)
    : inner_(inner), out_(out), onError_(onError) {}

void RecordingPlatform::present(const Frame& frame, Pace pace) {
    // Only the stream is flushed; polls_ stays pending, so looks made on both sides of a drawn
    // frame still join in one count.
    if (!ended_) flushed();
    inner_.present(frame, pace);
}

bool RecordingPlatform::flushed() {
    if (!writeError_.empty()) return false;
    if (out_) {
        // Cleared so that the reason given for a failure does not come from some earlier call.
        errno = 0;
        out_.flush();
    }
    return written();
}

bool RecordingPlatform::written() {
    // The first failure's message is kept; later calls only report that there was one.
    if (out_ || !writeError_.empty()) return writeError_.empty();
    // Whatever reached the file stays a recording up to its last whole line; nothing more is
    // written, so that a later write cannot land after a gap.
    writeError_ = "cannot write the recording";
    if (errno != 0) writeError_ += std::string(": ") + std::strerror(errno);
    ended_ = true;
    return false;
}

RecordingPlatform::~RecordingPlatform() {
    // A recorder dropped without finish() still gets its end line. After finish() this does
    // nothing, as ended_ is set.
    end();
}

void RecordingPlatform::flushPolls() {
    // No line is written for zero looks, and the reader accepts counts only from 1.
    if (polls_ == 0) return;
    out_ << "p " << polls_ << '\n';
    polls_ = 0;
}

InputEvent RecordingPlatform::waitInput(double timeoutSeconds) {
    // Whatever happened so far is on disk before the game may sit waiting (or be killed),
    // and a write that failed is known before the player plays on.
    if (timeoutSeconds != 0 && !ended_) {
        flushPolls();
        flushed();
    }
    if (!writeError_.empty() && !noticed_) {
        noticed_ = true;  // said where the player looks, as soon as it is known
        inner_.notice(writeError_);
    }
    // The inner platform is not asked at all: the game is told its input has closed, with a
    // failure status. Under another setting play goes on unrecorded.
    if (!writeError_.empty() && onError_ == OnWriteError::Stop)
        return InputEvent{InputKind::Closed, {}, kExitFailure};
    InputEvent ev = inner_.waitInput(timeoutSeconds);
    if (ended_) return ev;
    switch (ev.kind) {
        case InputKind::Timeout:
            // A look that finds nothing is only counted. Three of them and then the key "a" give
            // "p 3" and "k 61".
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
                // Room for a space, two digits and the terminating zero. The unsigned cast below
                // keeps a byte such as 0xE4 from being printed as ffffffe4.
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
            endClosed(ev.exitStatus);
            break;
    }
    written();
    return ev;
}

int RecordingPlatform::clockHundredths() {
    const int h = inner_.clockHundredths();
    if (!ended_) {
        // The looks made before this reading must stand before it in the file.
        flushPolls();
        out_ << "c " << h << '\n';
        written();
    }
    return h;
}

void RecordingPlatform::finish(const Frame& last) {
    // The recording is closed first, so it is complete whatever the inner platform does in its own
    // finish().
    end();
    inner_.finish(last);
}

void RecordingPlatform::endClosed(int status) {
    if (ended_) return;
    flushPolls();
    // A closed input leaves two lines, "x" with the status and then "e"; findResumePoint() tells a
    // closed run from one played to its end by that "x".
    out_ << "x " << status << '\n';
    end();
}

void RecordingPlatform::end() {
    if (ended_) return;
    flushPolls();
    out_ << "e\n";
    // Flushed before ended_ is set, so that a failure of this last write is still noted in
    // writeError_.
    flushed();
    ended_ = true;
}

// --- reading ---

std::string languageHeaderLine(std::string_view lang, std::string_view native) {
    // The native language gets no line, and headerLanguage() reads a missing line as the native
    // one, so both must be called with the same `native`.
    return lang.empty() || lang == native ? std::string() : "l " + std::string(lang);
}

std::string headerLanguage(const std::vector<std::pair<char, std::string>>& header,
                           std::string_view native) {
    for (const auto& [tag, rest] : header)
        if (tag == 'l') return rest;
    return std::string(native);
}

std::string Recording::header1(char tag) const {
    // The first line with the tag counts. An absent tag and one with an empty value both give "".
    for (const auto& [t, rest] : header)
        if (t == tag) return rest;
    return "";
}

namespace {

constexpr std::size_t kMaxLine = 256;  // far more than any item needs

// One line without its end, at most kMaxLine bytes; false at the end of the input. `whole`
// says whether the line had its line end.
bool readLine(std::istream& in, std::string& line, bool& tooLong, bool& whole, long long& offset) {
    line.clear();
    tooLong = false;
    whole = false;
    int c;
    bool any = false;
    while ((c = in.get()) != std::char_traits<char>::eof()) {
        any = true;
        // Line ends and carriage returns are counted too, so offset is a byte position in the
        // input, just past what was read.
        ++offset;
        if (c == '\n') return whole = true;
        // A line of exactly 256 bytes still passes if its line end comes next; the 257th byte
        // makes it too long.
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
    // The whole text must be the number: "12x", "+5" and an empty text fail. `value` may have been
    // changed even when the result is false.
    return ec == std::errc() && end == text.data() + text.size() && value >= lo && value <= hi;
}

}  // namespace

bool RecordingReader::readHeader(std::vector<std::pair<char, std::string>>& header,
                                 std::string& error) {
    std::string line;
    bool tooLong = false, whole = false;
    line_ = 1;
    if (!readLine(in_, line, tooLong, whole, offset_) || tooLong ||
        (!line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line) !=
            kRecordingMagic) {
        error = std::string("line 1: not a recording (the first line is not \"") + kRecordingMagic +
                "\")";
        return false;
    }
    headerEnd_ = offset_;
    for (;;) {
        const Next n = next(item_, error);
        if (n == Next::Error) return false;
        // A cut right after the header is not an error here; the following next() call reports it
        // again.
        if (n != Next::Item) return true;
        if (item_.kind != RecordedItem::Kind::Header) {
            // The first event has already been taken from the stream, so it waits in item_ for
            // next() to hand out.
            pending_ = true;
            return true;
        }
        // Set only by header lines, so comments or blank lines after the last one lie beyond
        // headerEnd_.
        headerEnd_ = item_.end;
        header.emplace_back(static_cast<char>(item_.value), std::move(item_.key));
    }
}

RecordingReader::Next RecordingReader::next(RecordedItem& item, std::string& error) {
    if (pending_) {
        pending_ = false;
        item = std::move(item_);
        return Next::Item;
    }
    std::string line;
    bool tooLong = false, whole = false;
    while (readLine(in_, line, tooLong, whole, offset_)) {
        ++line_;
        if (tooLong) {
            error = "line " + std::to_string(line_) + ": the line is too long";
            return Next::Error;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The last line of a run that was killed may be cut anywhere; only a lone end line
        // needs no line end to be whole.
        if (!whole && !ended_ && line != "e") {
            // A cut line is dropped even if it would parse, as "p 12" may have been cut to "p 1".
            // Stepping back makes line_ name the last whole line.
            --line_;
            break;
        }
        // Skipped before the check below, so blank lines and comments may follow the end line.
        if (line.empty() || line[0] == '#') continue;
        if (ended_) {
            error = "line " + std::to_string(line_) + ": more after the end line \"e\"";
            return Next::Error;
        }
        const Next n = parse(line, item, error);
        if (n == Next::Error) error = "line " + std::to_string(line_) + ": " + error;
        return n;
    }
    // Tells a failing stream from one that simply ran out, which would otherwise look like a cut
    // recording.
    if (in_.bad()) {
        error = "line " + std::to_string(line_) + ": cannot be read further";
        return Next::Error;
    }
    return ended_ ? Next::Done : Next::Cut;
}

RecordingReader::Next RecordingReader::parse(const std::string& line, RecordedItem& item,
                                             std::string& error) {
    auto fail = [&](const std::string& what) {
        error = what;
        return Next::Error;
    };
    // Tags are one letter, followed by a space or by nothing. The line is not empty here, since
    // next() skips empty ones.
    if (line.size() > 1 && line[1] != ' ') return fail("unknown item \"" + line + "\"");
    const char tag = line[0];
    const std::string_view rest = line.size() > 2 ? std::string_view(line).substr(2) : "";
    // offset_ already stands past this line, so the item's end is where the next line begins.
    item = RecordedItem{RecordedItem::Kind::End, 0, {}, line_, offset_};
    long long v = 0;
    switch (tag) {
        case 'l':
            // Two or three small letters: the name of a catalog, never a path.
            if (rest.size() < 2 || rest.size() > 3 ||
                !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
                return fail("a language that is not two or three small letters");
            [[fallthrough]];
        case 'w':
        case 's':
        case 'u':
        case 'f':
            // sawEvent_ is set at the bottom for everything but header lines, which return early;
            // that keeps the header in one block.
            if (sawEvent_) return fail("a header line after the first event");
            item.kind = RecordedItem::Kind::Header;
            item.value = tag;
            item.key = std::string(rest);
            return Next::Item;
        case 'k': {
            item.kind = RecordedItem::Kind::Key;
            std::string_view bytes = rest;
            while (!bytes.empty()) {
                const std::size_t sp = bytes.find(' ');
                // "1b 5b" is taken as "1b", then "5b". Two spaces in a row give an empty piece,
                // which is refused like a single digit.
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
            ended_ = tag == 'e';
            break;
        case 'p':
            if (!parseNumber(rest, v, 1, 1LL << 40))
                return fail("a count of looks that is not a number");
            item.kind = RecordedItem::Kind::Polls;
            item.value = v;
            break;
        case 'c':
            // The upper limit is 8639999 hundredths, which is 23:59:59.99.
            if (!parseNumber(rest, v, 0, 24 * 3600 * 100 - 1))
                return fail("a clock reading that is not a time of day");
            item.kind = RecordedItem::Kind::Clock;
            item.value = v;
            break;
        case 'x':
            if (!parseNumber(rest, v, 0, 255)) return fail("an exit status that is not 0 to 255");
            item.kind = RecordedItem::Kind::Closed;
            item.value = v;
            break;
        default:
            return fail("unknown item \"" + line + "\"");
    }
    sawEvent_ = true;
    return Next::Item;
}

bool parseRecording(std::istream& in, Recording& rec, std::string& error) {
    // Starts from an empty recording, but on failure rec keeps the items read up to that point.
    rec = Recording{};
    RecordingReader reader(in);
    if (!reader.readHeader(rec.header, error)) return false;
    for (RecordedItem item;;) {
        switch (reader.next(item, error)) {
            case RecordingReader::Next::Item:
                rec.items.push_back(std::move(item));
                continue;
            case RecordingReader::Next::Done:
                return true;
            case RecordingReader::Next::Cut:
                // The line named is the one after the last whole line, where the cut is.
                error = "line " + std::to_string(reader.lastLine() + 1) +
                        ": the recording stops without its end line \"e\" (cut short?)";
                return false;
            case RecordingReader::Next::Error:
                return false;
        }
    }
}

bool findResumePoint(std::istream& in, const std::string& lists, ResumePoint& point,
                     std::string& error) {
    // Item by item: a recording of any length takes the memory of one line.
    RecordingReader reader(in);
    std::vector<std::pair<char, std::string>> header;
    if (!reader.readHeader(header, error)) return false;
    for (const auto& [tag, rest] : header) {
        if (tag != 'w') continue;
        // Only the first "w" line is compared, and an empty `lists` skips the comparison.
        if (!lists.empty() && rest != lists) {
            error = "line 2: the word lists found here are not the ones the run was played with";
            return false;
        }
        break;
    }
    // With no events at all, the point to go on from is the end of the header.
    point = ResumePoint{reader.headerEnd(), 0};
    bool closed = false;
    for (RecordedItem item;;) {
        switch (reader.next(item, error)) {
            case RecordingReader::Next::Error:
                return false;
            case RecordingReader::Next::Cut:
                // Still a success: the unfinished line lies beyond point.keep, and cutAfter tells
                // the caller which whole line was the last.
                point.cutAfter = reader.lastLine();
                return true;
            case RecordingReader::Next::Done:
                return true;
            case RecordingReader::Next::Item:
                break;
        }
        // After "x" only the end line may come, or nothing if the recording was cut there.
        if (closed && item.kind != RecordedItem::Kind::End) {
            error = "line " + std::to_string(item.line) + ": more after the run's end \"x\"";
            return false;
        }
        if (item.kind == RecordedItem::Kind::End && !closed) {
            error =
                "the run was played to its end (the game was quit); there is nothing to "
                "resume";
            return false;
        }
        // Neither "x" nor "e" moves point.keep. For "k 61", "x 0", "e" it stays right after the "k
        // 61" line, so what is kept ends with the last event before the input closed.
        if (item.kind == RecordedItem::Kind::Closed)
            closed = true;
        else if (item.kind != RecordedItem::Kind::End)
            point.keep = item.end;
    }
}

}  // namespace kr
