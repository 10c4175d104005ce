#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "career/CombatReport.h"
#include "career/MissionLogFiles.h"
#include "foundation/String.h"
#include "menu/HandledMenuExtension.h"
#include "platform/Directory.h"
#include "platform/Timer.h"

class MissionGenerator;

// Books the flown mission: watches the simulator's log folder while the player
// flies and, once a new log records the end of the flight, has it read and
// booked into the career and names the combat report as the next menu. The
// logs are those missing from the generator's listing taken when it wrote the
// mission, and they are mapped to its flight.
class MenuGameFinishMission : public zel::HandledMenuExtension {
public:
    // Without a generator every log is new and none maps a flight.
    explicit MenuGameFinishMission(const MissionGenerator* generator);
    ~MenuGameFinishMission() override;

    // The one report of the run, which the combat report screen shows.
    CombatReport& getReport() { return combatReport; }

    void update() override;
    void onEnter() override;
    void onEvent(zel::Widget* widget, int kind) override;

    // Whether the folder may be scanned now: the window active, with input and
    // mouse focus. Xvfb without a window manager never grants focus, so tests
    // install their own gate; nullptr restores the window's.
    using WindowGate = bool (*)();
    static void setWindowGate(WindowGate gate);

    // A scan needs strictly more than this since the end of the previous one.
    static constexpr std::uint32_t pollPeriodMilliseconds = 8000;

private:
    void showDate();
    // Why a log that was found was not booked; empty for nothing to say.
    void showProblem(const zel::String& text);
    static zel::String notOfThisMission(const zel::String& path);
    void scan();
    bool listedBefore(const zel::String& name) const;
    void loadAndBook(const zel::String& path);

    const MissionGenerator* generator;
    zel::Timer pollTimer;
    // The folder listed last, and the logs in it that the earlier listing lacks.
    zel::String listedFolder;
    zel::Directory logFolderNow;
    std::vector<zel::String> newLogFiles;
    CombatReport combatReport;
    // The player's flight that a log was booked against last: its pilots'
    // kills and missions must not be counted again from a second log.
    bool flightBooked = false;
    std::uint32_t bookedFlight = 0;
    // The logs read for the flight unbookedFlight that booked nothing, as
    // their files were when read, and what the page said of each (empty for
    // nothing).
    struct Unbooked {
        MissionLogFiles::Stamp stamp;
        zel::String said;
    };
    std::map<zel::String, Unbooked> unbookedLogs;
    std::uint32_t unbookedFlight = 0;
};
