#pragma once

#include "foundation/String.h"
#include "menu/HandledMenuExtension.h"

class MissionGenerator;

// The career hub: date, next-mission button, base and squadron; the way to the
// next mission or invitation, and the save.
class MenuGameMain : public zel::HandledMenuExtension {
public:
    // The generator's word about the kept mission is shown here too, and a
    // mission that waited for a save is kept by it.
    explicit MenuGameMain(MissionGenerator* generator);
    ~MenuGameMain() override;

    void onEnter() override;
    void onEntered() override;
    void onEvent(zel::Widget* widget, int kind) override;

private:
    MissionGenerator* generator;
    // Why the last save failed and its file, or nothing.
    void showSaveProblem(const zel::String& problem, const zel::String& file);

    // The layout's way back to the title, taken away while the career is not saved.
    zel::String backTransition;
};
