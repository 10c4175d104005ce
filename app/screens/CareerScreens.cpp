/*
 * Builds the menu extensions of the career program and hands them the objects they share. The
 * start-mission screen is made first because its generator goes to five of the later screens, and
 * the finish-mission screen precedes the combat report screen, which takes the address of its
 * report. The vector owns each screen, and growing it moves only the owning pointers, so the raw
 * pointers and addresses handed out stay good as long as the screens live.
 */
#include "screens/CareerScreens.h"

#include "career/MissionGenerator.h"
#include "screens/MenuConfigurationMaps.h"
#include "screens/MenuConfigurationPlanes1.h"
#include "screens/MenuConfigurationPlanes2.h"
#include "screens/MenuGameCombatReport.h"
#include "screens/MenuGameFinishMission.h"
#include "screens/MenuGameInvite.h"
#include "screens/MenuGameMain.h"
#include "screens/MenuGameStartMission.h"
#include "screens/MenuGameTopAces.h"
#include "screens/MenuGameViewSquadron.h"
#include "screens/MenuMain.h"
#include "screens/MenuNewCareer.h"
#include "screens/NoticePage.h"
#include "screens/StartupFiles.h"

CareerScreens::CareerScreens()
{
    auto* startMission = new MenuGameStartMission();
    all.emplace_back(startMission);
    MissionGenerator* generator = &startMission->getGenerator();
    finishMission = new MenuGameFinishMission(generator);
    all.emplace_back(finishMission);
    all.emplace_back(new MenuMain(generator));
    all.emplace_back(new MenuGameMain(generator));
    all.emplace_back(new MenuGameViewSquadron());
    all.emplace_back(new MenuGameTopAces());
    all.emplace_back(new MenuGameCombatReport(&finishMission->getReport(), generator));
    all.emplace_back(new MenuConfigurationMaps());
    all.emplace_back(new MenuConfigurationPlanes1());
    all.emplace_back(new MenuConfigurationPlanes2());
    all.emplace_back(new MenuNewCareer(generator));
    all.emplace_back(new MenuGameInvite());
    // One class serves all eight notice menus, told apart by nothing but the name given here.
    for (const char* page : {"BlackScreen", "MenuNotificationMissionTextLog", "MenuNotificationStartupConfig",
                             StartupFiles::runningPage, StartupFiles::sharedPage, StartupFiles::heldPage,
                             StartupFiles::heldByEitherPage, StartupFiles::keptPage})
        all.emplace_back(new NoticePage(page));
}
