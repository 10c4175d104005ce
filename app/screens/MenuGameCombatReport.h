#pragma once

#include "foundation/Random.h"
#include "foundation/String.h"
#include "menu/HandledMenuExtension.h"

class CombatReport;
struct CombatReportEntry;
class MissionGenerator;

// Shows the report of the mission just booked, once, and advances the war to
// the next mission day when the player leaves it.
class MenuGameCombatReport : public zel::HandledMenuExtension {
public:
    // The report is the finish-mission screen's, which outlives every entry
    // of this one; none shows no mission. The generator's kept mission is
    // done with once its report is shown.
    MenuGameCombatReport(CombatReport* report, MissionGenerator* generator);
    ~MenuGameCombatReport() override;

    void onEnter() override;
    void onLeave() override;
    void onEvent(zel::Widget* widget, int kind) override;

    // Two columns of 64 rows; three rows per aircraft.
    static constexpr int rowCount = 64;

private:
    void setText(const zel::String& widgetName, const zel::String& text);

    CombatReport* report;
    MissionGenerator* generator;
    zel::Random random;
};
