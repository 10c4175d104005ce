/*
 * Writes the letter inviting the player to another squadron and carries out the answer. Entering
 * settles which squadron invites and keeps its index and sorted roster; accepting later swaps the
 * player with a pilot of that kept roster, so the page must have been entered first. Declining, or
 * accepting with a pilot to swap, moves the invitation date by a random number of months and names
 * the career's main menu as the next one.
 */
#include "screens/MenuGameInvite.h"

#include <cstddef>

#include "career/Database.h"
#include "career/RecordText.h"
#include "career/SquadronSimulator.h"
#include "menu/HandledMenu.h"
#include "screens/PlayerCareer.h"
#include "widgets/Widget.h"

namespace {

// The index is not checked here: callers pass only indices taken from a squadron's roster.
zel::String pilotName(const Database& db, int pilot)
{
    return RecordText::drawn(db.pilots[static_cast<std::size_t>(pilot)].name);
}

} // namespace

MenuGameInvite::MenuGameInvite()
    : zel::HandledMenuExtension("MenuGameInvite")
{
}

MenuGameInvite::~MenuGameInvite() = default;

void MenuGameInvite::onEnter()
{
    if (!PlayerCareer::require(*this)) {
        // These members outlast a visit, so pilot indices from an earlier career would otherwise
        // linger.
        invitingRoster.clear();
        invitingSquadron = -2;
        return;
    }
    Database* db = Database::instance;

    // Keeps the squadron the career hub saw, or chooses one when none is set.
    SquadronSimulator::checkInvitation();
    invitingSquadron = db->invitingSquadron;
    invitingRoster = db->getSortedRoster(invitingSquadron);
    // With no valid squadron the letter is not written, and the line keeps the text it had.
    if (invitingSquadron < 0 || static_cast<std::size_t>(invitingSquadron) >= db->squadrons.size())
        return;

    // The record's own historical index: a squadron made up for the career
    // has none, so it gets no proper name.
    const int historical = db->squadrons[static_cast<std::size_t>(invitingSquadron)].historicalSquadron;
    const int squadronId = SquadronSimulator::getSquadronId(historical);
    const bool properName = SquadronSimulator::hasProperName(squadronId);
    const zel::String squadronName = SquadronSimulator::makeSquadronName(squadronId);

    zel::String letter;
    // The front of the sorted roster signs as the inviter; an empty roster gets wording that names
    // nobody.
    if (!invitingRoster.empty())
        letter += pilotName(*db, invitingRoster.front()) + " has invited you to join " +
                  (properName ? squadronName + ". " : zel::String("his squadron. "));
    else
        letter += properName ? zel::String("You have been invited to join ") + squadronName + ". "
                             : zel::String("You have been invited to join a new squadron. ");

    std::vector<int> aces;
    // Starts at 1 because the inviter is already named. Five kills make an ace, four do not.
    for (std::size_t i = 1; i < invitingRoster.size(); ++i) {
        if (db->pilots[static_cast<std::size_t>(invitingRoster[i])].kills > 4)
            aces.push_back(invitingRoster[i]);
    }
    if (aces.size() == 1) {
        letter += zel::String("The squadron also includes the ace ") + pilotName(*db, aces.front()) + ". ";
    } else if (aces.size() > 1) {
        letter += "The squadron also includes the following aces: ";
        for (std::size_t i = 0; i < aces.size(); ++i) {
            // Three aces read as "A, B and C": only the last is joined by "and".
            if (i > 0)
                letter += i + 1 == aces.size() ? " and " : ", ";
            letter += pilotName(*db, aces[i]);
        }
        letter += ". ";
    }

    // The sum covers the whole roster, the inviter included.
    long long kills = 0;
    for (int pilot : invitingRoster)
        kills += db->pilots[static_cast<std::size_t>(pilot)].kills;
    letter += zel::String("The pilots of the new squadron have a total number of ") + kills + " shotdowns. ";
    letter += "Will you accept the invitation?";

    if (zel::Widget* line = getWidget("line2"))
        line->setText(letter);
}

void MenuGameInvite::onEntered() {}

void MenuGameInvite::onEvent(zel::Widget* widget, int)
{
    if (widget == nullptr)
        return;
    const zel::String name = widget->getName();
    const bool declined = name == "menuButton4";
    if (!declined && name != "menuButton3")
        return;
    // Neither answer may swap or date anything without a career.
    if (!PlayerCareer::require(*this))
        return;
    if (declined)
        decline();
    else
        accept(widget);
}

void MenuGameInvite::accept(zel::Widget* widget)
{
    // With nobody to swap with, accepting only resets the button: the page, the records and the
    // invitation date stay as they are.
    if (invitingRoster.empty()) {
        widget->reset();
        return;
    }
    Database* db = Database::instance;
    // The last of the sorted roster: a dead pilot when there is one, else the
    // weakest.
    db->swapPilots(db->playerPilot, invitingRoster.back());
    // The first draw is the floor of the second: a floor of 2 leaves 2 to 6 months.
    const int soonest = random.getInt(1, 3);
    const int months = random.getInt(soonest, 6);
    SquadronSimulator::progressInvitationDate(months);
    returnTo("MenuGameMain");
}

void MenuGameInvite::decline()
{
    Database* db = Database::instance;
    // Not offered again at the next invitation.
    db->lastInvitingSquadron = db->invitingSquadron;
    // Both bounds are drawn. The floor goes no higher than 3 and the ceiling no lower than 3, so
    // the range cannot turn round; 3 and 3 give exactly 3 months.
    const int latest = random.getInt(3, 6);
    const int soonest = random.getInt(1, 3);
    const int months = random.getInt(soonest, latest);
    SquadronSimulator::progressInvitationDate(months);
    returnTo("MenuGameMain");
}

void MenuGameInvite::returnTo(const char* menu)
{
    // Without a handled menu the answer still counts, but no next menu is named.
    if (zel::HandledMenu* handled = getHandledMenu())
        handled->setNextState(menu);
}
