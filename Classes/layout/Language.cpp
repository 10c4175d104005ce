#include "layout/Language.h"

#include <memory>
#include <string>

#include "foundation/Log.h"
#include "platform/File.h"
#include "platform/Preferences.h"
#include "platform/System.h"

namespace zel {

String Language::languageFolder("Language/");
String Language::currentLanguage("");
std::map<int, String> Language::texts;

namespace {

// Codes come from the locale table and from "prefs.dat", which users edit, and
// end up in a path: "../" or a "/" would reach files outside the language
// folder. The empty code stays allowed; it only names ".txt" files.
bool isSafeCode(const String& code)
{
    for (const char c : code.getText()) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '-' && c != '_')
            return false;
    }
    return true;
}

// The refused code goes into the log: keep control bytes out of the line.
String printable(const String& text)
{
    std::string out;
    for (const char c : text.getText()) {
        const unsigned char byte = static_cast<unsigned char>(c);
        out += (byte < 32 || byte >= 127) ? '?' : c;
    }
    return String(out);
}

} // namespace

Language::Language() {}

Language::~Language() {}

void Language::readLanguage(const String& code)
{
    if (readFile(code)) {
        Log::log("Language", String("Successfully read language ") + code, 4);
        currentLanguage = code;
    } else {
        Log::log("Language", String("Failed to read language ") + code, 3);
    }
}

bool Language::readFile(String code)
{
    code = code.toLowerCase();
    if (!isSafeCode(code)) {
        Log::log("Language",
                 String("Refused language code \"") + printable(code) +
                     "\": only letters, digits, \"-\" and \"_\" may name a language file",
                 3);
        return false;
    }
    String name = languageFolder + code + ".txt";
    std::unique_ptr<File> file(new File(name, 0, WholeFile::textLimit));
    if (file->hasError()) {
        name = code + ".txt";
        file.reset(new File(name, 0, WholeFile::textLimit));
        if (file->hasError())
            return false;
    }

    std::string line;
    bool readError = false;
    while (!file->isEndOfStream()) {
        char byte = 0;
        // A file shortened while it is read never reaches its recorded size:
        // stop at the failed read instead of spinning on it.
        if (file->read(&byte, 1)) {
            readError = true;
            break;
        }
        if (byte == 13 || byte == 10) {
            if (!line.empty()) {
                String entry(line);
                parseLine(entry);
                line.clear();
            }
        } else if (byte != 0) {
            line += byte;
        }
    }
    file->close();

    if (readError) {
        // The unfinished last line may be cut short: it is not stored.
        Log::log("Language", String("Read error in ") + name + ", the rest of the file is ignored", 3);
        return false;
    }
    if (!line.empty()) {
        String entry(line);
        parseLine(entry);
    }
    return true;
}

void Language::parseLine(String& line)
{
    line.setSeparator(':');
    const String number = line.getKey().trim(' ');
    const String text = line.getValue().trim(' ');
    if (number.isEmpty())
        return;
    const signed char first = static_cast<signed char>(number[0]);
    if (first < '0' || first > '9')
        return;
    const int value = number.toInt();
    if (value < 0)
        return;
    texts[value] = text;
}

bool Language::loadDefaultLanguage()
{
    if (!currentLanguage.isEmpty() && readFile(currentLanguage))
        return true;
    currentLanguage = System::getLanguage();
    if (!currentLanguage.isEmpty() && readFile(currentLanguage))
        return true;
    currentLanguage = Preferences::get("_Language", String(""));
    if (!currentLanguage.isEmpty() && readFile(currentLanguage))
        return true;
    currentLanguage = "en";
    return readFile(currentLanguage);
}

String Language::getText(int number, const String& a1, const String& a2, const String& a3, const String& a4,
                         const String& a5, const String& a6, const String& a7, const String& a8)
{
    if (texts.empty())
        loadDefaultLanguage();
    const auto found = texts.find(number);
    if (found == texts.end())
        return String("(String ") + number + ")";

    const String* arguments[8] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8};
    std::string text = found->second.getText();
    for (int k = 1; k <= 8; ++k) {
        const char placeholder[3] = {'$', static_cast<char>('0' + k), 0};
        const std::size_t at = text.find(placeholder);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, arguments[k - 1]->getText());
    }
    return String(text);
}

String Language::getLanguage()
{
    return currentLanguage;
}

} // namespace zel
