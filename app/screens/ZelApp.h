#pragma once

#include "application/LoopApplication.h"
#include "foundation/String.h"

// The career program as the main loop sees it: the start-up, the menus with
// their career screens, and the shutdown. The main loop owns the one instance
// and calls it at fixed points; every other hook is empty.
class ZelApp : public zel::LoopApplication {
public:
    ZelApp() = default;
    ~ZelApp() override;

    void initialize() override;
    void onLanguageLoaded() override;
    // The loop calls the four start-up hooks through this one, numbered 1 to 4.
    void startupHook(int number) override;
    void startupHook1();
    void startupHook2();
    void startupHook3();
    void startupHook4();
    void loadMenus() override;
    void onActivate() override;
    void onPause() override;
    void onContinue() override;
    void onQuit() override;
    void shutdownHook() override;
    // Deletes the career without saving it.
    void deinitialize() override;
    // Menus before screens: no menu may dispatch to a deleted screen.
    void unloadMenus() override;
    zel::String getFirstState() const override;

    // The online services the main loop drives; main installs them before the loop starts.
    static void installEngineServices();
    // The servers and the signing text from "vornsettings.ini".
    static void applyOnlineSettings();
};
