/*
 * Answers the engine's questions about the application with values fixed in the code. Only
 * getFirstState looks at live state, the list of handled menus, so its answer can change as menus
 * are created, while the other methods return the same constant at any time and in any order.
 */
#include "screens/ZelAppInfo.h"

#include "menu/HandledMenu.h"

zel::String ZelAppInfo::getAppName()
{
    return zel::String("Vorn");
}

zel::String ZelAppInfo::getAppId()
{
    return zel::String("vorn");
}

zel::String ZelAppInfo::getFirstState()
{
    // While no menu exists the count is 0 and the fallback is returned, so a caller that wants the
    // real first menu must ask after the menus are loaded. A null first entry falls through to the
    // same fallback.
    if (zel::HandledMenu::getCount() > 0) {
        if (zel::HandledMenu* first = zel::HandledMenu::getAt(0))
            return first->getName();
    }
    return zel::String("blackScreen");
}

zel::String ZelAppInfo::getEmptyConstant1()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant2()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant3()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant4()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant5()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant6()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant7()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant8()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant9()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant10()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant11()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant12()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant13()
{
    return zel::String("");
}

zel::String ZelAppInfo::getEmptyConstant14()
{
    return zel::String("");
}

zel::String ZelAppInfo::getSocialLink1()
{
    return zel::String("");
}

zel::String ZelAppInfo::getSocialLink2()
{
    return zel::String("");
}

float ZelAppInfo::getFloatConstant1()
{
    return 1000.0f;
}

float ZelAppInfo::getFloatConstant2()
{
    return 2000.0f;
}

double ZelAppInfo::getDoubleConstant()
{
    return 0.01;
}
