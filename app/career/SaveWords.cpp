#include "career/SaveWords.h"

#include "career/Calendar.h"
#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/Path.h"

namespace {

// A file beside the save as the player finds it in Vorn's folder.
zel::String inUserFolder(const zel::String& name, const std::string& besideIt)
{
    const std::string& relative = name.getText();
    const std::string base = zel::Path::nameOf(zel::Path::toNative(name));
    return zel::String(relative.substr(0, relative.size() - base.size()) + zel::Path::nameOf(besideIt));
}

} // namespace

SaveWords::SaveWords(const zel::String& name, const std::string& target, const zel::String& backup)
    : name(name), target(target), backup(backup)
{
}

void SaveWords::kept(Kept kind, bool atBackup, std::int32_t year, std::int32_t month, std::int32_t day)
{
    const zel::String logged = zel::String(day) + "." + month + "." + year;
    const zel::String spoken = zel::String(day) + " " + Calendar::monthName(month) + " " + year;
    const zel::String where = atBackup ? zel::String("The backup ") + backup : zel::String(target);
    const zel::String stood = atBackup ? ", was the backup" : ", stood there";
    switch (kind) {
    case Kept::thisCareer:
        entries.push_back({where + " held a save of this career of " + logged +
                               ", not the one this window last loaded or saved",
                           zel::String("Another save of this career, of ") + spoken + stood});
        break;
    case Kept::careerLeft:
        entries.push_back({where + " held another save, of " + logged + ", of the career this window left for a new one",
                           zel::String("Another save of the career this window left, of ") + spoken + stood});
        break;
    case Kept::careerNowTheBackup:
        entries.push_back({where + " held another save of the career that became the backup, of " + logged,
                           zel::String("Another save of the career now the backup, of ") + spoken + stood + " before"});
        break;
    }
}

void SaveWords::say(const zel::AtomicFile& out, zel::String* note) const
{
    const auto add = [note](const zel::String& words) {
        if (note != nullptr)
            *note = *note + (note->isEmpty() ? "" : " ") + words;
    };
    const std::string saveName = zel::Path::nameOf(target);
    if (out.keptBackup()) {
        zel::Log::log("Database", zel::String("The save of another career is kept as ") + backup, 3);
        add(zel::String("The save of another career that stood there is now the backup, ") + name +
            ".bak, until another career's save takes its place.");
    }
    for (const std::string& refused : out.getRefusedEarlier()) {
        zel::Log::log("Database", target + " held no save that loads: it is set aside as " + refused +
                                      ", not kept as the backup",
                      3);
        add(zel::String("What stood there held no save that loads: it is set aside as ") +
            inUserFolder(name, refused) + ".");
    }
    if (!out.getRefusedBackup().empty()) {
        zel::Log::log("Database", zel::String("The backup ") + backup + " held no save that loads: it is set aside as " +
                                      out.getRefusedBackup(),
                      3);
        add(zel::String("The earlier backup held no save that loads: it is set aside as ") +
            inUserFolder(name, out.getRefusedBackup()) + ".");
    }
    // The judges kept these in the order the writer did.
    const std::vector<std::string>& keptEarlier = out.getKeptEarlier();
    for (std::size_t i = 0; i < keptEarlier.size() && i < entries.size(); ++i) {
        zel::Log::log("Database", entries[i].logged + ": it is kept as " + keptEarlier[i] + ", not replaced", 2);
        add(entries[i].said + ": it is kept as " + inUserFolder(name, keptEarlier[i]) + "; rename it " + saveName +
            " while Vorn is closed to go on from it.");
    }
    for (const std::string& kept : out.getKeptAside()) {
        zel::Log::log("Database", zel::String("Another save put at ") + target + " while it was written is kept as " +
                                      kept,
                      2);
        add(zel::String("Another career's save, put in its place while Vorn saved, is kept as ") +
            inUserFolder(name, kept) + ", as the backup holds the first.");
    }
}
