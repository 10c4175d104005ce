#pragma once

#include "foundation/Random.h"
#include "foundation/String.h"
#include "menu/HandledMenuExtension.h"

struct CombatReportEntry;

// Shows the report of the mission just booked, once, and advances the war to
// the next mission day when the player leaves it.
class MenuGameCombatReport : public zel::HandledMenuExtension {
public:
    MenuGameCombatReport();
    ~MenuGameCombatReport() override;

    void onEnter() override;
    void onLeave() override;
    void onEvent(zel::Widget* widget, int kind) override;

    // Two columns of 64 rows; three rows per aircraft.
    static constexpr int rowCount = 64;

private:
    void setText(const zel::String& widgetName, const zel::String& text);

    zel::Random random;
};
