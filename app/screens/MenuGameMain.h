#pragma once

#include "foundation/String.h"
#include "menu/HandledMenuExtension.h"

// The career hub: date, next-mission button, base and squadron; the way to the
// next mission or invitation, and the save.
class MenuGameMain : public zel::HandledMenuExtension {
public:
    MenuGameMain();
    ~MenuGameMain() override;

    void onEnter() override;
    void onEntered() override;
    void onEvent(zel::Widget* widget, int kind) override;

private:
    // Why the last save failed and its file, or nothing.
    void showSaveProblem(const zel::String& problem, const zel::String& file);

    // The layout's way back to the title, taken away while the career is not saved.
    zel::String backTransition;
};
