/*
 * Ranks the career's pilots each time the page is entered and writes the leaders to the page's
 * line widgets. The ranking is kept as indices into the database's pilot list, and the second half
 * of the entry code reads names and kills back through them. Nothing is sorted or changed in the
 * database, and widget events are ignored.
 */
#include "screens/MenuGameTopAces.h"

#include <algorithm>
#include <cstddef>

#include "career/Database.h"
#include "career/RecordText.h"
#include "menu/HandledMenu.h"
#include "screens/PilotLine.h"
#include "screens/PlayerCareer.h"
#include "widgets/Widget.h"

MenuGameTopAces::MenuGameTopAces()
    : zel::HandledMenuExtension("MenuGameTopAces")
{
}

MenuGameTopAces::~MenuGameTopAces() = default;

void MenuGameTopAces::onEnter()
{
    // Emptied before the career check, so an entry without a career leaves no old indices behind.
    topAces.clear();
    if (!PlayerCareer::require(*this))
        return;
    const Database* db = Database::instance;

    const int pilotCount = static_cast<int>(db->pilots.size());
    for (int pass = 0; pass < lineCount; ++pass) {
        int best = -1;
        for (int i = 0; i < pilotCount; ++i) {
            if (std::find(topAces.begin(), topAces.end(), i) != topAces.end())
                continue;
            const PilotRecord& pilot = db->pilots[static_cast<std::size_t>(i)];
            // More kills win, then more missions; a full tie keeps the lower index. With 7 kills
            // each, 25 missions displace 20, but a later pilot with 25 does not.
            if (best >= 0) {
                const PilotRecord& leader = db->pilots[static_cast<std::size_t>(best)];
                if (pilot.kills < leader.kills || (pilot.kills == leader.kills && pilot.missions <= leader.missions))
                    continue;
            }
            best = i;
        }
        // With fewer pilots than lines, the later passes find nobody and add nothing.
        if (best >= 0)
            topAces.push_back(best);
    }

    for (int n = 1; n <= lineCount; ++n) {
        zel::HandledMenu* menu = getHandledMenu();
        zel::Widget* line = menu != nullptr ? menu->getWidget(zel::String("pilot") + n) : nullptr;
        if (line == nullptr)
            continue;
        // Lines past the last pilot are emptied too, so no earlier career's
        // aces stay on screen.
        if (static_cast<std::size_t>(n) > topAces.size()) {
            line->setText("");
            continue;
        }
        const int index = topAces[static_cast<std::size_t>(n - 1)];
        const PilotRecord& pilot = db->pilots[static_cast<std::size_t>(index)];
        if (pilot.kills > 4) {
            const bool player = index == db->playerPilot;
            // Dead pilots keep their rank: the choice above ignores alive, which only affects how
            // the line is made.
            line->setText(PilotLine::make(RecordText::of(pilot.name), player, pilot.kills, pilot.alive == 0));
        } else if (n == 1) {
            line->setText("(NO PILOTS WITH MORE THAN 5 SHOTDOWNS)");
        } else {
            line->setText("");
        }
    }
}

void MenuGameTopAces::onEvent(zel::Widget*, int) {}
