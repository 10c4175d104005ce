#pragma once

#include <map>

#include "foundation/String.h"

namespace zel {

// The numbered user-interface texts of the current language, read from
// "Language/" + code + ".txt" (lines "number: text"). All static: the engine
// never makes an instance. Reading only adds or replaces entries, so a second
// language read over "en" keeps the English texts it lacks.
class Language {
public:
    Language();
    virtual ~Language();

    // Logs the outcome; a successful read makes the code, as passed, current.
    static void readLanguage(const String& code);
    // True when the language file (or the same name in the working folder) was
    // opened and read to its end.
    static bool readFile(String code);
    static void parseLine(String& line);
    // Fills an empty table: the current code, the system language, the
    // preference "_Language", then "en"; the first file that opens wins.
    static bool loadDefaultLanguage();
    // The text of the number with "$1".."$8" filled, each at its first
    // occurrence and in order, stopping at the first one missing;
    // "(String N)" for an unknown number.
    static String getText(int number, const String& a1 = String(), const String& a2 = String(),
                          const String& a3 = String(), const String& a4 = String(), const String& a5 = String(),
                          const String& a6 = String(), const String& a7 = String(), const String& a8 = String());
    static String getLanguage();

private:
    static String languageFolder;
    static String currentLanguage;
    static std::map<int, String> texts;
};

} // namespace zel
