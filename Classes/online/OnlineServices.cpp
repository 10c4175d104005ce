/*
 * Answers continueSync by recording the app start first and then starting a sync.
 */
#include "online/OnlineServices.h"

#include "online/SyncHandler.h"

namespace zel {

OnlineServices::~OnlineServices() = default;

void OnlineServices::continueSync()
{
    SyncHandler::recordAppStart();
    SyncHandler::syncNow(-1);
}

} // namespace zel
