// Speech on top of any front end: what is said of each settled screen, in which order, and
// that a key stops it.
#include "platform/reading/speech.h"

#include <string>
#include <vector>

#include "support.h"

namespace kr::test {
namespace {

struct RecordingSink : SpeechSink {
    std::vector<std::string> said;  // each utterance, and "<stop>" where speech was cut
    void say(const std::string& utf8) override { said.push_back(utf8); }
    void stop() override {
        if (said.empty() || said.back() != "<stop>") said.push_back("<stop>");
    }
};

struct SpeakingRig {
    HeadlessPlatform platform;
    RecordingSink sink;
    SpeakingPlatform speaking{platform, sink};
    std::unique_ptr<Console> con = std::make_unique<Console>(speaking);
    std::unique_ptr<GameState> state = std::make_unique<GameState>();
    SpeakingRig() { platform.setClock(12 * 3600 + 34 * 60 + 56.78); }
};

TEST(Speech, EachScreenIsSaidOnceEssentialsFirstAndAKeyCutsIt) {
    SpeakingRig rig;
    rig.platform.idle();  // the title's second before its menu
    rig.platform.press("u");
    rig.platform.type("Testi");
    rig.platform.press(
        extendedKey(scan::kF1));  // at the hub: all of it again, not a key to the game
    rig.platform.press("d");
    rig.platform.press("p");  // back at the hub, a screen of its own again
    runGame(*rig.state, *rig.con, ScreenId::Title);

    const std::string hubOptions =
        "D Diilerit, A Asekauppa, E Eduskunta, U Autokauppa, B Baari, H Huumeet, P Poistu, S "
        "Seuraava Kuukausi";
    const std::vector<std::string> hubWhole = {
        "|Moraali:  0", "|Ikä: 15",      "|Vuosi: 2000",          "|Kuukausi: 1",   "|raha: 10000",
        "(D) Diilerit", "(A) Asekauppa", "(E) Eduskunta",         "(U) Autokauppa", "(B) Baari",
        "(H) Huumeet",  "(P) Poistu",    "(S) Seuraava Kuukausi", hubOptions};
    std::vector<std::string> want = {
        "KalmaRitari", "KalmaRitari-projektin tuotantoa", "(U) Uusi peli", "(I) Info",
        "(P) Poistu",  "U Uusi peli, I Info, P Poistu",   "<stop>",        "Anna nimi:",
        "? "};
    // Each typed key is said back as the line grows, and cuts what was being said.
    for (const std::string typed : {"T", "Te", "Tes", "Test", "Testi"})
        want.insert(want.end(), {"<stop>", "? " + typed + " "});
    want.push_back("<stop>");
    want.insert(want.end(), hubWhole.begin(), hubWhole.end());
    want.push_back("<stop>");  // F1
    want.insert(want.end(), hubWhole.begin(), hubWhole.end());
    want.push_back("<stop>");  // D
    want.insert(
        want.end(),
        {"(H) Helppojen keikkojen diilerit.", "(K) Keskitason keikkojen diilerit.",
         "(V) Vaikeitten keikkojen diilerit.", "(E) Ei keikkoja tässä kuussa.", "(P) Poistu",
         "H Helppojen keikkojen diilerit., K Keskitason keikkojen diilerit., V "
         "Vaikeitten keikkojen diilerit., E Ei keikkoja tässä kuussa., P Poistu",
         "<stop>"});
    want.insert(want.end(), hubWhole.begin(), hubWhole.end());
    EXPECT_EQ(rig.sink.said, want);
}

// The first line and those with figures go first; of a screen that grows, only what it adds,
// and of a screen cleared and drawn anew, all of it.
TEST(Speech, FiguresComeFirstAndOnlyWhatIsNewIsSaid) {
    Rig rig;
    Console& con = rig.con;
    const auto print = [&] {
        printLine(con, "Keikan kohde: Matti."_cp);
        printLine(con, "Keikka onnistui!"_cp);
        printLine(con, "Sait  7117 Mk"_cp);
        printLine(con, "Diileri kiittää sinua!"_cp);
    };
    const std::vector<std::string> all = {"Keikan kohde: Matti.", "Sait  7117 Mk",
                                          "Keikka onnistui!", "Diileri kiittää sinua!"};
    print();
    ScreenReading reading;
    EXPECT_EQ(utterances(reading, currentFrame(con), false), all);
    printLine(con, "Sinut pidätetään!"_cp);
    EXPECT_EQ(utterances(reading, currentFrame(con), false),
              (std::vector<std::string>{"Sinut pidätetään!"}));
    clearScreen(con);
    print();
    EXPECT_EQ(utterances(reading, currentFrame(con), false), all);
}

}  // namespace
}  // namespace kr::test
