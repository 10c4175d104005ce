/*
 * Stores named integers in three independent in-memory maps, plus two flags. The global functions
 * forward to one instance that getInstance creates on demand, while other instances keep tables of
 * their own. The flags are static, so they belong to no instance and outlast its destruction.
 */
#include "online/IPhoneEnvHandler.h"

namespace zel {

IPhoneEnvHandler* IPhoneEnvHandler::instance = nullptr;
bool IPhoneEnvHandler::activityIndicatorShown = false;
bool IPhoneEnvHandler::secondFlag = false;

IPhoneEnvHandler::IPhoneEnvHandler() = default;

IPhoneEnvHandler::IPhoneEnvHandler(std::int32_t)
{
}

IPhoneEnvHandler::~IPhoneEnvHandler()
{
    // Whichever instance goes, the next static use makes a fresh one.
    instance = nullptr;
}

// The pointer stays valid until that instance is deleted; callers fetch it anew rather than keep
// it.
IPhoneEnvHandler* IPhoneEnvHandler::getInstance()
{
    if (instance == nullptr)
        instance = new IPhoneEnvHandler();
    return instance;
}

// The map's operator[] inserts a missing key, so even a read changes the table and the method
// cannot be const.
std::int32_t IPhoneEnvHandler::getValue(const String& key)
{
    return values[key];
}

void IPhoneEnvHandler::setValue(const String& key, std::int32_t value)
{
    values[key] = value;
}

// Keys are separate per table: after setValue("a", 3), getCount("a") still gives 0.
std::int32_t IPhoneEnvHandler::getCount(const String& key)
{
    return counts[key];
}

void IPhoneEnvHandler::setCount(const String& key, std::int32_t value)
{
    counts[key] = value;
}

std::int32_t IPhoneEnvHandler::getSetting(const String& key)
{
    return settings[key];
}

void IPhoneEnvHandler::setSetting(const String& key, std::int32_t value)
{
    settings[key] = value;
}

// Asks getInstance on each call because a destructor may have cleared the pointer since the last
// one.
std::int32_t IPhoneEnvHandler::getGlobalValue(const String& key)
{
    return getInstance()->getValue(key);
}

void IPhoneEnvHandler::setGlobalValue(const String& key, std::int32_t value)
{
    getInstance()->setValue(key, value);
}

std::int32_t IPhoneEnvHandler::getGlobalCount(const String& key)
{
    return getInstance()->getCount(key);
}

void IPhoneEnvHandler::setGlobalCount(const String& key, std::int32_t value)
{
    getInstance()->setCount(key, value);
}

std::int32_t IPhoneEnvHandler::getGlobalSetting(const String& key)
{
    return getInstance()->getSetting(key);
}

void IPhoneEnvHandler::setGlobalSetting(const String& key, std::int32_t value)
{
    getInstance()->setSetting(key, value);
}

// Touches only the static flag, so no instance is created for it.
void IPhoneEnvHandler::showActivityIndicator(bool show)
{
    activityIndicatorShown = show;
}

bool IPhoneEnvHandler::isActivityIndicatorShown()
{
    return activityIndicatorShown;
}

void IPhoneEnvHandler::setSecondFlag(bool value)
{
    secondFlag = value;
}

bool IPhoneEnvHandler::getSecondFlag()
{
    return secondFlag;
}

} // namespace zel
