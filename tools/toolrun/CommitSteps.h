#pragma once

// Each moment at which writing a set of output files, mending what a killed
// run left, or removing a scratch folder changes the disk: told to a hook
// when one is set, for tests that stop a run at each. TOOLRUN_STOP_AT_STEP=<n>
// in the environment stops the process (SIGSTOP) at its n-th step, so that a
// test can kill a real tool there and see what its next run does.
class CommitSteps {
public:
    using Hook = void (*)(const char* step);
    static void setHook(Hook hook);
    // Called before the change it names.
    static void reached(const char* step);
};
