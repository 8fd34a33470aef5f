// A stand-in for libspeechd.so.2, found through LD_LIBRARY_PATH: it writes down each call in
// $KR_SPEECHD_LOG, and with KR_SPEECHD_STANDIN=hang-open or hang-say never answers that call,
// as a speech server that cannot reach a sound device does not; slow-say takes a while over
// each message, as one that says it before it answers.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Connection {
    int unused;
};
Connection gConnection;

void note(const std::string& line) {
    const char* path = std::getenv("KR_SPEECHD_LOG");
    if (!path) return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

void hangIf(const char* call) {
    const char* how = std::getenv("KR_SPEECHD_STANDIN");
    if (how && std::strcmp(how, call) == 0)
        for (;;) ::pause();
}

}  // namespace

extern "C" {

Connection* spd_open(const char* client, const char*, const char*, int mode) {
    note(std::string("open ") + client + " " + std::to_string(mode));
    hangIf("hang-open");
    return &gConnection;
}

int spd_set_language(Connection*, const char* language) {
    note(std::string("language ") + language);
    return 0;
}

int spd_say(Connection*, int priority, const char* text) {
    note("say " + std::to_string(priority) + " " + text);
    hangIf("hang-say");
    if (const char* how = std::getenv("KR_SPEECHD_STANDIN");
        how && std::strcmp(how, "slow-say") == 0)
        ::usleep(500 * 1000);
    return 0;
}

int spd_cancel(Connection*) {
    note("cancel");
    return 0;
}

void spd_close(Connection*) {
    note("close");
}
}
