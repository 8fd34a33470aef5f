// The terminal's signal plumbing: what the handlers record, the wake-up pipe that tells a
// sleeping wait about them, and the emergency restore that gives the terminal back from a
// handler or at exit. Process-wide, as signals are: one terminal platform at a time.
#pragma once

#include <termios.h>

#include <string_view>

namespace kr::term {

// Installs the handlers and the wake-up pipe; false with errno set.
bool installSignals();
void uninstallSignals();
// True when Ctrl-Z may stop the program (SIGTSTP was not ignored when the game started).
bool stopAllowed();

// While the program is stopped (Ctrl-Z) the terminal is the shell's, so an end request takes
// the default action: nothing is left to restore.
void endSignalsDefault(bool on);
// A stopped process cannot see a signal until it is continued, so `kill %1` would wait for
// `fg`. A small watcher process in the same job stays awake meanwhile: when the job is asked
// to end it passes the request on and continues the program, which then ends at once.
// Returns its id, or -1 when it could not be started: an end request then waits for `fg`,
// and nothing else is lost.
int startStopWatcher();
void endStopWatcher(int pid);

// What arrived since the last look; each call clears what it reports.
// SIGINT, SIGTERM, SIGHUP or another signal that ends the program by default (but for the
// faults), or 0; stays set once received.
int takeEndSignal();
bool takeResized();
bool takeContinued();
bool takeStopRequest();

// The read end of the wake-up pipe, readable after any of the signals above.
int wakeFd();
void drainWake();

// Prepares the emergency restore: the modes and the bytes that give the terminal back.
void prepareRestore(int inFd, int outFd, const termios& saved, std::string_view bytes);
// Whether the terminal is taken now, so that the restore has something to do.
void setTaken(bool taken);
// Gives the terminal back with async-signal-safe calls only.
void emergencyRestore();

}  // namespace kr::term
