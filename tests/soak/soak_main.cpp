// scripts/soak: as many careers as asked, from a seed; or one recording replayed.
//   kr_soak [--careers N] [--seed S] [--out DIR]    failures' recordings go to DIR
//   kr_soak --replay FILE
//   kr_soak --seed S --write FILE                   career S's recording to FILE (benchmarks)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include "core/word_lists.h"
#include "soak.h"

namespace {

// Status 2 keeps a wrong command line apart from 1, which stands for a failed career or a file
// problem.
int usage() {
    std::fprintf(stderr,
                 "usage: kr_soak [--careers N] [--seed S] [--out DIR] | --replay FILE | "
                 "--seed S --write FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long careers = 1000;
    std::uint64_t seed = 1;
    std::string out = ".", replay, write;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Every option takes a value, so an argument with nothing after it is refused before its
        // name is looked at. The ++i below then steps over the value.
        if (i + 1 >= argc) return usage();
        if (a == "--careers")
            careers = std::atol(argv[++i]);
        else if (a == "--seed")
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--out")
            out = argv[++i];
        else if (a == "--replay")
            replay = argv[++i];
        else if (a == "--write")
            write = argv[++i];
        else
            return usage();
    }
    auto shipped = std::make_unique<kr::GameState>();
    // loadWordLists reports success with an empty string. The lists are read from the source tree
    // named at build time, so the program does not depend on the working directory.
    const std::string failure =
        kr::loadWordLists(*shipped, {{std::filesystem::path(KR_SOURCE_DIR) / "data"}});
    if (!failure.empty()) {
        std::fprintf(stderr, "kr_soak: %s\n", failure.c_str());
        return 1;
    }
    // The defaults: 100000 keys for a career and no injected failure.
    const kr::soak::Options options;

    // Handled first, so --replay wins when --write is given as well.
    if (!replay.empty()) {
        std::ifstream in(replay, std::ios::binary);
        kr::Recording recording;
        std::string error;
        if (!in || !kr::parseRecording(in, recording, error)) {
            std::fprintf(stderr, "kr_soak: %s: %s\n", replay.c_str(),
                         in ? error.c_str() : "cannot be opened");
            return 1;
        }
        const kr::soak::CareerResult r = kr::soak::replayCareer(recording, *shipped, options);
        std::printf("%s after %ld keys, %ld screens: %s\n", r.ok ? "passed" : "FAILED", r.keys,
                    r.screens, r.ok ? r.ending.c_str() : r.failure.c_str());
        return r.ok ? 0 : 1;
    }

    // Plays the single career and writes its recording even if it failed.
    if (!write.empty()) {
        const kr::soak::CareerResult r = kr::soak::playCareer(seed, *shipped, options);
        std::ofstream file(write, std::ios::binary);
        file << r.recording;
        std::printf("career %llu: %ld keys, %s\n", static_cast<unsigned long long>(seed), r.keys,
                    r.ok ? r.ending.c_str() : r.failure.c_str());
        // Success needs both: the file written out to the end and a career that passed.
        return file.flush() && r.ok ? 0 : 1;
    }

    const auto start = std::chrono::steady_clock::now();
    long keys = 0, screens = 0, failed = 0;
    std::map<std::string, long> endings;
    for (long i = 0; i < careers; ++i) {
        // Careers use consecutive seeds: 3 careers from seed 5 play 5, 6 and 7, so a failing one
        // can be repeated alone by its number.
        const std::uint64_t s = seed + static_cast<std::uint64_t>(i);
        const kr::soak::CareerResult r = kr::soak::playCareer(s, *shipped, options);
        // Failed careers count towards the totals too; only endings is limited to those that
        // passed.
        keys += r.keys;
        screens += r.screens;
        if (r.ok) {
            ++endings[r.ending];
            continue;
        }
        ++failed;
        const std::filesystem::path file =
            std::filesystem::path(out) / ("soak-" + std::to_string(s) + ".rec");
        // The temporary stream closes at the end of this statement, so the recording is on disk
        // before the message names it.
        std::ofstream(file, std::ios::binary) << r.recording;
        std::printf("%s\n", kr::soak::describeFailure(s, r, file.string()).c_str());
    }
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld careers from seed %llu: %ld keys, %ld screens, %.1f s;", careers,
                static_cast<unsigned long long>(seed), keys, screens, secs);
    // The map keeps its keys sorted, so endings print in alphabetical order, and one that never
    // occurred is left out.
    for (const auto& [ending, n] : endings) std::printf(" %s %ld,", ending.c_str(), n);
    std::printf(" %ld failed\n", failed);
    // One failed career is enough for a non-zero status, which lets a calling script stop on it.
    return failed ? 1 : 0;
}
