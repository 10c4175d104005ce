#pragma once

namespace zel {

// The signals that ask a desktop program to end: SIGTERM (the session ends),
// SIGINT (Ctrl+C in its terminal) and SIGHUP (the terminal closes). Caught,
// they only leave their number here, so the main loop ends the way it does
// when the window closes: on the main thread, in order, with status 0. A
// program still running 10 seconds after the first of them whose main thread
// did next to no work in those seconds (waiting where no frame comes to read
// it) ends by that signal as if it had not been caught; one still at work gets
// another 10 seconds, up to 3 minutes in all.
// SIGPIPE is ignored: a log reader or peer that went away makes a write fail,
// which the writer handles, instead of ending the program.
class EndSignals {
public:
    // Before SDL starts: SDL leaves a signal alone when it already has a
    // handler, so its own (which would be taken away again by SDL_Quit,
    // leaving the rest of the shutdown to the default action) is never set.
    static void catchAll();
    // The last signal caught, 0 for none.
    static int received();
    // "SIGTERM", "SIGINT" or "SIGHUP"; "another signal" for any other number.
    static const char* name(int number);
    // The length of a round and the number of rounds, 10 and 18 unless set;
    // for tests.
    static void setRounds(unsigned seconds, unsigned rounds);
    // What a round reads as the main thread's processor time, in nanoseconds,
    // instead of its clock; nullptr puts the clock back. For tests, which tell
    // the rule round by round whatever share of the processor they get. The
    // function runs in a signal handler: it may only read a lock-free atomic.
    static void setWorkClock(long long (*nanoseconds)());
    // Forgets a caught signal and its deadline; for tests, which raise one in
    // their own process.
    static void clear();
};

} // namespace zel
