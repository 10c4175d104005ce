#include "screens/MenuGameMain.h"

#include <string>

#include "career/Calendar.h"
#include "career/Country.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "career/PendingMission.h"
#include "career/RecordText.h"
#include "career/SaveGame.h"
#include "career/SquadronSimulator.h"
#include "foundation/DrawnText.h"
#include "menu/HandledMenu.h"
#include "platform/Path.h"
#include "platform/Preferences.h"
#include "screens/PlayerCareer.h"
#include "widgets/Widget.h"

namespace {

// 10 November 1918: later dates are after the armistice.
const int lastDayOfWar = 19181110;

// A missing key counts as on; a text without a leading number as off.
bool mapSwitchedOn(const char* key)
{
    return zel::Preferences::get(zel::String(key), zel::String("1")).toInt() != 0;
}

bool needsNewBase(int channelMap)
{
    if (channelMap == 0)
        return !mapSwitchedOn("mapWestern") && mapSwitchedOn("mapChannel");
    if (channelMap == 1)
        return !mapSwitchedOn("mapChannel");
    return false;
}

// The notes and problems carry the system's text (paths, the system's
// words): drawn as DrawnText shows it. The other widgets show the program's
// texts and names of the career, in the code page.
void setText(zel::HandledMenuExtension& screen, const char* name, const zel::String& text)
{
    const std::string widgetName(name);
    const bool systemText = widgetName == "note" || widgetName == "problem" || widgetName == "problemFile";
    if (zel::Widget* widget = screen.getWidget(zel::String(name)))
        widget->setText(systemText ? zel::String(zel::DrawnText::ofSystemText(text.getText())) : text);
}

} // namespace

MenuGameMain::MenuGameMain(MissionGenerator* generator)
    : zel::HandledMenuExtension("MenuGameMain"), generator(generator)
{
}

MenuGameMain::~MenuGameMain() = default;

void MenuGameMain::onEnter()
{
    showSaveProblem(zel::String(""), zel::String(""));
    // What became of the mission kept from before Vorn closed, said here as
    // well as with the next mission, which takes the word.
    setText(*this, "note", generator != nullptr ? generator->notice : zel::String(""));
    if (!PlayerCareer::require(*this))
        return;
    const SquadronRecord& squadron = *PlayerCareer::squadron();
    if (needsNewBase(squadron.channelMap))
        SquadronSimulator::assignBase(PlayerCareer::pilot()->squadron, Country::isEntente(squadron.country), true);
    // The texts, the new town included, are in place while the menu fades in.
    onEntered();
}

void MenuGameMain::showSaveProblem(const zel::String& problem, const zel::String& file)
{
    setText(*this, "problem", problem);
    setText(*this, "problemFile", file);
}

void MenuGameMain::onEntered()
{
    if (!PlayerCareer::require(*this))
        return;
    const Database& db = *Database::instance;
    const Calendar date(db.year, db.month, db.day);
    setText(*this, "date",
            zel::String(date.getDay()) + "-" + Calendar::monthName(date.getMonth()) + "-" + date.getYear());

    if (zel::Widget* next = getWidget(zel::String("menuButton1"))) {
        const bool warIsOver = date.toNumber() > lastDayOfWar;
        next->setEnabled(!warIsOver);
        next->setText(zel::String(warIsOver ? "The War is over!" : "Next Mission"));
    }

    const SquadronRecord& squadron = *PlayerCareer::squadron();
    setText(*this, "airport", zel::String("Current base: Near ") + RecordText::drawn(squadron.baseTown));

    // Cleared rather than left alone: the menu must not show another squadron's name.
    const int id = SquadronSimulator::getSquadronId(squadron.historicalSquadron);
    setText(*this, "squadron",
            SquadronSimulator::hasProperName(id) ? SquadronSimulator::makeSquadronName(id) : zel::String(""));
}

void MenuGameMain::onEvent(zel::Widget* widget, int)
{
    if (widget == nullptr)
        return;
    const zel::String name = widget->getName();
    const bool save = name == "menuButton4" || name == "menuBack";
    if (name != "menuButton1" && !save)
        return;
    // Without a career a save would replace the player's saved one with nothing.
    if (!PlayerCareer::require(*this))
        return;
    if (save) {
        const zel::String saveName(SaveGame::defaultName);
        zel::String reason;
        zel::String kept("");
        const bool saved = SaveGame::store(*Database::instance, saveName, &reason, &kept);
        // Every log booked here now stands in a save: the kept mission's
        // file names them, and a mission written since, which waited for
        // this save, is kept in its place, in one write.
        if (saved) {
            Database& db = *Database::instance;
            zel::String why;
            const bool named = generator != nullptr ? generator->keepAfterSave(db, &why, &kept)
                                                    : PendingMission::markSaved(db, nullptr, &why, &kept);
            const bool waited = generator != nullptr && !generator->recordForTheSave.empty();
            if (!named && waited)
                kept = MissionGenerator::joined(
                    kept, zel::String("The mission written since could not be kept beside the save (") + why +
                              "): save again once that is put right, as until then a flight of it flown with Vorn "
                              "closed is lost.");
            else if (!named)
                kept = MissionGenerator::joined(
                    kept, zel::String("The kept mission's file could not be told which logs this save booked (") +
                              why + ").");
        }
        showSaveProblem(saved ? zel::String("") : zel::String("The career was not saved: ") + reason + ".",
                        saved ? zel::String("")
                              : zel::String("File: ") + zel::Path::toNative(SaveGame::path(saveName)));
        // Files a failed save moved before it failed are said too.
        setText(*this, "note", saved ? zel::String("The career was saved.") + (kept.isEmpty() ? "" : " ") + kept
                                     : kept);
        // The way back to the title leaves only with the career on disk:
        // closing the window there would lose it. A save that kept or backed
        // up a file stays too, so that its word is read; the next way back,
        // which finds its own save there, leaves.
        if (name == "menuBack") {
            if (!widget->getTransition().isEmpty())
                backTransition = widget->getTransition();
            widget->setTransition(saved && kept.isEmpty() ? backTransition : zel::String(""));
        }
        return;
    }
    // A mission written or kept for the player and not yet done with comes
    // first: its flight may be flown already, and a move would lose it.
    const bool awaited = generator != nullptr && generator->flightAwaited;
    const bool invited = !awaited && SquadronSimulator::checkInvitation();
    if (zel::HandledMenu* menu = getHandledMenu())
        menu->setNextState(zel::String(invited ? "MenuGameInvite" : "MenuGameStartMission"));
}
