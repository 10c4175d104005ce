#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "foundation/String.h"
#include "online/HTTPCallback.h"
#include "online/HTTPRequest.h"
#include "platform/Timer.h"
#include "render/UpdateObject.h"

namespace zel {

class State;

// The highscore and restore synchronisation: usage counters, registered
// fields and the server's answers live in the preference store and travel to
// the sync server in signed POST requests, every updateTime seconds while
// enabled and on demand. One object for the run, created on first use; only
// menu-script commands switch it on.
//
// Its lines show a key of an answer only when it is a name of the program's
// own (the identity's, a registered field's), and values only as sizes.
//
// Preference keys: "__synchandler__" + "internal__" / "answer__" / "field__"
// + a name; a field's changed mark is "_rc_" + the field's key.
class SyncHandler : public HTTPCallback, public UpdateObject {
public:
    struct FieldRecord {
        String id;
        String value;
        int type = 0;
        int mode = 0;
    };

    // At most this many answer keys (and fields not registered) one answer may
    // store, and the store may hold from all answers together.
    static constexpr int maxStoredAnswerKeys = 64;
    // What all answers together may keep in the store, fields included, in
    // bytes of the preference file.
    static constexpr std::size_t maxStoredAnswerBytes = std::size_t(1) << 20;
    // The install identity ("installId", "installChk"), which every request
    // sends back, is not one of those keys: each of its two records has this
    // many of the bytes above kept for it, and may take no more.
    //
    // An older store kept values of any size. A request carries none larger
    // than it may now be: a record of the identity past this, registered
    // fields together past the bytes above less the identity's room, or one
    // of the handler's own counters and dates past 256 bytes is dropped from
    // the store instead, and the store's log line names its key.
    static constexpr std::size_t maxIdentityRecordBytes = 1024;

    ~SyncHandler() override;
    SyncHandler(const SyncHandler&) = delete;
    SyncHandler& operator=(const SyncHandler&) = delete;

    void onAnswer(String answer, String identifier, bool success) override;
    void update() override;
    virtual void doSync();
    virtual void buildRequest();
    virtual String typeLetter(int type);
    virtual String modeLetter(int mode);

    static SyncHandler* getInstance();

    static void enable(bool on);
    // Syncs when the last sync of this run started more than seconds ago; -1 always.
    static void syncNow(int seconds);
    static void syncNowImportant();
    static void restoreBy(const String& id1, const String& id2, const String& id3, const String& id4,
                          const String& id5);
    static void setUpdateTime(int seconds);
    static void excludeState(const String& stateName);
    // True when the id was new.
    static bool registerField(const String& id, int type, int mode);
    static String getField(const String& id);
    static bool setField(const String& id, const String& value);
    // Needs only the preference store; creates no handler.
    static void recordAppStart();
    static String restoreAnswers(const String& key);
    static String getAppName();
    static void setAppName(const String& name);

    // The server, a setting of the program; with no host a sync sends nothing.
    static void setServer(const String& host, int port);
    static String getServerHost();

    // "2016-03-07" and "2016-03-07_09:05:30", local time of the wall clock.
    static String todayText();
    static String nowText();
    static String encodeFieldValue(int type, const String& value);
    static String decodeFieldValue(int type, const String& value);

    // Calls visit with each piece of an answer's body from its first
    // "SYNC_START" on, split at the piece's first "=" into key and value; false,
    // and no call, unless a "SYNC_END" follows that "SYNC_START".
    using PieceVisitor = std::function<void(std::string_view key, std::string_view value)>;
    static bool readAnswer(std::string_view body, const PieceVisitor& visit);

    bool isEnabled() const { return enabled; }
    HTTPRequest& getRequest() { return request; }

private:
    struct AnswerRoom;
    SyncHandler();
    void storeAnswerPiece(std::string_view key, std::string_view value, AnswerRoom& room);
    AnswerRoom measureRoom() const;

    bool enabled = false;
    bool taskAdded = false;
    std::map<String, FieldRecord*> fields;
    HTTPRequest request;
    Timer syncTimer;
    int updateTime = 300;
    std::vector<State*> excludedStates;
    Timer usageTimer;
    String appName;
    bool gameCenterRegistered = false;
    bool restorePending = false;
    String restoreIds[5];
    // The values the running request carries, to clear the changed marks of
    // those still unchanged once its answer arrives.
    std::map<String, String> sentValues;

    static SyncHandler* instance;
};

} // namespace zel
