/*
 * Fills the squadron page on entry from the player's current squadron: the roster lines first,
 * then the base town and the squadron name. The order of pilots comes from the database's sorted
 * roster, and this code only maps it onto widgets. It keeps no state between entries, and widget
 * events are ignored.
 */
#include "screens/MenuGameViewSquadron.h"

#include <cstddef>
#include <vector>

#include "career/Database.h"
#include "career/RecordText.h"
#include "career/SquadronSimulator.h"
#include "screens/PilotLine.h"
#include "screens/PlayerCareer.h"
#include "widgets/Widget.h"

namespace {

const int rosterLines = 12;

} // namespace

MenuGameViewSquadron::MenuGameViewSquadron()
    : zel::HandledMenuExtension("MenuGameViewSquadron")
{
}

MenuGameViewSquadron::~MenuGameViewSquadron() = default;

void MenuGameViewSquadron::onEnter()
{
    // Must come first: the database, pilot and squadron pointers below are dereferenced without
    // checks of their own.
    if (!PlayerCareer::require(*this))
        return;
    const Database& db = *Database::instance;
    const int squadronIndex = PlayerCareer::pilot()->squadron;
    const SquadronRecord& squadron = *PlayerCareer::squadron();
    const std::vector<int> roster = db.getSortedRoster(squadronIndex);

    for (int line = 1; line <= rosterLines; ++line) {
        zel::Widget* widget = getWidget(zel::String("pilot") + line);
        if (widget == nullptr)
            continue;
        // Widgets count from 1, the roster from 0: with five pilots, pilot5 shows roster[4] and
        // pilot6 onward are blanked.
        const std::size_t position = static_cast<std::size_t>(line - 1);
        // A short roster clears the rest: no line may show a pilot of before.
        if (position >= roster.size()) {
            widget->setText(zel::String(""));
            continue;
        }
        // The roster holds indices into db.pilots, so the player is recognised by index, not by
        // name.
        const int index = roster[position];
        const PilotRecord& pilot = db.pilots[static_cast<std::size_t>(index)];
        widget->setText(
            PilotLine::make(RecordText::of(pilot.name), index == db.playerPilot, pilot.kills, false));
    }

    if (zel::Widget* airport = getWidget(zel::String("airport")))
        airport->setText(zel::String("Current base: Near ") + RecordText::drawn(squadron.baseTown));

    // A squadron without a proper name blanks the widget, so an earlier squadron's name cannot
    // linger.
    const int id = SquadronSimulator::getSquadronId(squadron.historicalSquadron);
    if (zel::Widget* name = getWidget(zel::String("squadron")))
        name->setText(SquadronSimulator::hasProperName(id) ? SquadronSimulator::makeSquadronName(id) : zel::String(""));
}

void MenuGameViewSquadron::onEvent(zel::Widget*, int) {}
