/*
 * Keeps registered fields, server answers and usage counters in Preferences and exchanges them
 * with a server through one HTTP request object. The static entry points create the single
 * instance on demand; once enable has put it in the scheduler, update drives the request and
 * decides when doSync starts a new one. buildRequest gathers what is sent, onAnswer checks what
 * came back, readAnswer cuts it into pieces and storeAnswerPiece stores them within the limits
 * counted by AnswerRoom. A field lives in memory, in the store and, after a local change, under a
 * mark set to "1". The mark protects the local value from the server's until an answer confirms
 * the same value that sentValues remembers as sent.
 */
#include "online/SyncHandler.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "foundation/Log.h"
#include "foundation/PeerText.h"
#include "loop/HighLevelScheduler.h"
#include "loop/StatesMachine.h"
#include "online/ServerSetting.h"
#include "platform/Preferences.h"
#include "platform/System.h"

namespace zel {

SyncHandler* SyncHandler::instance = nullptr;

namespace {

const char* const tag = "SyncHandler";
const char* const normalPath = "/highscore_submit.php";
const char* const restorePath = "/restore.php";
constexpr std::string_view startMark = "SYNC_START";
constexpr std::string_view endMark = "SYNC_END";
// The answers every request sends back: they have room of their own in the
// store, so an answer that filled it cannot cut the client off its identity.
constexpr const char* identityAnswers[] = {"installId", "installChk"};

// The key is a string_view, so each comparison with a name in the array is by text, not by
// pointer.
bool isIdentityAnswer(std::string_view key)
{
    return std::find(std::begin(identityAnswers), std::end(identityAnswers), key) != std::end(identityAnswers);
}

// The part of an identity record the room kept for it does not hold.
std::size_t beyondIdentityRoom(std::size_t recordBytes)
{
    // Testing before subtracting keeps the unsigned result from wrapping: a record 40 bytes over
    // the limit gives 40, one under it gives 0.
    return recordBytes > SyncHandler::maxIdentityRecordBytes ? recordBytes - SyncHandler::maxIdentityRecordBytes : 0;
}

// Lives outside the handler, so setServer can be called before the instance exists and the
// constructor then picks up the host and port.
ServerSetting& server()
{
    static ServerSetting setting;
    return setting;
}

void log(const String& message, int level)
{
    Log::log(tag, message, level);
}

String internalKey(const char* name)
{
    return String("__synchandler__internal__") + name;
}

// Answers, fields and internal values each have a prefix of their own, so a key named by the
// server cannot overwrite a counter. measureRoom finds the records again by these same prefixes.
String answerKey(const String& key)
{
    return String("__synchandler__answer__") + key;
}

String fieldKey(const String& id)
{
    return String("__synchandler__field__") + id;
}

// A value of "1" means a local change no answer has confirmed. The text does not begin with the
// field prefix, so the prefix scan in measureRoom does not count marks as fields.
String markKey(const String& id)
{
    return String("_rc___synchandler__field__") + id;
}

String internalValue(const char* name, const char* fallback)
{
    return Preferences::get(internalKey(name), String(fallback));
}

void setInternal(const char* name, const String& value)
{
    Preferences::set(internalKey(name), value);
}

// The handler's own counters and dates are short texts it writes itself.
constexpr std::size_t maxInternalRecordBytes = 256;

// Every request carries these: one larger than the handler ever writes is
// dropped, not sent.
String sentInternal(const char* name, const char* fallback)
{
    // Dropping comes before reading, so an oversized record is sent as the fallback.
    Preferences::dropIfLarger(internalKey(name), maxInternalRecordBytes);
    return internalValue(name, fallback);
}

// A server names keys and fields with any bytes, a secret's too: a line
// shows a key only when it is a name of the program's own (the identity's,
// the markers', a registered field's), and the size of any other. Values
// show only as sizes.
String shownKey(std::string_view key, bool own)
{
    return own ? String(std::string(key)) : PeerText::size(key);
}

bool isOwnAnswerKey(std::string_view key)
{
    return isIdentityAnswer(key) || key == startMark || key == endMark;
}

constexpr int maxDetailLines = 100;

bool hasControlBytes(std::string_view text)
{
    for (const char c : text) {
        // Where char is signed, bytes from 128 up would be negative and pass for control bytes; as
        // unsigned they are let through, so UTF-8 names are accepted.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte == 127)
            return true;
    }
    return false;
}

// Knows lower-case digits only, so the caller lowers the text first.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return static_cast<unsigned char>(c);
}

bool isDisabled(SyncHandler* handler)
{
    if (handler->isEnabled())
        return false;
    log("syncNow() called but SyncHandler is disabled", 3);
    return true;
}

} // namespace

// The instance pointer is still null while this runs, so nothing here may go through getInstance:
// it would construct a second handler, and so on without end.
SyncHandler::SyncHandler() : appName(System::getAppName())
{
    request.reset();
    request.setServer(server().getHost(), server().getPort());
    request.setPath(normalPath);
    request.setMaxTries(1);
    request.setTotalTimeout(12000);
    request.setConnectionTimeout(12000);
    request.setCallback(this, "sync");
    request.setPost(true);
    syncTimer.reset();
    // A paused timer tells update that no sync has started yet, so the first one does not wait for
    // updateTime.
    syncTimer.pause();
    recordAppStart();
    usageTimer.reset();
}

SyncHandler::~SyncHandler()
{
    // Clearing the pointer lets a later getInstance build a new handler instead of returning a
    // deleted one. The field records are owned by the map's raw pointers and die here.
    if (instance == this)
        instance = nullptr;
    for (auto& entry : fields)
        delete entry.second;
}

SyncHandler* SyncHandler::getInstance()
{
    if (instance == nullptr)
        instance = new SyncHandler();
    return instance;
}

void SyncHandler::enable(bool on)
{
    SyncHandler* handler = getInstance();
    // The task is added once and stays in the scheduler when the handler is switched off: update
    // then still finishes a running request and counts usage, but starts no sync.
    if (on && !handler->taskAdded) {
        HighLevelScheduler* scheduler = HighLevelScheduler::getInstance();
        UpdateObject* task = handler;
        scheduler->addTask(task, nullptr);
        scheduler->setTaskName(task, tag);
        scheduler->setTaskPriority(task, 6);
        handler->taskAdded = true;
        log("added SyncHandler to global scheduler", 4);
    }
    handler->enabled = on;
}

void SyncHandler::syncNow(int seconds)
{
    SyncHandler* handler = getInstance();
    if (isDisabled(handler))
        return;
    // The seconds are a minimum distance from the last sync, so callers may ask often; a request
    // that comes too early is dropped, not queued.
    if (handler->syncTimer.getSeconds() > static_cast<float>(seconds)) {
        setInternal("manualsync", "1");
        handler->doSync();
    }
}

void SyncHandler::syncNowImportant()
{
    SyncHandler* handler = getInstance();
    if (isDisabled(handler))
        return;
    // The flags are kept in the store, so when doSync returns early because the server is off they
    // survive and go out with the next request that is built.
    setInternal("manualsync", "1");
    setInternal("importantsync", "1");
    handler->doSync();
}

void SyncHandler::restoreBy(const String& id1, const String& id2, const String& id3, const String& id4,
                            const String& id5)
{
    SyncHandler* handler = getInstance();
    if (isDisabled(handler))
        return;
    setInternal("manualsync", "1");
    setInternal("importantsync", "1");
    // The ids must be in place before doSync, which builds the request at once. They serve one
    // request and are cleared after it.
    handler->restorePending = true;
    const String* ids[5] = {&id1, &id2, &id3, &id4, &id5};
    for (int i = 0; i < 5; ++i)
        handler->restoreIds[i] = *ids[i];
    handler->doSync();
}

void SyncHandler::setUpdateTime(int seconds)
{
    getInstance()->updateTime = seconds;
}

void SyncHandler::excludeState(const String& stateName)
{
    SyncHandler* handler = getInstance();
    State* state = StatesMachine::getState(stateName);
    std::vector<State*>& excluded = handler->excludedStates;
    // Excluded states are compared by pointer, so the name is resolved once, here, and not again
    // in update.
    if (std::find(excluded.begin(), excluded.end(), state) != excluded.end())
        log(String("Added same state ") + stateName + " twice", 3);
    else
        excluded.push_back(state);
}

bool SyncHandler::registerField(const String& id, int type, int mode)
{
    SyncHandler* handler = getInstance();
    // The reference into the map creates an empty entry for a new id, which the lines below fill.
    // Registering an id again keeps its record, but reloads the value from the store and replaces
    // type and mode.
    FieldRecord*& record = handler->fields[id];
    const bool isNew = record == nullptr;
    if (isNew)
        record = new FieldRecord();
    record->id = id;
    // A value the server sent before the field was registered is already under this key, so
    // registering picks it up.
    record->value = Preferences::get(fieldKey(id), String(""));
    record->type = type;
    record->mode = mode;
    return isNew;
}

// An empty result can mean an unregistered field or an empty value; only the first writes a log
// line.
String SyncHandler::getField(const String& id)
{
    SyncHandler* handler = getInstance();
    const auto found = handler->fields.find(id);
    if (found == handler->fields.end()) {
        log(String("getField to identifier ") + id + " which was not registered", 3);
        return String("");
    }
    return found->second->value;
}

bool SyncHandler::setField(const String& id, const String& value)
{
    SyncHandler* handler = getInstance();
    const auto found = handler->fields.find(id);
    if (found == handler->fields.end()) {
        log(String("setField to identifier ") + id + " which was not registered", 3);
        return false;
    }
    found->second->value = value;
    // Value and mark belong together: a value stored without its mark could be overwritten by the
    // next answer.
    Preferences::Batch batch;
    Preferences::set(fieldKey(id), value);
    Preferences::set(markKey(id), String("1"));
    batch.finish();
    return true;
}

void SyncHandler::recordAppStart()
{
    const String now = nowText();
    Preferences::Batch batch;
    // The first start is written only while it is empty, whereas the count and the last start
    // change each time a handler is constructed.
    if (internalValue("firststart", "").isEmpty())
        setInternal("firststart", now);
    setInternal("appstarts", String(internalValue("appstarts", "0").toInt() + 1));
    setInternal("laststart", now);
    batch.finish();
}

String SyncHandler::restoreAnswers(const String& key)
{
    const String value = Preferences::get(answerKey(key), String(""));
    log(String("Restore answer key=") + key + " value=" + PeerText::size(value.getText()), 5);
    return value;
}

String SyncHandler::getAppName()
{
    return getInstance()->appName;
}

void SyncHandler::setAppName(const String& name)
{
    getInstance()->appName = name;
}

void SyncHandler::setServer(const String& host, int port)
{
    server().set(host, port);
    if (instance)
        instance->request.setServer(host, port);
}

String SyncHandler::getServerHost()
{
    return server().getHost();
}

String SyncHandler::todayText()
{
    return String(Timer::getYear()) + "-" + twoDigits(Timer::getMonth()) + "-" + twoDigits(Timer::getDay());
}

String SyncHandler::nowText()
{
    return todayText() + "_" + twoDigits(Timer::getHour()) + ":" + twoDigits(Timer::getMinute()) + ":" +
           twoDigits(Timer::getSecond());
}

String SyncHandler::typeLetter(int type)
{
    // The letter becomes the third character of a field's parameter name, and storeAnswerPiece
    // looks for the "X" of type 0 there. Types outside 0 to 4 give "U".
    static const char* const letters[] = {"X", "A", "I", "F", "D"};
    return String(type >= 0 && type <= 4 ? letters[type] : "U");
}

String SyncHandler::modeLetter(int mode)
{
    static const char* const letters[] = {"L", "H", "S", "C", "N"};
    return String(mode >= 0 && mode <= 4 ? letters[mode] : "U");
}

String SyncHandler::encodeFieldValue(int type, const String& value)
{
    switch (type) {
    // Type 0 may hold any bytes, so each becomes two hex digits and cannot be mistaken for a
    // separator: "Az" is bytes 0x41 and 0x7a and is sent as "417a".
    case 0: {
        static const char hex[] = "0123456789abcdef";
        std::string out;
        for (const char c : value.getText()) {
            const unsigned char byte = static_cast<unsigned char>(c);
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
        return String(out);
    }
    // Type 1 drops every character but ASCII letters, digits, '-' and '.': "a b_c.1" is sent as
    // "abc.1". The stored value is not changed.
    case 1: {
        std::string out;
        for (const char c : value.getText())
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.')
                out += c;
        return String(out);
    }
    // The number types are parsed and printed again, so what is sent is the text of a number,
    // whatever the stored text looks like.
    case 2:
        return String(value.toInt());
    case 3:
        return String(value.toFloat());
    case 4:
        return String(value.toDouble());
    default:
        return value;
    }
}

// Undoes only the hex of type 0; other types come back as they are. For "417a" the first pair
// gives 4 * 16 + 1 = 65, 'A', and the second 7 * 16 + 10 = 122, 'z'.
String SyncHandler::decodeFieldValue(int type, const String& value)
{
    if (type != 0)
        return value;
    const std::string digits = value.toLowerCase().getText();
    const std::size_t length = digits.size();
    std::string out;
    for (std::size_t i = 0; i < length; i += 2) {
        const int high = hexDigit(digits[i]);
        // The modulo keeps the index inside the text when the number of digits is odd.
        const int low = hexDigit(digits[(i + 1) % length]);
        out += static_cast<char>(((high * 16) | low) & 0xFF);
    }
    return String(out);
}

void SyncHandler::update()
{
    if (!excludedStates.empty()) {
        // While an excluded state is current everything below stops, a running request included. A
        // null current state excludes nothing.
        State* current = StatesMachine::getCurrentState();
        if (current && std::find(excludedStates.begin(), excludedStates.end(), current) != excludedStates.end())
            return;
    }
    request.update();
    // Usage is saved in steps of at least ten seconds to spare the store a write per frame. The
    // sum is cut to whole seconds: 120 stored and 10.4 on the timer give 130.
    if (usageTimer.getSeconds() >= 10.0f) {
        const double total = internalValue("usagetime", "0").toInt() + static_cast<double>(usageTimer.getSeconds());
        setInternal("usagetime", String(static_cast<int>(total)));
        usageTimer.reset();
    }
    if (!enabled)
        return;
    if (syncTimer.isPaused()) {
        doSync();
        return;
    }
    if (syncTimer.getSeconds() > static_cast<float>(updateTime))
        doSync();
}

void SyncHandler::doSync()
{
    log("doSync()", 5);
    // Returning here leaves the timer, the restore ids and the stored flags untouched, so a
    // restore asked for now is still pending at the next attempt.
    if (server().isOff(tag, "sync"))
        return;
    // The path and the restoreBy parameters both depend on restorePending, so it may be cleared
    // only after buildRequest has run.
    request.setPath(restorePending ? restorePath : normalPath);
    buildRequest();
    request.start();
    request.update();
    syncTimer.reset();
    restorePending = false;
    for (String& id : restoreIds)
        id = String("");
    request.setPath(normalPath);
}

void SyncHandler::buildRequest()
{
    Preferences::Batch batch;
    const String now = nowText();
    const String today = todayText();
    // The count is raised when a request is built, whether or not it succeeds. The first request
    // of a day sends 0 and the third sends 2; any other date, even an earlier one, starts again at
    // 0.
    if (internalValue("lastsyncdate", "") == today) {
        setInternal("dailysynccount", String(internalValue("dailysynccount", "0").toInt() + 1));
    } else {
        setInternal("dailysynccount", String("0"));
        setInternal("lastsyncdate", today);
    }
    request.clearParameters();
    // registerField goes through getInstance, so this field cannot be registered in the
    // constructor and is added before the first request instead.
    if (!gameCenterRegistered) {
        gameCenterRegistered = true;
        registerField("gameCenterName", 0, 4);
    }
    request.addParameter("ver", "1");
    // An older store kept an identity of any size, and every request carries
    // it: one that a new answer could not store is dropped first.
    for (const char* name : identityAnswers) {
        Preferences::dropIfLarger(answerKey(name), maxIdentityRecordBytes);
        request.addParameter(name, Preferences::get(answerKey(name), String("")));
    }
    if (restorePending) {
        // Empty ids are left out but the numbering keeps their places: with only the first and
        // third given, restoreBy1 and restoreBy3 are sent.
        for (int i = 0; i < 5; ++i)
            if (!restoreIds[i].isEmpty())
                request.addParameter(String("restoreBy") + (i + 1), restoreIds[i]);
    }
    request.addParameter("id3", makeDeviceId());
    request.addParameter("dsc", sentInternal("dailysynccount", ""));
    request.addParameter("msc", sentInternal("manualsync", "0"));
    request.addParameter("isc", sentInternal("importantsync", "0"));
    request.addParameter("app", appName);
    request.addParameter("fst", sentInternal("firststart", ""));
    request.addParameter("lst", sentInternal("laststart", ""));
    request.addParameter("lsy", now);
    request.addParameter("stc", sentInternal("appstarts", ""));
    request.addParameter("uti", sentInternal("usagetime", ""));
    request.addParameter("appVersion", System::getAppVersion());
    request.addParameter("country", System::getCountry());
    request.addParameter("language", System::getLanguage());
    request.addParameter("deviceType", System::getDeviceType());
    request.addParameter("osVersion", System::getPlatformName());
    request.addParameter("lad", "0");
    // A changed mark stays until an answer shows the value arrived, so a
    // failed sync never loses a local change.
    sentValues.clear();
    // The fields together may take what answers may keep besides the
    // identity's room; what an older store kept past it is dropped, not sent.
    std::size_t fieldRoom = maxStoredAnswerBytes - std::size(identityAnswers) * maxIdentityRecordBytes;
    // The room shrinks from field to field, so those visited first have the first claim on it. A
    // record larger than what is left is dropped and the value in memory emptied with it, or the
    // old value would still be sent.
    for (const auto& entry : fields) {
        FieldRecord& field = *entry.second;
        if (Preferences::dropIfLarger(fieldKey(field.id), fieldRoom))
            field.value = String("");
        // An emptied record still has a size, which may exceed the room left; taking the smaller
        // of the two stops the unsigned count at 0 instead of wrapping to a huge room.
        fieldRoom -= std::min(fieldRoom, Preferences::recordSize(fieldKey(field.id), field.value));
        // Two letters after "FV" and an underscore make a prefix of five characters, which
        // storeAnswerPiece cuts off again: type 0 with mode 4 gives "FVXN_gameCenterName".
        request.addParameter(String("FV") + typeLetter(field.type) + modeLetter(field.mode) + "_" + field.id,
                             encodeFieldValue(field.type, field.value));
        // Remembers the value as it was sent, so onAnswer can tell whether the field was changed
        // again while the request was under way.
        sentValues[field.id] = field.value;
    }
    // Cleared once their values are in the request, not when the answer arrives.
    setInternal("manualsync", String("0"));
    setInternal("importantsync", String("0"));
}

// Both markers must be present, the end one after the start one, before any piece is visited, so
// an answer cut short changes nothing. "xSYNC_START=1&a=b=c&SYNC_END" gives the pieces SYNC_START
// with "1", a with "b=c" and SYNC_END with an empty value.
bool SyncHandler::readAnswer(std::string_view body, const PieceVisitor& visit)
{
    const std::size_t start = body.find(startMark);
    if (start == std::string_view::npos || body.find(endMark, start + startMark.size()) == std::string_view::npos)
        return false;
    std::size_t from = start;
    for (;;) {
        const std::size_t end = body.find('&', from);
        const std::string_view piece = body.substr(from, end == std::string_view::npos ? end : end - from);
        // Only the first '=' divides a piece, so a value may contain more of them.
        const std::size_t equals = piece.find('=');
        if (equals == std::string_view::npos)
            visit(piece, std::string_view());
        else
            visit(piece.substr(0, equals), piece.substr(equals + 1));
        if (end == std::string_view::npos)
            return true;
        from = end + 1;
    }
}

// What answers have stored so far, and what this answer has done with it.
struct SyncHandler::AnswerRoom {
    // Answer keys (the identity's aside) and fields not registered in the
    // store; the bytes of every answer key and field, the room kept for the
    // identity counted whole, or a record of it where larger.
    std::size_t storedKeys = 0;
    // An unsigned total that must include a record's old size before that size is taken off, which
    // is why measureRoom counts the whole store first.
    std::size_t storedBytes = 0;
    // Counts pieces with unknown keys, repeated ones too, and so bounds the work even when one key
    // comes over and over.
    int pieces = 0;
    // Goes on counting past the limit, so onAnswer can say how many lines were left out.
    int detailLines = 0;
    // These flags hold each warning to one line per answer, as every answer gets a new AnswerRoom.
    bool controlBytesSaid = false;
    bool keysFullSaid = false;
    bool bytesFullSaid = false;
    bool identityFullSaid = false;

    // Takes the room a value needs under the preference key; false, with the
    // reason logged once, when the store has none left for it.
    bool take(const String& key, const String& value, bool countsAsKey)
    {
        String old;
        const bool exists = Preferences::find(key, old);
        // A key that exists costs only the difference: with 1000 bytes stored, replacing a 50-byte
        // record by one of 80 makes 1030.
        const std::size_t oldBytes = exists ? Preferences::recordSize(key, old) : 0;
        const std::size_t newBytes = Preferences::recordSize(key, value);
        if (!exists && countsAsKey && storedKeys >= static_cast<std::size_t>(maxStoredAnswerKeys)) {
            if (!keysFullSaid)
                log(String("The store holds ") + maxStoredAnswerKeys + " answer keys: new keys are ignored", 3);
            keysFullSaid = true;
            return false;
        }
        // A value that does not grow its record is accepted even when the store is already over
        // the limit, so an overfull store can still be updated and shrink.
        if (newBytes > oldBytes && storedBytes - oldBytes + newBytes > maxStoredAnswerBytes) {
            if (!bytesFullSaid)
                log(String("Answers may keep ") + static_cast<unsigned long long>(maxStoredAnswerBytes) +
                        " bytes in the store: larger values are ignored",
                    3);
            bytesFullSaid = true;
            return false;
        }
        // The counts change only on success and take the write as done, so the caller must store
        // the value after a true result.
        storedBytes = storedBytes - oldBytes + newBytes;
        if (!exists && countsAsKey)
            ++storedKeys;
        return true;
    }

    // An identity value that fits the room kept for it always has that room;
    // a record from before it was kept may have been larger.
    bool takeIdentity(const String& key, const String& value)
    {
        if (Preferences::recordSize(key, value) > maxIdentityRecordBytes) {
            if (!identityFullSaid)
                log(String("installId and installChk may keep ") +
                        static_cast<unsigned long long>(maxIdentityRecordBytes) +
                        " bytes each in the store: larger values are ignored",
                    3);
            identityFullSaid = true;
            return false;
        }
        String old;
        // Only the excess of an old record was counted on top of the kept room. The new one fits
        // that room, so the excess is given back and nothing is added.
        if (Preferences::find(key, old))
            storedBytes -= beyondIdentityRoom(Preferences::recordSize(key, old));
        return true;
    }

    // Level-5 lines of one answer: a thousand fields make a thousand lines,
    // and an answer of one field repeated a hundred thousand times no more.
    void detail(const String& line)
    {
        if (++detailLines <= maxDetailLines)
            log(line, 5);
    }
};

SyncHandler::AnswerRoom SyncHandler::measureRoom() const
{
    AnswerRoom room;
    // The identity's room is counted whole from the start, even when no identity is stored, so
    // other answers can never use it up.
    room.storedBytes = std::size(identityAnswers) * maxIdentityRecordBytes;
    const std::size_t answerPrefix = answerKey(String("")).getText().size();
    Preferences::forEachWithPrefix(answerKey(String("")), [&](const String& key, const String& value) {
        const std::size_t bytes = Preferences::recordSize(key, value);
        // The key arrives with its prefix, which is cut off before the comparison with the
        // identity names.
        if (isIdentityAnswer(std::string_view(key.getText()).substr(answerPrefix))) {
            room.storedBytes += beyondIdentityRoom(bytes);
            return;
        }
        ++room.storedKeys;
        room.storedBytes += bytes;
    });
    const String fieldPrefix = fieldKey(String(""));
    Preferences::forEachWithPrefix(fieldPrefix, [&](const String& key, const String& value) {
        // Registered fields count only by their bytes; their number is set by the program, not by
        // the server. Fields without a registration use up the limit on keys.
        if (fields.find(key.substring(fieldPrefix.length())) == fields.end())
            ++room.storedKeys;
        room.storedBytes += Preferences::recordSize(key, value);
    });
    return room;
}

void SyncHandler::onAnswer(String answer, String, bool success)
{
    // Leaving here, or below for a bad status, keeps the marks, so local values stay protected and
    // are sent again.
    if (!success)
        return;
    std::string_view body(answer.getText());
    // From the request, the answer comes with its status and headers; one
    // handed in otherwise is taken as a body.
    if (request.isDone() && answer == request.getAnswer()) {
        const HTTPResponse& response = request.getResponse();
        if (!response.isSuccess()) {
            log(String("An answer with the status ") + response.getStatus() + " changes nothing", 3);
            return;
        }
        body = body.substr(response.getBodyStart(), response.getBodyLength());
    }
    AnswerRoom room = measureRoom();
    Preferences::Batch batch;
    bool first = true;
    const bool read = readAnswer(body, [this, &room, &first](std::string_view key, std::string_view value) {
        // The answer has both markers: what the request carried has arrived.
        if (first) {
            first = false;
            for (const auto& sent : sentValues) {
                const auto found = fields.find(sent.first);
                // A value changed since it was sent keeps its mark. If "5" was sent and the field
                // is now "7", the answer confirms only the "5", and "7" waits for the next sync.
                if (found != fields.end() && found->second->value == sent.second)
                    Preferences::set(markKey(sent.first), String("0"));
            }
            sentValues.clear();
        }
        storeAnswerPiece(key, value, room);
    });
    if (!read)
        return;
    if (room.detailLines > maxDetailLines)
        log(String(room.detailLines - maxDetailLines) + " more lines of this answer are not shown", 5);
    Preferences::flush();
}

// Handles one piece in the order of cost: the key is checked and counted before any text is copied
// for storing, then the room is taken, and only then is the store written.
void SyncHandler::storeAnswerPiece(std::string_view key, std::string_view rawValue, AnswerRoom& room)
{
    const bool isField = key.substr(0, 2) == "FV";
    // A field key of five characters or fewer has no id after its prefix and yields an empty one.
    const std::string_view id = isField ? (key.size() > 5 ? key.substr(5) : std::string_view()) : key;
    if (hasControlBytes(id)) {
        if (!room.controlBytesSaid)
            log("Answer key with control bytes ignored", 3);
        room.controlBytesSaid = true;
        return;
    }
    FieldRecord* record = nullptr;
    if (isField) {
        const auto found = fields.find(String(std::string(id)));
        if (found != fields.end())
            record = found->second;
    }
    const bool isIdentity = !isField && isIdentityAnswer(id);
    // Only registered fields and the identity are known keys; anything else
    // the server names adds a preference, and a server may not add without
    // bound. A flood of such pieces costs a comparison each.
    if (record == nullptr && !isIdentity) {
        // The test for equality comes before the increment, so the line is written once, by the
        // first piece over the limit; later ones find a higher count and return silently.
        if (room.pieces == maxStoredAnswerKeys)
            log(String("More than ") + maxStoredAnswerKeys + " answer keys: the rest is ignored", 3);
        if (room.pieces++ >= maxStoredAnswerKeys)
            return;
        if (isField)
            log(String("Field ") + PeerText::size(id) + " is not registered", 3);
    }
    const String idText{std::string(id)};
    if (!isField) {
        const String value{std::string(rawValue)};
        if (isIdentity ? !room.takeIdentity(answerKey(idText), value) : !room.take(answerKey(idText), value, true))
            return;
        Preferences::set(answerKey(idText), value);
        if (Log::isLogged(tag, 5))
            room.detail(String("Store answer key=") + shownKey(id, isOwnAnswerKey(id)) +
                        " value=" + PeerText::size(rawValue));
        return;
    }
    // A local change not yet confirmed wins over the server's value, which is dropped here; the
    // local one goes out with each request until it is confirmed.
    if (Preferences::get(markKey(idText), String("0")) == "1") {
        if (Log::isLogged(tag, 5))
            room.detail(String("Ignore changed field key=") + shownKey(id, record != nullptr) +
                        " value=" + PeerText::size(rawValue));
        return;
    }
    const String raw{std::string(rawValue)};
    // The letter in the key decides about decoding, not the registered type, so a field that is
    // not registered is decoded as well.
    const String value = key.substr(2, 1) == "X" ? decodeFieldValue(0, raw) : raw;
    if (!room.take(fieldKey(idText), value, record == nullptr))
        return;
    // getField and buildRequest read the value in memory, so it has to follow the store.
    if (record)
        record->value = value;
    Preferences::set(fieldKey(idText), value);
    if (Log::isLogged(tag, 5))
        room.detail(String("Store field key=") + shownKey(id, record != nullptr) +
                    " value=" + PeerText::size(value.getText()));
}

} // namespace zel
