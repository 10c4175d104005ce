#include "screens/ZelApp.h"

#include <memory>

#include "application/OnlineServices.h"
#include "application/ZelLoop.h"
#include "career/Aircraft.h"
#include "career/Configuration.h"
#include "career/Database.h"
#include "career/MissionGenerator.h"
#include "foundation/Log.h"
#include "loop/State.h"
#include "menu/HandledMenu.h"
#include "online/AdHandler.h"
#include "online/HTTPRequest.h"
#include "online/SyncHandler.h"
#include "platform/Window.h"
#include "render/ImageHandler.h"
#include "screens/CareerScreens.h"
#include "screens/ProgramData.h"
#include "screens/StartupFiles.h"
#include "screens/ZelAppInfo.h"

ZelApp::~ZelApp() = default;

void ZelApp::installEngineServices()
{
    static zel::OnlineServices services;
    zel::ZelLoop::setServices(&services);
}

namespace {

// An empty or malformed setting leaves no host: that service sends nothing.
void readServer(const char* key, zel::String& host, int& port)
{
    host = zel::String("");
    port = 80;
    const zel::String value = Configuration::get(key, "");
    if (!value.isEmpty() && !zel::HTTPRequest::parseServer(value, host, port))
        zel::Log::log("ZelApp", zel::String("vornsettings.ini: ") + key + " is no host[:port]: " + value, 3);
}

} // namespace

void ZelApp::applyOnlineSettings()
{
    // The signing text is shared with the servers: it is never logged.
    zel::HTTPRequest::setSigningText(
        Configuration::get("signing.text", zel::HTTPRequest::getDefaultSigningText()));
    zel::String host("");
    int port = 80;
    readServer("sync.server", host, port);
    zel::SyncHandler::setServer(host, port);
    readServer("advertising.server", host, port);
    zel::AdHandler::setServer(host, port);
}

void ZelApp::initialize()
{
    zel::Log::setDefaultMaxLevel(7);
    // Missing settings are normal: the simulator folder is then looked up elsewhere.
    Configuration::load("vornsettings.ini");
    if (Configuration::simulatorFound())
        StartupFiles::takeMissionsFolder(MissionGenerator::missionFile(Configuration::getRofDirectory()));
    applyOnlineSettings();
    zel::Log::setTagMaxLevel("Performance", 3);
    // Lives until the process ends; it makes itself the current window.
    new zel::Window(1024, 768, 32, false);
    zel::Window* window = zel::Window::getCurrent();
    // Without a window that draws the main loop runs no frame and the program
    // ends (the window has said why): nothing more is loaded.
    if (window == nullptr || window->getCanvas() == nullptr)
        return;
    window->setSimulatedResolution(true, 1024, 768, true);
    window->setCaption(ZelAppInfo::getAppName());
    zel::ImageHandler::setDefaultImageFlags(175);
    zel::State::setFadeSpeed(3.0f);
    zel::State::setScrollSpeed(5.0f);
    Aircraft::initNameTable();
    // Registers itself in Database::instance, which owns it from here on.
    new Database();
}

void ZelApp::onLanguageLoaded()
{
}

void ZelApp::startupHook(int number)
{
    switch (number) {
    case 1:
        startupHook1();
        break;
    case 2:
        startupHook2();
        break;
    case 3:
        startupHook3();
        break;
    case 4:
        startupHook4();
        break;
    default:
        break;
    }
}

void ZelApp::startupHook1()
{
}

void ZelApp::startupHook2()
{
}

void ZelApp::startupHook3()
{
}

void ZelApp::startupHook4()
{
}

void ZelApp::loadMenus()
{
    // Without a list the screens are still made; each then logs its failed lookup.
    zel::HandledMenu::loadMenuList(ProgramData::menuList);
    // Registered in the order made (CareerScreens).
    CareerScreens screens;
    for (std::unique_ptr<zel::HandledMenuExtension>& screen : screens.all)
        zel::ZelLoop::registerMenuHandler(screen.release());
}

void ZelApp::onActivate()
{
}

void ZelApp::onPause()
{
}

void ZelApp::onContinue()
{
}

void ZelApp::onQuit()
{
}

void ZelApp::shutdownHook()
{
}

void ZelApp::deinitialize()
{
    delete Database::instance;
}

void ZelApp::unloadMenus()
{
    zel::HandledMenu::deleteAll();
    zel::ZelLoop::releaseObjects();
}

zel::String ZelApp::getFirstState() const
{
    return ZelAppInfo::getFirstState();
}
