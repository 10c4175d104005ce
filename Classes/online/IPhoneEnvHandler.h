#pragma once

#include <cstdint>
#include <map>

#include "foundation/String.h"

namespace zel {

// The mobile device environment in its placeholder form: three tables of
// named 32-bit values and two switches, changing nothing outside itself. The
// menu-script line "showactivityindicator" sets the activity-indicator flag,
// which nothing on this platform shows.
class IPhoneEnvHandler {
public:
    IPhoneEnvHandler();
    explicit IPhoneEnvHandler(std::int32_t ignored);
    virtual ~IPhoneEnvHandler();

    IPhoneEnvHandler(const IPhoneEnvHandler&) = delete;
    IPhoneEnvHandler& operator=(const IPhoneEnvHandler&) = delete;

    // A key never set reads 0 and is entered with 0.
    std::int32_t getValue(const String& key);
    void setValue(const String& key, std::int32_t value);
    std::int32_t getCount(const String& key);
    void setCount(const String& key, std::int32_t value);
    std::int32_t getSetting(const String& key);
    void setSetting(const String& key, std::int32_t value);

    // The same on the single instance, made by the first of them.
    static std::int32_t getGlobalValue(const String& key);
    static void setGlobalValue(const String& key, std::int32_t value);
    static std::int32_t getGlobalCount(const String& key);
    static void setGlobalCount(const String& key, std::int32_t value);
    static std::int32_t getGlobalSetting(const String& key);
    static void setGlobalSetting(const String& key, std::int32_t value);

    static void showActivityIndicator(bool show);
    static bool isActivityIndicatorShown();
    static void setSecondFlag(bool value);
    static bool getSecondFlag();

    static IPhoneEnvHandler* getInstance();

private:
    std::map<String, std::int32_t> values;
    std::map<String, std::int32_t> counts;
    std::map<String, std::int32_t> settings;

    static IPhoneEnvHandler* instance;
    static bool activityIndicatorShown;
    static bool secondFlag;
};

} // namespace zel
