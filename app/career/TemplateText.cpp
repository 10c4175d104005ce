/*
 * Splits template lines into key and value and checks, before a template is used, that its bytes
 * are plain text. The line helpers keep no state and accept lines without '='. The file check runs
 * in order: opening within the size limit, then a byte-order mark, then a zero byte anywhere; the
 * first failure gives the message.
 */
#include "career/TemplateText.h"

#include <cstring>
#include <vector>

#include "platform/Path.h"
#include "platform/WholeFile.h"

zel::String TemplateText::keyOf(const zel::String& line)
{
    const std::string& text = line.getText();
    // The first '=' divides the line, here and in valueOf, so "a = b=c" gives key "a" and value "
    // b=c".
    const std::size_t equals = text.find('=');
    const zel::String key = equals == std::string::npos ? line : zel::String(text.substr(0, equals));
    return key.trim(' ').trim('\t').toLowerCase();
}

zel::String TemplateText::valueOf(const zel::String& line)
{
    const std::string& text = line.getText();
    const std::size_t equals = text.find('=');
    return equals == std::string::npos ? zel::String("") : zel::String(text.substr(equals + 1));
}

zel::String TemplateText::blockName(const zel::String& line)
{
    return line.trim(' ').trim('\t');
}

float TemplateText::numberValue(const zel::String& line)
{
    // Spaces go first so that the semicolon is outermost, then those before it: " 12.5 ; " becomes
    // "12.5 ;", "12.5 ", "12.5".
    return valueOf(line).trim(' ').trim(';').trim(' ').toFloat();
}

std::string TemplateText::refusal(const zel::String& path, std::size_t limit)
{
    zel::WholeFile file(zel::Path::toNative(path), limit);
    if (!file.isOpen()) {
        std::string reason = file.getReason();
        // The reason follows a full stop, so it needs a capital.
        if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z')
            reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
        return "The mission template could not be read. " + reason + ".";
    }
    // Without a byte-order mark a zero byte says only that this is no text:
    // UTF-16 perhaps, or a file of another kind. It is looked for to the
    // end, as one anywhere would end the text of its line in the mission.
    std::vector<char> chunk(std::size_t(64) << 10);
    std::size_t offset = 0;
    for (std::size_t count; (count = file.read(chunk.data(), chunk.size())) > 0; offset += count) {
        const unsigned char first = static_cast<unsigned char>(chunk[0]);
        // A file of one byte has no second; 0 matches neither mark.
        const unsigned char second = count >= 2 ? static_cast<unsigned char>(chunk[1]) : 0;
        // Tested before the zero search, since UTF-16 text usually holds zero bytes and would get
        // the vaguer message.
        if (offset == 0 && ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)))
            return "The mission template is UTF-16 text, which Vorn cannot read: save it as plain (ANSI) text.";
        // The offset counts from the file's start: index 10 after one full chunk is 65536 + 10 =
        // 65546.
        if (const void* zero = std::memchr(chunk.data(), '\0', count))
            return "The mission template is no text: it holds a zero byte at offset " +
                   std::to_string(offset + static_cast<std::size_t>(static_cast<const char*>(zero) - chunk.data())) +
                   ". Save it as plain (ANSI) text.";
    }
    return std::string();
}
