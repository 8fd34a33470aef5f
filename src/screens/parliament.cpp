// The parliament: ten members to attack for a small reward, at the risk of prison. The
// draws continue the sequence; nothing here re-seeds.
#include <array>
#include <cmath>
#include <span>
#include <string_view>

#include "screens/menu.h"

namespace kr {

namespace {

struct Member {
    char key;
    std::string_view line;
    int element;       // of GameState::members
    float rewardSpan;  // the reward is 100 Mk and a whole random amount below this
};

// Screen order; the element numbers follow GameState's order.
constexpr std::array<Member, 10> kMembers = {{
    {'A', "(A) Tauno Pölhö"_cp, 1, 900},
    {'L', "(L) Kerttu Mäkkylä"_cp, 2, 900},
    {'R', "(R) Oiva Suppula"_cp, 3, 900},
    {'E', "(E) Hilma Nuppu"_cp, 9, 900},
    {'S', "(S) Ylermi Tokko"_cp, 4, 900},
    {'V', "(V) Raimo Kuhmu"_cp, 5, 900},
    {'U', "(U) Jalmari Ketola"_cp, 10, 900},
    {'H', "(H) Valto Riippa "_cp, 7, 900},
    {'I', "(I) Elvi Sorkka"_cp, 8, 900},
    {'D', "(D) Pentti Lummo"_cp, 6, 1900},
}};

char menuLetter(const Console& con, const Member& member) {
    return menuLetter(con, member.key, member.line);
}

bool done(GameState& state, const Member& member) {
    return holding(state.members, member.element) == kMemberDone;
}

constexpr std::string_view kLeave = "(P) Poistu"_cp;

// Null for P; keys of members already done are ignored like any other key.
const Member* chooseMember(GameState& state, Console& con) {
    return readChoice(
        con, std::span<const Member>(kMembers),
        [&](const Member& member) { return !done(state, member); }, menuLetter(con, 'P', kLeave));
}

}  // namespace

ScreenId parliament(GameState& state, Console& con) {
    clearScreen(con);
    setColour(con, 4);
    newLine(con);
    printLine(con, tr(con, "Tervetuloa Eduskuntatalolle!"_cp));
    for (const Member& member : kMembers)
        if (!done(state, member)) printLine(con, tr(con, member.line));
    newLine(con);
    newLine(con);
    setColour(con, 5);
    printLine(con, tr(con, kLeave));

    const Member* target = chooseMember(state, con);
    if (!target) return ScreenId::Hub;

    const float threshold = state.riskLevel - 2 * state.morale;
    const float k = std::floor(rnd(con) * 100.0f);
    newLine(con);
    if (100 - k > threshold) {
        printLine(con, tr(con, "Tehtävä onnistui!"_cp));
        state.money = state.money + (100 + std::floor(rnd(con) * target->rewardSpan));
        holding(state.members, target->element) = kMemberDone;
        waitForKey(con);  // the key stays queued for the redrawn screen
        return ScreenId::Parliament;
    }
    printLine(
        con,
        tr(con, "Tehtävä epäonnistui! Sinut pidätetään murhan yrityksestä yhdeksi vuodeksi!"_cp));
    state.morale = 0;
    state.money = state.money - 100;
    state.age = state.age + 1;
    state.year = state.year + 1;
    waitForKey(con);  // the key stays queued for the hub
    return ScreenId::Hub;
}

}  // namespace kr
