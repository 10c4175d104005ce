/*
 * Forwards the loop's service calls to static functions of AdHandler and SyncHandler, and holds
 * the AdHandler object between createAdvertising and deleteAdvertising.
 */
#include "application/OnlineServices.h"

#include "online/AdHandler.h"
#include "online/SyncHandler.h"

namespace zel {

OnlineServices::~OnlineServices() = default;

void OnlineServices::createAdvertising()
{
    advertising = new AdHandler();
}

void OnlineServices::deleteAdvertising()
{
    delete advertising;
    // Nulled so that a later continueAdvertising skips connect and a second delete does nothing.
    advertising = nullptr;
}

bool OnlineServices::isFrameHeldBack()
{
    return AdHandler::isFrameHeldBack();
}

void OnlineServices::pauseAdvertising()
{
    AdHandler::restoreRememberedAd();
    AdHandler::onPause();
}

void OnlineServices::continueAdvertising()
{
    AdHandler::onContinue();
    AdHandler::reapplyAd();
    if (advertising)
        AdHandler::connect();
}

void OnlineServices::continueSync()
{
    SyncHandler::recordAppStart();
    SyncHandler::syncNow(-1);
}

} // namespace zel
