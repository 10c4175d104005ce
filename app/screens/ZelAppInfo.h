#pragma once

#include "foundation/String.h"

// The constants the engine asks the application for. Every accessor builds a
// fresh String, so callers may change what they get and it is safe to call
// before the start-up.
class ZelAppInfo {
public:
    ZelAppInfo() = delete;

    // Also the name of the user data folder that holds "prefs.dat" and the saves.
    static zel::String getAppName();
    static zel::String getAppId();
    // The first menu of "Menus/init.lst", or "blackScreen" when the list made none.
    static zel::String getFirstState();

    static zel::String getEmptyConstant1();
    static zel::String getEmptyConstant2();
    static zel::String getEmptyConstant3();
    static zel::String getEmptyConstant4();
    static zel::String getEmptyConstant5();
    static zel::String getEmptyConstant6();
    static zel::String getEmptyConstant7();
    static zel::String getEmptyConstant8();
    static zel::String getEmptyConstant9();
    static zel::String getEmptyConstant10();
    static zel::String getEmptyConstant11();
    static zel::String getEmptyConstant12();
    static zel::String getEmptyConstant13();
    static zel::String getEmptyConstant14();
    static zel::String getSocialLink1();
    static zel::String getSocialLink2();
    static float getFloatConstant1();
    static float getFloatConstant2();
    static double getDoubleConstant();
};
