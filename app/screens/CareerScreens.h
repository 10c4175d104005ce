#pragma once

#include <memory>
#include <vector>

#include "menu/HandledMenuExtension.h"

class MenuGameFinishMission;

// Every screen of the career program, made in the order of dispatch to a
// menu's screens and of deletion, and wired to the one mission generator (the
// briefing's) and the one combat report (the finish-mission screen's).
class CareerScreens {
public:
    CareerScreens();

    std::vector<std::unique_ptr<zel::HandledMenuExtension>> all;
    // One of all: it holds the combat report.
    MenuGameFinishMission* finishMission = nullptr;
};
