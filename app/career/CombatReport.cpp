#include "career/CombatReport.h"

zel::Directory CombatReport::logFolderBefore;
zel::Directory CombatReport::logFolderNow;

zel::String CombatReport::nameBeforeSlash(const zel::String& text)
{
    const zel::String trimmed = text.trim(' ');
    const int slash = trimmed.indexOf('/');
    const zel::String before = slash < 0 ? trimmed : trimmed.left(slash).trim(' ');
    return before.length() > 0 ? before : trimmed;
}
