/*
 * Turns the indices stored in the database into pointers, checking each against its table first.
 * squadron() builds on pilot() and require() on squadron(), so one test covers a missing database,
 * a bad pilot index and a bad squadron index.
 */
#include "screens/PlayerCareer.h"

#include <cstddef>

#include "career/Database.h"
#include "foundation/Log.h"
#include "menu/HandledMenu.h"
#include "menu/HandledMenuExtension.h"

PilotRecord* PlayerCareer::pilot()
{
    Database* db = Database::instance;
    if (db == nullptr || db->playerPilot < 0 || static_cast<std::size_t>(db->playerPilot) >= db->pilots.size())
        return nullptr;
    return &db->pilots[static_cast<std::size_t>(db->playerPilot)];
}

SquadronRecord* PlayerCareer::squadron()
{
    const PilotRecord* player = pilot();
    if (player == nullptr)
        return nullptr;
    Database* db = Database::instance;
    if (player->squadron < 0 || static_cast<std::size_t>(player->squadron) >= db->squadrons.size())
        return nullptr;
    return &db->squadrons[static_cast<std::size_t>(player->squadron)];
}

bool PlayerCareer::require(zel::HandledMenuExtension& screen)
{
    if (squadron() != nullptr)
        return true;
    zel::Log::log(screen.getMenuName(), "No career in memory: back to the title menu", 2);
    // On false the caller must still return by itself: a screen without a menu gets no next state.
    if (zel::HandledMenu* menu = screen.getHandledMenu())
        menu->setNextState(zel::String("MenuMain"));
    return false;
}
