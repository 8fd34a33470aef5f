/*
 * Plays a career from one seed and judges it screen by screen. playCareer builds the word lists
 * and a RandomPlayer from the seed, wraps the player in a recorder and hands that to runChecked;
 * replayCareer rebuilds the same lists from the recording's header and sends the recorded input
 * through the same loop. That loop copies the state's numbers before and after a screen function
 * runs, then compares the two copies against the rules, the console's limits and the last frames
 * shown. The first broken rule ends the career, so the result describes the earliest fault found.
 */
#include "soak.h"

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <sstream>
#include <vector>

#include "console/console.h"
#include "core/word_lists.h"
#include "main/runs.h"
#include "screens/screens.h"

namespace kr::soak {

namespace {

// Clock values are hundredths of a second since midnight, so they run from 0 to 8,639,999.
constexpr int kDay = 24 * 3600 * 100;
// RandomPlayer sends this with its Closed event, and runChecked recognises it in InputClosed to
// tell a spent key budget from another closed input.
constexpr int kOutOfKeys = 99;  // the status of a career stopped for running too long

// The state is one 64-bit number and the arithmetic wraps, so a seed gives the same sequence on
// every machine. An added, removed or reordered draw shifts the draws after it, and an old seed
// then plays a different career.
struct Rng {
    std::uint64_t s;
    std::uint64_t next() {  // splitmix64
        std::uint64_t z = (s += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    // n must be above zero, since it is the divisor; the result lies in 0 to n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int perThousand) { return below(1000) < perThousand; }
};

// Keys as a player who does not read the screen would press them, weighted towards the
// menus' letters so that careers get somewhere. A thrifty player (every fourth career) mostly
// lets the months pass, so that careers reach retirement too, not only bankruptcy.
std::string randomKey(Rng& rng, bool thrifty) {
    // Of 100 thrifty keys about 71 are S and 14 are E; the remaining 15 fall through to the
    // ordinary mix below, so such a career still visits other screens.
    if (thrifty && rng.below(100) < 85) return rng.below(6) ? "S" : "E";
    // A letter's weight is how often it is repeated here. The draw uses the string's size, so
    // letters can be added without touching other numbers.
    static const std::string kMenuLetters =
        "SSSSSSSSSSSSSSSSSSSSsssssDDDdHHhKKkVVvEEeAAaUUuBBbPPpLRTIGFWYy";
    // The limits are cumulative: r = 73 fails the tests for 62 and 72 and becomes a Backspace,
    // which therefore has 3 chances in 100. Moving one limit changes the share of the branch after
    // it too.
    const int r = rng.below(100);
    if (r < 62)
        return std::string(1, kMenuLetters[static_cast<std::size_t>(
                                  rng.below(static_cast<int>(kMenuLetters.size())))]);
    if (r < 72) return std::string(1, kEnter);
    if (r < 75) return std::string(1, kBackspace);
    if (r < 78) return std::string(1, kEsc);
    if (r < 82) return std::string(1, static_cast<char>('a' + rng.below(26)));
    if (r < 85) return std::string(1, " ,\"\t!"[rng.below(5)]);
    if (r < 89) return extendedKey(static_cast<std::uint8_t>(rng.below(256)));
    if (r < 94) return std::string(1, static_cast<char>(128 + rng.below(128)));
    if (r < 97) return std::string(1, static_cast<char>(rng.below(32)));
    return std::string(1, "ky0123456789"[rng.below(12)]);
}

// The random player: keys, modifier presses, type-ahead while the game is busy, long pastes,
// waits that run out and a clock that jumps, all from one seed.
class RandomPlayer : public Platform {
  public:
    RandomPlayer(std::uint64_t seed, long budget)
        : rng_{seed}, budget_(budget), thrifty_(seed % 4 == 1) {
        // Drawn after rng_ is seeded and before the first key, so the starting time also follows
        // from the seed.
        clock_ = rng_.below(kDay);
    }

    void present(const Frame&, Pace) override {}

    // Keys go through burst_, even single ones, so a paste or type-ahead is delivered one key per
    // call before a new choice is made. Timeouts and modifier presses return early and do not
    // count as keys.
    InputEvent waitInput(double timeout) override {
        // Tested before the queue, so the budget also cuts off a paste that is still being
        // delivered.
        if (keys_ >= budget_) return InputEvent{InputKind::Closed, {}, kOutOfKeys};
        if (burst_.empty()) {
            // A zero timeout is a poll that does not wait. It finds nothing in 985 of 1000 cases
            // and otherwise one to five keys, which are queued here and begin to arrive with this
            // same call.
            if (timeout == 0) {
                if (!rng_.chance(15)) return InputEvent{InputKind::Timeout, {}, 0};
                typeAhead(1 + rng_.below(5));
            } else if (timeout > 0 && rng_.below(100) < 30) {
                // A wait that runs out must also take time on the clock: 0.5 seconds adds 50
                // hundredths. A negative timeout never gets here, so it ends with a key or a
                // modifier press.
                clock_ = (clock_ + static_cast<int>(std::lround(timeout * 100))) % kDay;
                return InputEvent{InputKind::Timeout, {}, 0};
            } else if (rng_.below(100) < 4) {
                return InputEvent{InputKind::Modifier, {}, 0};
            } else if (rng_.chance(8)) {
                paste(10 + rng_.below(150));
            } else {
                burst_.push_back(randomKey(rng_, thrifty_));
            }
        }
        // Every path to this line has left at least one key in burst_, which front() needs.
        ++keys_;
        InputEvent ev{InputKind::Key, std::move(burst_.front()), 0};
        burst_.pop_front();
        return ev;
    }

    // Mostly a few hundredths on; sometimes the same tick again, a jump ahead, or anywhere in
    // the day (midnight passing included).
    int clockHundredths() override {
        const int r = rng_.below(100);
        if (r < 70)
            clock_ += rng_.below(50);
        else if (r < 85)
            ;  // the same tick
        else if (r < 95)
            clock_ += rng_.below(100000);
        else
            clock_ = rng_.below(kDay);
        // The largest step is 99,999, so the sum stays far inside an int. Passing midnight wraps
        // to a small value: 8,639,990 plus 30 becomes 20.
        clock_ %= kDay;
        return clock_;
    }

    void bell() override {}
    void finish(const Frame&) override {}

    long keys() const { return keys_; }

  private:
    void typeAhead(int n) {
        for (int i = 0; i < n; ++i) burst_.push_back(randomKey(rng_, thrifty_));
    }
    // Each byte is queued as a key of its own, about one in ten from 128 upwards and the others
    // printable ASCII. Half the pastes end with Enter, so the text is sometimes submitted and
    // sometimes left on the line.
    void paste(int n) {
        for (int i = 0; i < n; ++i)
            burst_.push_back(std::string(
                1,
                static_cast<char>(rng_.chance(100) ? 128 + rng_.below(128) : 32 + rng_.below(95))));
        if (rng_.below(2)) burst_.push_back(std::string(1, kEnter));
    }

    Rng rng_;
    long budget_;
    bool thrifty_;
    long keys_ = 0;
    int clock_ = 0;
    std::deque<std::string> burst_;
};

// Checks every frame shown on the way to the platform underneath.
class FrameCheck : public Platform {
  public:
    explicit FrameCheck(Platform& inner) : inner_(inner) {}
    void present(const Frame& f, Pace pace) override {
        // Only the first bad frame is kept. Column kCols + 1 is allowed, as the cursor rests there
        // after the last column is filled.
        if (problem.empty() && (f.cursorRow < 1 || f.cursorRow > kPrintRows || f.cursorCol < 1 ||
                                f.cursorCol > kCols + 1))
            problem = "a frame with the cursor at " + std::to_string(f.cursorRow) + "," +
                      std::to_string(f.cursorCol);
        inner_.present(f, pace);
    }
    InputEvent waitInput(double timeout) override { return inner_.waitInput(timeout); }
    int clockHundredths() override { return inner_.clockHundredths(); }
    void bell() override { inner_.bell(); }
    void finish(const Frame& last) override { inner_.finish(last); }
    std::string problem;

  private:
    Platform& inner_;
};

// --- the rules' invariants ---

struct Numbers {
    float money, age, year, month, risk, odds, morale;
    std::array<float, 7> weapons;
    std::array<float, 8> cars;
    std::array<float, 10> members;
};

Numbers numbersOf(const GameState& s) {
    // The values are matched to the fields by position, and as nearly all are plain floats,
    // swapping two would compile without complaint.
    return {s.money,        s.age,    s.year,    s.month,     s.riskLevel,
            s.contractOdds, s.morale, s.weapons, s.ownedCars, s.members};
}

// What a purchase costs and does to the risk level, by holding number.
struct Ware {
    float price, riskStep;
};
// An entry's index is the index of the holding in the state's weapons array, and likewise for
// cars. The steps are negative: a purchase lowers the risk level.
constexpr std::array<Ware, 7> kWeapons = {
    {{3500, -5}, {6500, -5}, {13500, -5}, {50000, -10}, {26500, -45}, {37500, -55}, {19000, -5}}};
constexpr std::array<Ware, 8> kCars = {{{500000, -5},
                                        {10000, -5},
                                        {50000, -5},
                                        {90000, -5},
                                        {160000, -5},
                                        {200000, -5},
                                        {300000, -55},
                                        {400000, -5}}};

const char* nameOf(ScreenId id) {
    // Indexed by the enum's value, so the names must keep the order of ScreenId, and a new screen
    // needs its name here.
    static const char* const kNames[] = {
        "Title",     "Info",        "NewGame",   "ExitScreen", "Hub",        "Dealers",
        "EasyOffer", "MediumOffer", "HardOffer", "MonthEnd",   "Retirement", "WeaponShop",
        "CarShop",   "Bar",         "DrugDen",   "Parliament", "End"};
    return kNames[static_cast<int>(id)];
}

std::string num(float v) {
    // A stream prints six significant digits, so messages show 1234567 as 1.23457e+06.
    std::ostringstream o;
    o << v;
    return o.str();
}

// Returns the first limit broken, or an empty string, as the other checks do. The row 25 test
// applies only in text mode and the pixel test only in graphics mode.
std::string checkConsole(const Console& con) {
    if (con.row < 1 || con.row > kPrintRows || con.col < 1 || con.col > kCols + 1)
        return "cursor at " + std::to_string(con.row) + "," + std::to_string(con.col);
    if (con.keys.size() > kKeyQueueLimit) return std::to_string(con.keys.size()) + " keys queued";
    if (con.colour > 15) return "text colour " + std::to_string(con.colour);
    for (int c = 1; c <= kCols; ++c)
        if (con.mode == DisplayMode::Text && cellAt(con.grid, kRows, c).ch != ' ')
            return "row 25 written";
    for (const Cell& cell : con.grid)
        if (cell.colour > 15) return "a cell in colour " + std::to_string(cell.colour);
    for (const Rgb& e : con.palette)
        if (e.r > 63 || e.g > 63 || e.b > 63) return "a palette level above 63";
    if (con.mode == DisplayMode::Graphics)
        for (std::uint8_t p : con.surface.pixels)
            if (p > 1) return "a pixel neither black nor white";
    return "";
}

// Finds what was bought by comparing holdings, then requires money and risk to have moved by
// exactly that ware's figures. Buying weapon 0 with 10000 at risk 100 must leave 6500 and 95. With
// nothing bought, price and step are 0, so both must be unchanged.
template <std::size_t N>
std::string checkPurchase(const std::array<float, N>& before, const std::array<float, N>& after,
                          const std::array<Ware, N>& wares, const Numbers& a, const Numbers& b) {
    int bought = -1;
    for (std::size_t i = 0; i < N; ++i) {
        if (before[i] == after[i]) continue;
        // Allows one slot to go from 0 to 1; a second purchase, a loss or another value is
        // refused.
        if (before[i] != 0 || after[i] != 1 || bought >= 0) return "holdings changed oddly";
        bought = static_cast<int>(i);
    }
    const float price = bought < 0 ? 0 : wares[static_cast<std::size_t>(bought)].price;
    const float step = bought < 0 ? 0 : wares[static_cast<std::size_t>(bought)].riskStep;
    if (b.money != a.money - price) return "money " + num(a.money) + " -> " + num(b.money);
    // Tied to a purchase, because a player already in debt may visit the shop and leave without
    // buying.
    if (bought >= 0 && b.money < 0) return "bought on credit";
    if (b.risk != a.risk + step) return "risk level " + num(a.risk) + " -> " + num(b.risk);
    return "";
}

// True for whole numbers in the closed range: 2000 passes for 2000 to 49999, 2000.5 does not.
bool within(float v, float lo, float hi) {
    return v >= lo && v <= hi && v == std::floor(v);
}

// The rules, checked over one screen from `a` to `b`.
std::string checkScreen(ScreenId from, ScreenId to, const Numbers& a, const Numbers& b,
                        bool started) {
    // Returns before the holdings are compared, since a new game starts from fixed values whatever
    // the player had.
    if (from == ScreenId::NewGame) {
        if (b.money != 10000 || b.age != 15 || b.year != 2000 || b.month != 1 || b.risk != 100 ||
            b.odds != 0)
            return "a new game's values";
        return "";
    }
    for (std::size_t i = 0; i < a.weapons.size(); ++i)
        if (a.weapons[i] == 1 && b.weapons[i] != 1) return "a weapon lost";
    for (std::size_t i = 0; i < a.cars.size(); ++i)
        if (a.cars[i] == 1 && b.cars[i] != 1) return "a car lost";
    for (std::size_t i = 0; i < a.members.size(); ++i)
        if (a.members[i] == 2 && b.members[i] != 2) return "a member back in parliament";
    if (!started) {
        if (std::memcmp(&a, &b, sizeof a) != 0) return "the state changed before a game";
        return "";
    }

    // The calendar and the age: only the month end and prison move them.
    const float d = b.money - a.money;
    // The difference starts at 2000 - 15 = 1985 and must stay so; a year in prison or a failed
    // attempt in parliament has to move both numbers.
    if (b.year - b.age != a.year - a.age) return "year and age apart";
    if (from == ScreenId::MonthEnd) {
        // Bankruptcy is judged by the money on entering the month end, and strictly: -1000 plays
        // on, -1001 ends the game. A month that ends below the limit is therefore caught at the
        // next month end.
        if (a.money < -1000 && to != ScreenId::End) return "no bankruptcy at " + num(a.money);
        if (to == ScreenId::End) {
            if (!(a.money < -1000)) return "the game ended with money " + num(a.money);
            if (std::memcmp(&a, &b, sizeof a) != 0) return "bankruptcy changed the state";
            return "";
        }
        const float month = a.month == 11 ? 1 : a.month + 1;
        // A year has eleven months, so leaving month 11 adds a year by itself. Age 20 to 23 in
        // that step means two years of prison; in any other month it means three.
        const float prison = b.age - a.age - (a.month == 11 ? 1 : 0);
        if (b.month != month) return "month " + num(a.month) + " -> " + num(b.month);
        if (prison != 0 && prison != 2 && prison != 3)
            return "age " + num(a.age) + " -> " + num(b.age);
        if (prison != 0 && d >= 0) return "prison without a fine";
        if (!(d == 0 || within(d, 2000, 49999) || within(-d, 100, 4999)))
            return "a month end's money changed by " + num(d);
        if (b.risk != a.risk) return "the month end moved the risk level";
    } else if (from == ScreenId::Parliament) {
        if (b.month != a.month) return "the parliament moved the month";
        const float years = b.age - a.age;
        // One year is the price of a failed attempt, along with exactly 100 in money and all
        // morale. Otherwise the age stands still and the money is unchanged or grows by 100 to
        // 1999.
        if (years == 1) {
            if (d != -100 || b.morale != 0) return "a failed attempt's cost";
        } else if (years != 0) {
            return "the parliament moved the age by " + num(years);
        } else if (!(d == 0 || within(d, 100, 1999))) {
            return "a parliament reward of " + num(d);
        }
        if (b.risk != a.risk) return "the parliament moved the risk level";
    } else {
        if (b.age != a.age || b.month != a.month) return "the calendar moved";
        switch (from) {
            case ScreenId::WeaponShop:
                if (b.cars != a.cars) return "a car from the weapon shop";
                if (auto f = checkPurchase(a.weapons, b.weapons, kWeapons, a, b); !f.empty())
                    return f;
                break;
            case ScreenId::CarShop:
                if (b.weapons != a.weapons) return "a weapon from the car shop";
                if (auto f = checkPurchase(a.cars, b.cars, kCars, a, b); !f.empty()) return f;
                break;
            case ScreenId::Bar:
            case ScreenId::DrugDen: {
                const float unit = from == ScreenId::Bar ? 20 : 200;
                // The loss must be nought to nine whole units: 60 spent at the bar is 3, while 50
                // gives 2.5 and fails. A gain turns negative and fails too.
                if (!within(-d / unit, 0, 9)) return "a pastime cost " + num(-d);
                if (b.risk != a.risk) return "a pastime moved the risk level";
                break;
            }
            case ScreenId::Hub:
                if (d != 0) return "the hub changed the money";
                // Passing the hub lifts a risk level of 0 or less to 25, which is why the shops
                // may take it below zero.
                if (b.risk != (a.risk <= 0 ? 25 : a.risk)) return "the hub's risk level floor";
                if (b.morale < 0 || b.morale > 10) return "morale " + num(b.morale) + " at the hub";
                // Checked both ways: at 100 the hub must lead to retirement, and below 100 it must
                // not.
                if ((b.age >= 100) != (to == ScreenId::Retirement))
                    return "retirement at age " + num(b.age);
                break;
            default:
                if (d != 0) return "money changed by " + num(d);
                if (b.risk != a.risk) return "the risk level moved";
                break;
        }
    }
    if (b.month < 1 || b.month > 11) return "month " + num(b.month);
    if (to == ScreenId::Retirement && b.age < 100) return "retirement at age " + num(b.age);
    return "";
}

// Runs screens from the title until one leads to End or a check fails. FrameCheck is declared
// before the console that refers to it, so it is destroyed after it.
CareerResult runChecked(Platform& inner, GameState& state, const Options& options) {
    CareerResult r;
    FrameCheck platform(inner);
    auto con = std::make_unique<Console>(platform);
    ScreenId id = ScreenId::Title;
    bool started = false, retired = false;
    auto fail = [&](ScreenId from, ScreenId to, const std::string& what) {
        r.ok = false;
        r.failure = "screen " + std::to_string(r.screens) + " (" + nameOf(from) + " -> " +
                    nameOf(to) + "): " + what;
    };
    for (;;) {
        const Numbers a = numbersOf(state);
        ScreenId next;
        try {
            next = screenFunction(id)(state, *con);
        } catch (const InputClosed& closed) {
            r.ok = false;
            r.failure = "screen " + std::to_string(r.screens) + " (" + nameOf(id) + "): " +
                        (closed.exitStatus == kOutOfKeys
                             ? "no ending within the key budget"
                             : "input closed with status " + std::to_string(closed.exitStatus));
            return r;
        } catch (const std::exception& e) {
            fail(id, id, std::string("threw ") + e.what());
            return r;
        }
        ++r.screens;
        const Numbers b = numbersOf(state);
        // Later checks run only while f is empty, so a broken rule is reported ahead of a console
        // fault, and that ahead of a bad frame.
        std::string f = checkScreen(id, next, a, b, started);
        if (f.empty()) f = checkConsole(*con);
        if (f.empty()) f = platform.problem;
        if (f.empty() && options.injectFailureAboveMoney > 0 &&
            b.money > options.injectFailureAboveMoney)
            f = "injected: money " + num(b.money) + " above " +
                num(options.injectFailureAboveMoney);
        if (!f.empty()) {
            fail(id, next, f);
            return r;
        }
        // Set after the check, so the screens before a new game are held to changing nothing.
        if (id == ScreenId::NewGame) started = true;
        if (next == ScreenId::Retirement) retired = true;
        if (next == ScreenId::End) {
            // End is accepted from the month end and the exit screen alone. An exit counts as
            // retirement if the retirement screen was reached earlier.
            if (id == ScreenId::MonthEnd)
                r.ending = "bankruptcy";
            else if (id == ScreenId::ExitScreen)
                r.ending = retired ? "retirement" : "quit";
            else
                fail(id, next, "the program ended from here");
            platform.finish(currentFrame(*con));
            return r;
        }
        id = next;
    }
}

std::vector<std::string> headerFor(std::uint64_t seed, const GameState& lists) {
    std::vector<std::string> h = recordingHeader(lists);
    h.push_back("s " + std::to_string(seed));
    return h;
}

}  // namespace

// Seeds 3, 11, 19 and so on get random lists, the others a plain copy. Both playing and replaying
// call this, so it must depend on nothing but its arguments.
void careerLists(std::uint64_t seed, const GameState& shipped, GameState& out) {
    out = shipped;
    if (seed % 8 != 3) return;
    // The player's generator starts from the seed itself; the XOR gives the lists a different
    // stream.
    Rng rng{seed ^ 0x5eedu};
    for (const WordListSlot& slot : kWordListSlots) {
        std::string bytes;
        // Up to four lines of up to five bytes each. The bytes can be any value, line breaks
        // included, so the parser may see more lines than were drawn.
        for (int n = rng.below(5); n > 0; --n) {
            const int len = rng.below(6);
            for (int i = 0; i < len; ++i) bytes.push_back(static_cast<char>(rng.below(256)));
            bytes += rng.below(2) ? "\r\n" : "\n";
        }
        parseWordList(bytes, out.*slot.list);
    }
}

CareerResult playCareer(std::uint64_t seed, const GameState& shipped, const Options& options) {
    auto state = std::make_unique<GameState>();
    careerLists(seed, shipped, *state);
    RandomPlayer player(seed, options.keyBudget);
    std::ostringstream out;
    CareerResult r;
    {
        // The calls pass from the console through FrameCheck and this recorder to the player. The
        // recorder is ended and destroyed before the text is taken from out.
        RecordingPlatform recorder(player, out, headerFor(seed, *state));
        r = runChecked(recorder, *state, options);
        recorder.end();
    }
    r.keys = player.keys();
    r.recording = out.str();
    return r;
}

CareerResult replayCareer(const Recording& recording, const GameState& shipped,
                          const Options& options) {
    CareerResult r;
    const std::string seedText = recording.header1('s');
    if (seedText.empty()) {
        r.ok = false;
        r.failure = "the recording names no soak seed";
        return r;
    }
    const std::uint64_t seed = std::stoull(seedText);
    auto state = std::make_unique<GameState>();
    careerLists(seed, shipped, *state);
    // Other lists would make the game take another course under the same keys, so a mismatch is
    // refused before playing. Entry 0 of the header is the w line, and substr(2) drops its letter
    // and space.
    if (recording.header1('w') != recordingHeader(*state)[0].substr(2)) {
        r.ok = false;
        r.failure = "the recording was made with other word lists";
        return r;
    }
    ReplayPlatform replay(recording);
    r = runChecked(replay, *state, options);
    // A replay error replaces whatever runChecked reported.
    if (!replay.error().empty()) {
        r.ok = false;
        r.failure = replay.error();
    }
    // Counts the key items of the whole recording, including those after the point where the run
    // stopped.
    for (const RecordedItem& item : recording.items) r.keys += item.kind == RecordedItem::Kind::Key;
    return r;
}

std::string describeFailure(std::uint64_t seed, const CareerResult& r, const std::string& file) {
    return "career seed " + std::to_string(seed) + " failed after " + std::to_string(r.keys) +
           " keys at " + r.failure + "\n  replay: " + file;
}

}  // namespace kr::soak
