/*
 * Runs the preference store against real files in a scratch folder and compares both its answers
 * and the exact bytes of prefs.dat. A test plants a starting file, runs store calls through the
 * fixture in a child process, and then reads the file back in the parent, using its own small
 * encoder for the expected bytes. Store calls inside a child report failure as a returned string,
 * and an empty string means success. Locks taken through a second opening of the folder stand for
 * another process. The decoder is also tested alone, and the last test kills a saving process at
 * random moments.
 */
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "HostileFiles.h"
#include "TestSupport.h"
#include "platform/FolderLock.h"
#include "platform/RefusedFiles.h"
#include "platform/System.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/ScopedEnv.h"
#include "support/ScratchFolder.h"

namespace {

using platformtest::inChild;
using testsupport::pathExists;
using testsupport::readFile;
using testsupport::ScopedEnv;
using testsupport::ScratchFolder;
using testsupport::writeFile;

// Builds one field as the file holds it: a four-byte count, the text, and a closing zero byte. It
// is written apart from the store's own encoder, so an error there cannot also hide in the
// expected bytes.
std::string field(const std::string& text)
{
    // The count includes the closing zero byte, so "ab" counts 3 and an empty text counts 1.
    const std::uint32_t count = static_cast<std::uint32_t>(text.size()) + 1;
    std::string out;
    // The lowest byte goes out first whatever the machine's byte order: a count of 3 becomes 03 00
    // 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((count >> shift) & 0xFF);
    return out + text + std::string(1, '\0');
}

// A record is the key's field followed by the value's, with nothing between or around them. It
// takes 10 bytes more than its two texts, 5 for each field, and the size limits tested further
// down count those bytes too.
std::string record(const std::string& key, const std::string& value)
{
    return field(key) + field(value);
}

// The store loads once per process, so every scenario runs in its own child
// with a fresh user data folder.
class PreferenceStore : public testing::Test {
protected:
    std::string prefsPath() const { return folder / "Vorn/prefs.dat"; }

    // Gives back what the body returned in the child, so callers compare it with an empty string.
    // Changes the body makes to objects in memory stay in the child; only the returned text and
    // the files reach the test.
    std::string run(const std::function<std::string()>& body)
    {
        // The variable must be set before the child starts, because the store in the child finds
        // its folder through it.
        ScopedEnv appData("APPDATA", folder.path.c_str());
        return inChild(body);
    }

    // It belongs to the fixture object, which is made anew for each test. Two runs within one test
    // therefore share the folder, which lets a second process read what a first one saved.
    ScratchFolder folder;
};

// Returns from the enclosing function on failure, so it fits only where a std::string is returned,
// as in the bodies given to run. The do/while wrapper makes it one statement: without it, the else
// after an unbraced CHECK in an if chain would bind to the macro's own if.
#define CHECK(condition)                                                                                           \
    do {                                                                                                           \
        if (!(condition))                                                                                          \
            return std::string("line ") + std::to_string(__LINE__) + ": " #condition;                             \
    } while (0)

TEST_F(PreferenceStore, SingleRecordIsTheTwelveByteExample)
{
    EXPECT_EQ(run([] {
                  zel::Preferences::set(zel::String("ab"), zel::String(""));
                  return std::string();
              }),
              "");
    // The key takes 4 + 2 + 1 = 7 bytes and the empty value 4 + 0 + 1 = 5, which makes 12. The
    // length is passed explicitly because the literal contains zero bytes that would otherwise end
    // it.
    EXPECT_EQ(readFile(prefsPath()), std::string("\x03\0\0\0ab\0\x01\0\0\0\0", 12));
}

TEST_F(PreferenceStore, RecordsAreWrittenInByteOrderOfTheKeys)
{
    EXPECT_EQ(run([] {
                  // The keys are set out of order on purpose. By byte value 'Z' (0x5A) comes
                  // before '_' (0x5F), which comes before 'a' (0x61), so upper case sorts ahead of
                  // the underscore, and "a" ahead of the longer "ab".
                  for (const char* key : {"mapWestern", "b", "ab", "_Language", "a", "Zeppelin"})
                      zel::Preferences::set(zel::String(key), zel::String("1"));
                  return std::string();
              }),
              "");
    EXPECT_EQ(readFile(prefsPath()), record("Zeppelin", "1") + record("_Language", "1") + record("a", "1") +
                                         record("ab", "1") + record("b", "1") + record("mapWestern", "1"));
}

// A default handed to get is only an answer for the caller. It must not enter the file, or a mere
// look at a setting would fix its value.
TEST_F(PreferenceStore, GetOfAnAbsentKeyCreatesTheFolderButNoFile)
{
    EXPECT_EQ(run([] {
                  CHECK(zel::Preferences::get(zel::String("mapChannel"), zel::String("1")) == "1");
                  return std::string();
              }),
              "");
    EXPECT_TRUE(pathExists(folder / "Vorn"));
    EXPECT_FALSE(pathExists(prefsPath()));
}

TEST_F(PreferenceStore, AnEmptyFileIsAnEmptyTableAndStaysUntilTheNextSet)
{
    ::mkdir((folder / "Vorn").c_str(), 0777);
    writeFile(prefsPath(), "");
    EXPECT_EQ(run([this] {
                  CHECK(zel::Preferences::get(zel::String("x"), zel::String("default")) == "default");
                  // Reading must not write: the empty file is still empty after the get, and only
                  // the set that follows fills it.
                  CHECK(readFile(prefsPath()).empty());
                  zel::Preferences::set(zel::String("x"), zel::String("y"));
                  return std::string();
              }),
              "");
    EXPECT_EQ(readFile(prefsPath()), record("x", "y"));
}

TEST_F(PreferenceStore, LaterDuplicateWinsAndIsSavedOnce)
{
    ::mkdir((folder / "Vorn").c_str(), 0777);
    // The duplicate key comes first and is out of order with "a", so the expected file shows both
    // that the second value replaced the first and that the save sorted the table.
    writeFile(prefsPath(), record("k", "first") + record("k", "second") + record("a", "1"));
    EXPECT_EQ(run([] {
                  CHECK(zel::Preferences::get(zel::String("k"), zel::String("")) == "second");
                  zel::Preferences::set(zel::String("z"), zel::String("2"));
                  return std::string();
              }),
              "");
    EXPECT_EQ(readFile(prefsPath()), record("a", "1") + record("k", "second") + record("z", "2"));
}

TEST_F(PreferenceStore, AValueWithAZeroByteIsWrittenWholeAndReadBackCut)
{
    // The explicit length keeps all five bytes, with the zero in the middle. The field written for
    // it has a count of 6.
    const std::string value("ab\0cd", 5);
    EXPECT_EQ(run([&] {
                  zel::Preferences::set(zel::String("k"), zel::String(value));
                  return std::string();
              }),
              "");
    EXPECT_EQ(readFile(prefsPath()), field("k") + field(value));
    // A second child is needed because the first still holds the whole value in its table. Only a
    // fresh load passes through the decoder, which ends a text at its first zero byte.
    EXPECT_EQ(run([] {
                  CHECK(zel::Preferences::get(zel::String("k"), zel::String("")) == "ab");
                  return std::string();
              }),
              "");
}

TEST_F(PreferenceStore, SuspendedSavesWaitForAFlush)
{
    EXPECT_EQ(run([this] {
                  zel::Preferences::set(zel::String("before"), zel::String("1"));
                  // This copy of the file is the reference for the two comparisons below: neither
                  // the suspended sets nor the end of the suspension may change it.
                  const std::string saved = readFile(prefsPath());
                  const bool previous = zel::Preferences::isSaveSuspended();
                  zel::Preferences::setSaveSuspended(true);
                  zel::Preferences::set(zel::String("answer__synchandler__a"), zel::String("x"));
                  zel::Preferences::set(zel::String("answer__synchandler__b"), zel::String("y"));
                  CHECK(zel::Preferences::get(zel::String("answer__synchandler__b"), zel::String("")) == "y");
                  CHECK(readFile(prefsPath()) == saved);
                  // Lifting the suspension does not write by itself. Whoever suspends saves must
                  // call flush afterwards, or the changes stay in memory until something else
                  // saves.
                  zel::Preferences::setSaveSuspended(previous);
                  CHECK(readFile(prefsPath()) == saved);
                  CHECK(zel::Preferences::flush());
                  CHECK(readFile(prefsPath()) == record("answer__synchandler__a", "x") +
                                                      record("answer__synchandler__b", "y") + record("before", "1"));
                  return std::string();
              }),
              "");
}

TEST_F(PreferenceStore, SettingTheSameValueRewritesTheFile)
{
    EXPECT_EQ(run([this] {
                  zel::Preferences::set(zel::String("k"), zel::String("v"));
                  ::unlink(prefsPath().c_str());
                  // The file was removed after the first set, so it can exist again only if this
                  // set writes although the value in the table has not changed.
                  zel::Preferences::set(zel::String("k"), zel::String("v"));
                  CHECK(readFile(prefsPath()) == record("k", "v"));
                  return std::string();
              }),
              "");
}

// No get or set has loaded the table when flush is called. A flush that wrote the still empty
// table would erase the stored record.
TEST_F(PreferenceStore, FlushBeforeAnyUseKeepsTheStoredTable)
{
    ::mkdir((folder / "Vorn").c_str(), 0777);
    writeFile(prefsPath(), record("keep", "me"));
    EXPECT_EQ(run([] {
                  zel::Preferences::flush();
                  return std::string();
              }),
              "");
    EXPECT_EQ(readFile(prefsPath()), record("keep", "me"));
}

// A set whose write failed answers so: the value holds for the run, not in
// the file. In a batch, the batch's finish answers for the write; an inner
// batch leaves it to the outer one.
TEST_F(PreferenceStore, AFailedSaveWarnsKeepsTheOldFileAndTheChange)
{
    // prefs.dat is a non-empty folder here, so nothing can be renamed over it.
    ::mkdir((folder / "Vorn").c_str(), 0777);
    ::mkdir(prefsPath().c_str(), 0777);
    writeFile(prefsPath() + "/inside", "x");
    EXPECT_EQ(run([this] {
                  testing::internal::CaptureStderr();
                  // The store changes its table before it tries the file, so a false answer here
                  // goes together with a get that returns the new value.
                  const bool stored = zel::Preferences::set(zel::String("k"), zel::String("v"));
                  const std::string log = testing::internal::GetCapturedStderr();
                  CHECK(!stored);
                  CHECK(log.find("warning: cannot write " + folder.path + "/Vorn/prefs.dat\n") != std::string::npos);
                  CHECK(zel::Preferences::get(zel::String("k"), zel::String("")) == "v");
                  CHECK(!zel::Preferences::getSaveProblem().isEmpty());
                  testing::internal::CaptureStderr();
                  const bool flushed = zel::Preferences::flush();
                  // These start at the opposite of what is expected, so a call that gave no answer
                  // would fail the checks. The answers are gathered first and checked once both
                  // batches have ended and the captured output has been taken.
                  bool innerFinished = false;
                  bool outerFinished = true;
                  bool heldForTheBatch = false;
                  {
                      zel::Preferences::Batch outer;
                      {
                          zel::Preferences::Batch inner;
                          // Inside a batch a set answers true because the value is only held and
                          // no write has been tried. The failure shows up later, in the outer
                          // batch's finish.
                          heldForTheBatch = zel::Preferences::set(zel::String("b"), zel::String("1"));
                          innerFinished = inner.finish();
                      }
                      outerFinished = outer.finish();
                  }
                  testing::internal::GetCapturedStderr();
                  CHECK(!flushed);
                  CHECK(heldForTheBatch);
                  CHECK(innerFinished);
                  CHECK(!outerFinished);
                  // With both batches gone saving must be on again, even though the outer one's
                  // write failed.
                  CHECK(!zel::Preferences::isSaveSuspended());
                  return std::string();
              }),
              "");
    // The folder standing in for prefs.dat must still hold its content: a failed save may not
    // clear the way for itself.
    EXPECT_EQ(readFile(prefsPath() + "/inside"), "x");
}

// A set that reached the file says so, and so does a batch's finish.
TEST_F(PreferenceStore, AStoredValueIsAnsweredStored)
{
    EXPECT_EQ(run([this] {
                  CHECK(zel::Preferences::set(zel::String("k"), zel::String("v")));
                  zel::Preferences::Batch batch;
                  CHECK(zel::Preferences::set(zel::String("b"), zel::String("1")));
                  // The batch has accepted "b" but the file still holds only "k"; the record
                  // appears there once finish has run.
                  CHECK(readFile(prefsPath()) == record("k", "v"));
                  CHECK(batch.finish());
                  CHECK(readFile(prefsPath()) == record("b", "1") + record("k", "v"));
                  return std::string();
              }),
              "");
}

// A FIFO, a device, a huge file or a folder in place of the file: the table
// starts empty at once, instead of hanging or growing without end.
TEST_F(PreferenceStore, HostileFilesInItsPlaceAreRefusedPromptly)
{
    ::mkdir((folder / "Vorn").c_str(), 0777);
    // The callback answers true when a new child gets the default back, which means the table
    // started empty. A fresh child is needed for each try because the store loads only once per
    // process.
    hostile::expectRefusedPromptly(prefsPath(), std::uint64_t(1) << 30, [this] {
        return run([] {
                   CHECK(zel::Preferences::get(zel::String("x"), zel::String("default")) == "default");
                   return std::string();
               }) == "";
    });
}

TEST_F(PreferenceStore, EmptyApplicationNameWarnsAndUsesTheRoot)
{
    EXPECT_EQ(run([this] {
                  // The name is changed inside the child, so other tests keep theirs. With no name
                  // there is no folder level for it, and prefs.dat lands directly in the user data
                  // folder.
                  zel::System::setAppName(zel::String(""));
                  testing::internal::CaptureStderr();
                  zel::Preferences::set(zel::String("k"), zel::String("v"));
                  const std::string log = testing::internal::GetCapturedStderr();
                  CHECK(log.find("Warning: ZelAppInfo::getAppName() was not set\n") != std::string::npos);
                  CHECK(readFile(folder / "prefs.dat") == record("k", "v"));
                  return std::string();
              }),
              "");
}

// The store a player had is never lost to a file the reader would not take:
// it is kept, byte for byte, before the first write, and what could be read
// of it stays in the table.
TEST_F(PreferenceStore, AFileItCannotReadIsKeptByteForByteBeforeTheNextWrite)
{
    std::string pastTheBound;
    // The loop stops at the first size above the limit, so the file ends on a whole record and
    // only its size can be the reason for refusing it. A record takes about 65,570 bytes, and 256
    // of them pass 16,777,216.
    for (int i = 0; pastTheBound.size() <= zel::Preferences::fileLimit; ++i)
        pastTheBound += record("__synchandler__answer__k" + std::to_string(i), std::string(65536, 'v'));
    // One whole record is followed by two bytes of a key count that needs four. The reader can
    // keep the record but cannot reach the end of the file.
    const std::string damaged = record("mapWestern", "0") + std::string("\x05\0", 2);
    // The aside fields name files beside prefs.dat: earlierAside is there before the run, or null
    // for none, and aside is where the refused bytes must end up. The after field holds the bytes
    // of prefs.dat once the set has been saved.
    struct Case {
        const char* title;
        std::string bytes;
        const char* earlierAside;
        const char* aside;
        std::string after;
        bool touched = false;  // between the read and the write
    };
    // A file past the bound gives the table nothing, so only the new key is saved. A damaged file
    // gives the records before the damage, so mapWestern survives. When the .refused name is
    // taken, the next file gets .refused.2 and the earlier one is left alone.
    const Case cases[] = {
        {"past the reader's bound", pastTheBound, nullptr, "prefs.dat.refused", record("_Language", "fr")},
        {"damaged after a record", damaged, nullptr, "prefs.dat.refused",
         record("_Language", "fr") + record("mapWestern", "0")},
        {"refused before", damaged, "prefs.dat.refused", "prefs.dat.refused.2",
         record("_Language", "fr") + record("mapWestern", "0")},
        {"damaged, then touched", damaged, nullptr, "prefs.dat.refused",
         record("_Language", "fr") + record("mapWestern", "0"), true},
        {"past the reader's bound, then touched", pastTheBound, nullptr, "prefs.dat.refused",
         record("_Language", "fr"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(folder / "Vorn");
        ::mkdir((folder / "Vorn").c_str(), 0777);
        writeFile(prefsPath(), c.bytes);
        const auto inFolder = [this](const char* name) { return folder / (std::string("Vorn/") + name); };
        if (c.earlierAside)
            writeFile(inFolder(c.earlierAside), "earlier");
        EXPECT_EQ(run([this, &c, &inFolder] {
                      testing::internal::CaptureStderr();
                      // This get makes the store load, and so refuse, the file before anything is
                      // written. The check after it shows that reading alone moves and changes
                      // nothing.
                      zel::Preferences::get(zel::String("mapWestern"), zel::String("1"));
                      CHECK(readFile(prefsPath()) == c.bytes);
                      // Touching the file after the refusal makes it look changed while its bytes
                      // are the same. The store must still set it aside and not take it for a new
                      // file that it may replace.
                      CHECK(!c.touched || testsupport::touch(prefsPath()));
                      zel::Preferences::set(zel::String("_Language"), zel::String("fr"));
                      const std::string log = testing::internal::GetCapturedStderr();
                      CHECK(log.find(prefsPath() + " could not be read, so it is kept as " + inFolder(c.aside)) !=
                            std::string::npos);
                      return std::string();
                  }),
                  "");
        // The comparison is made inside EXPECT_TRUE so that a failure prints the short message and
        // not two texts of 16 MB.
        EXPECT_TRUE(readFile(inFolder(c.aside)) == c.bytes) << "the kept file differs";
        EXPECT_EQ(readFile(prefsPath()), c.after);
        if (c.earlierAside) {
            EXPECT_EQ(readFile(inFolder(c.earlierAside)), "earlier");
        }
    }
}

// A refusal that reading the same file again does not repeat (a read error,
// say) ends when the file is read well: the next save replaces it.
TEST_F(PreferenceStore, AFileReadWellIsNeverSetAside)
{
    ::mkdir((folder / "Vorn").c_str(), 0777);
    writeFile(prefsPath(), record("mapWestern", "0"));
    EXPECT_EQ(run([this] {
                  // The path is marked as refused before the store has loaded. The good read that
                  // follows has to clear the mark, or the next save would move a sound file to
                  // .refused.
                  zel::RefusedFiles::note(zel::String(prefsPath()));
                  CHECK(zel::Preferences::get(zel::String("mapWestern"), zel::String("1")) == "0");
                  zel::Preferences::set(zel::String("_Language"), zel::String("fr"));
                  return std::string();
              }),
              "");
    EXPECT_EQ(readFile(prefsPath()), record("_Language", "fr") + record("mapWestern", "0"));
    EXPECT_FALSE(pathExists(prefsPath() + ".refused"));
}

TEST_F(PreferenceStore, ASetThatWouldTakeTheFilePastTheReadersBoundIsRefused)
{
    EXPECT_EQ(run([] {
                  testing::internal::CaptureStderr();
                  zel::Preferences::set(zel::String("mapWestern"), zel::String("0"));
                  // The value alone is as large as the whole file may be. With 3 bytes of key and
                  // 10 of framing the record takes 16,777,216 + 13 = 16,777,229 bytes, the number
                  // expected in the log.
                  CHECK(!zel::Preferences::set(zel::String("big"), zel::String(std::string(zel::Preferences::fileLimit, 'b'))));
                  const std::string log = testing::internal::GetCapturedStderr();
                  CHECK(log.find("Not stored: a record of 16777229 bytes would take prefs.dat past 16777216 bytes") !=
                        std::string::npos);
                  // Unlike a set whose write failed, a refused one leaves no trace in the table.
                  // Otherwise each later save would carry the oversized record and fail too, and
                  // the small set below could not succeed.
                  CHECK(zel::Preferences::get(zel::String("big"), zel::String("absent")) == "absent");
                  CHECK(zel::Preferences::set(zel::String("small"), zel::String("1")));
                  return std::string();
              }),
              "");
    EXPECT_EQ(readFile(prefsPath()), record("mapWestern", "0") + record("small", "1"));
}

TEST_F(PreferenceStore, ARecordLargerThanItMayTakeIsDroppedAndOnlyItsKeyLogged)
{
    ::mkdir((folder / "Vorn").c_str(), 0777);
    writeFile(prefsPath(), record("big", "s3cr3t-value") + record("fits", "s3cr3t"));
    EXPECT_EQ(run([] {
                  bool dropped[3] = {};
                  const std::string log = testsupport::capturedLog("Preferences", 3, [&dropped] {
                      // The record takes 3 + 12 + 10 = 25 bytes, one more than allowed. The next
                      // one takes 4 + 6 + 10 = 20 and is allowed 20, so a record exactly at its
                      // limit stays. An absent key answers false even for a limit of 0.
                      dropped[0] = zel::Preferences::dropIfLarger(zel::String("big"), 24);
                      dropped[1] = zel::Preferences::dropIfLarger(zel::String("fits"), 20);
                      dropped[2] = zel::Preferences::dropIfLarger(zel::String("absent"), 0);
                  });
                  CHECK(dropped[0] && !dropped[1] && !dropped[2]);
                  CHECK(log.find("Dropped big: its record of 25 bytes passes the 24 it may take") != std::string::npos);
                  // Values may be private, so the log names the key and the sizes only. Both
                  // values begin with this text, so one search covers them.
                  CHECK(log.find("s3cr3t") == std::string::npos);
                  CHECK(zel::Preferences::get(zel::String("big"), zel::String("absent")) == "absent");
                  return std::string();
              }),
              "");
    // No set follows the drop, so the drop itself must have saved the file.
    EXPECT_EQ(readFile(prefsPath()), record("fits", "s3cr3t"));
}

// A table read while another process wrote the file (a copy that stood down
// until the other ended) is read again before it is written: what the other
// kept stays, with what this run set or dropped and did not write on top;
// what this run wrote before does not come back over the other's.
TEST_F(PreferenceStore, ATableReadAgainKeepsWhatAnotherWroteAndThisRunsUnwrittenChanges)
{
    ::mkdir((folder / "Vorn").c_str(), 0777);
    writeFile(prefsPath(), record("dropped", "1") + record("theirs", "1") + record("written", "first"));
    EXPECT_EQ(run([this] {
                  CHECK(zel::Preferences::set(zel::String("written"), zel::String("mine")));
                  // The store holds the folder's lock after its first save. It has to let go here,
                  // or the flock below would fail at once because of LOCK_NB.
                  zel::FolderLock::releaseAll();
                  testing::internal::CaptureStderr();
                  {
                      // Another opening's lock: to the store, another process holds the folder.
                      const int other = ::open((folder / "Vorn").c_str(), O_RDONLY | O_DIRECTORY);
                      // An flock lock belongs to the opening and not to the process, so this
                      // second descriptor shuts out the store even within the same process.
                      // Closing it releases the lock.
                      CHECK(other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) == 0);
                      const bool set = zel::Preferences::set(zel::String("own"), zel::String("1"));
                      // The drop answers true although it could not be written: it took effect in
                      // the table. A limit of 0 drops whatever record is there, since even an
                      // empty one takes 10 bytes.
                      const bool dropped = zel::Preferences::dropIfLarger(zel::String("dropped"), 0);
                      writeFile(prefsPath(),
                                record("dropped", "1") + record("theirs", "2") + record("written", "theirs"));
                      ::close(other);
                      CHECK(!set && dropped);
                  }
                  testing::internal::GetCapturedStderr();
                  zel::Preferences::readAgain();
                  const auto get = [](const char* key) {
                      return zel::Preferences::get(zel::String(key), zel::String("absent")).getText();
                  };
                  CHECK(get("theirs") == "2");
                  // This run's "mine" reached the file before the other process wrote, so it is no
                  // longer a pending change and the other's value stands. The set of "own" and the
                  // drop never reached the file, so they are applied on top.
                  CHECK(get("written") == "theirs");
                  CHECK(get("own") == "1");
                  CHECK(get("dropped") == "absent");
                  CHECK(zel::Preferences::set(zel::String("more"), zel::String("1")));
                  return std::string();
              }),
              "");
    EXPECT_EQ(readFile(prefsPath()),
              record("more", "1") + record("own", "1") + record("theirs", "2") + record("written", "theirs"));
}

// The file as another process writes it: a new file renamed over the name,
// with the entries given put in (an empty value drops the key).
void writeAsAnotherProcess(const std::string& path, const std::map<std::string, std::string>& changes)
{
    std::map<zel::String, zel::String> table;
    // The other process starts from what the file holds now, so keys it does not name stay as they
    // are. When there is no file yet it starts from an empty table.
    zel::Preferences::decode(readFile(path), table);
    for (const auto& [key, value] : changes) {
        if (value.empty())
            table.erase(zel::String(key));
        else
            table[zel::String(key)] = zel::String(value);
    }
    // The table is written under another name and then renamed, so a reader finds either the whole
    // old file or the whole new one.
    writeFile(path + ".other", zel::Preferences::encode(table));
    std::rename((path + ".other").c_str(), path.c_str());
}

// A change this window could not write (another process held the folder) is
// written once it can be, but not over a later choice the other process made
// for the same key and kept: what the file holds for the key is compared with
// what it held when this window's change was made, at every look between.
TEST_F(PreferenceStore, AChangeNotWrittenYetGivesWayToALaterChoiceKeptElsewhere)
{
    // One event in the order the test plays it: a set or a drop by this process, a write by the
    // other, or a poll by this one. Key and value have defaults so that a poll needs neither.
    struct Step {
        enum Kind { mine, dropMine, theirs, poll } kind;
        const char* key = "";
        const char* value = "";
    };
    using S = Step;
    struct Case {
        const char* title;
        std::vector<Step> steps;
        // What ends the wait: a setting changed, or the table read again.
        bool readAgain;
        std::map<std::string, std::string> after;
        bool noFileAtStart = false;
    };
    const std::map<std::string, std::string> atStart = {{"mapWestern", "1"}, {"big", "0123456789"}, {"k", "a"}};
    // Take the first case: the file holds 1 when this window sets 0. The other writes 0, and the
    // poll sees that 0 differs from 1, so the pending change gives way for good. When the other
    // writes 1 again it stays. Without the poll between, the file would look untouched and the
    // pending 0 would go over it. If the other changed the key before the change here, the
    // comparison starts from that newer value, so the change here is kept.
    const Case cases[] = {
        {"turned off here, then off and on there",
         {{S::mine, "mapWestern", "0"}, {S::theirs, "mapWestern", "0"}, {S::poll}, {S::theirs, "mapWestern", "1"},
          {S::poll}},
         false,
         {{"big", "0123456789"}, {"k", "a"}, {"mapChannel", "0"}, {"mapWestern", "1"}}},
        {"turned off here, then off and on there, read again",
         {{S::mine, "mapWestern", "0"}, {S::theirs, "mapWestern", "0"}, {S::poll}, {S::theirs, "mapWestern", "1"},
          {S::poll}},
         true,
         {{"big", "0123456789"}, {"k", "a"}, {"mapWestern", "1"}}},
        {"changed there after the change here",
         {{S::mine, "k", "mine"}, {S::theirs, "k", "theirs"}},
         false,
         {{"big", "0123456789"}, {"k", "theirs"}, {"mapChannel", "0"}, {"mapWestern", "1"}}},
        {"other keys changed there",
         {{S::mine, "mapWestern", "0"}, {S::theirs, "k", "theirs"}, {S::poll}, {S::theirs, "new", "1"}},
         true,
         {{"big", "0123456789"}, {"k", "theirs"}, {"mapWestern", "0"}, {"new", "1"}}},
        {"changed there before the change here, unseen here",
         {{S::theirs, "mapWestern", "0"}, {S::mine, "mapWestern", "1"}},
         false,
         {{"big", "0123456789"}, {"k", "a"}, {"mapChannel", "0"}, {"mapWestern", "1"}}},
        {"given way, then changed here again",
         {{S::mine, "mapWestern", "0"}, {S::theirs, "mapWestern", "0"}, {S::poll}, {S::mine, "mapWestern", "1"}},
         true,
         {{"big", "0123456789"}, {"k", "a"}, {"mapWestern", "1"}}},
        {"changed twice here, nothing there",
         {{S::mine, "mapWestern", "0"}, {S::poll}, {S::mine, "k", "b"}, {S::mine, "mapWestern", "1"},
          {S::mine, "mapWestern", "0"}},
         true,
         {{"big", "0123456789"}, {"k", "b"}, {"mapWestern", "0"}}},
        {"dropped here, changed there", {{S::dropMine, "big"}, {S::theirs, "big", "x"}}, true,
         {{"big", "x"}, {"k", "a"}, {"mapWestern", "1"}}},
        {"dropped here, the same there", {{S::dropMine, "big"}, {S::poll}, {S::theirs, "k", "b"}}, true,
         {{"k", "b"}, {"mapWestern", "1"}}},
        {"set here, dropped there", {{S::mine, "big", "1"}, {S::theirs, "big", ""}}, true,
         {{"k", "a"}, {"mapWestern", "1"}}},
        {"no file yet, then off and on there",
         {{S::mine, "mapWestern", "0"}, {S::theirs, "mapWestern", "0"}, {S::poll}, {S::theirs, "mapWestern", "1"},
          {S::poll}},
         false,
         {{"mapChannel", "0"}, {"mapWestern", "1"}},
         true},
        {"no file yet, then another key there",
         {{S::mine, "mapWestern", "0"}, {S::theirs, "k", "b"}, {S::poll}},
         false,
         {{"k", "b"}, {"mapChannel", "0"}, {"mapWestern", "0"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(folder / "Vorn");
        ::mkdir((folder / "Vorn").c_str(), 0777);
        if (!c.noFileAtStart)
            writeAsAnotherProcess(prefsPath(), atStart);
        EXPECT_EQ(run([this, &c] {
                      // Loads the table before the other process does anything, so later
                      // differences in the file are changes the store has yet to notice.
                      zel::Preferences::get(zel::String("k"), zel::String(""));
                      testing::internal::CaptureStderr();
                      // Another opening's lock: to the store, another process holds the folder.
                      const int other = ::open((folder / "Vorn").c_str(), O_RDONLY | O_DIRECTORY);
                      CHECK(other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) == 0);
                      // The lock is held through all the steps, so every set here must answer
                      // false and its change must wait.
                      for (const Step& step : c.steps) {
                          if (step.kind == Step::mine)
                              CHECK(!zel::Preferences::set(zel::String(step.key), zel::String(step.value)));
                          else if (step.kind == Step::dropMine)
                              CHECK(zel::Preferences::dropIfLarger(zel::String(step.key), 0));
                          else if (step.kind == Step::theirs)
                              writeAsAnotherProcess(prefsPath(), {{step.key, step.value}});
                          else
                              zel::Preferences::poll();
                      }
                      ::close(other);
                      // Both ways must write the waiting changes. The set also adds mapChannel,
                      // which is why the cases that end with it expect that key as well.
                      if (c.readAgain)
                          zel::Preferences::readAgain();
                      else
                          CHECK(zel::Preferences::set(zel::String("mapChannel"), zel::String("0")));
                      testing::internal::GetCapturedStderr();
                      std::map<zel::String, zel::String> file;
                      CHECK(zel::Preferences::decode(readFile(prefsPath()), file));
                      std::map<std::string, std::string> written;
                      for (const auto& [key, value] : file) {
                          written[key.getText()] = value.getText();
                          // The table in memory must agree with the file for each key written, so
                          // a change that gave way is gone from both.
                          CHECK(zel::Preferences::get(key, zel::String("")) == value);
                      }
                      // Comparing whole maps also catches a key that should have been dropped but
                      // is still in the file.
                      CHECK(written == c.after);
                      return std::string();
                  }),
                  "");
    }
}

// A save or a reading again that cannot read the file whole at that moment
// (something else put in its place) keeps the table it holds, with this
// run's change: what was read at the start is not lost. The file the save
// could not read is set aside, and a look once a frame passes it by at once.
TEST_F(PreferenceStore, AFileUnreadableWhenReadAgainTakesNothingFromTheTable)
{
    const std::string atStart = record("_Language", "de") + record("mapWestern", "0");
    // The readable record says 1 where the table holds 0. The file expected at the end has 0,
    // which shows that nothing is taken from a file that cannot be read to its end.
    const std::string damaged = record("mapWestern", "1") + std::string("\x05\0", 2);
    struct Case {
        const char* title;
        hostile::Kind kind;
        std::string bytes;
    };
    // The last two cases have an empty reason, which keeps them from being planted as hostile
    // files: one writes its bytes instead, and the other leaves the path empty.
    const Case cases[] = {
        {"a FIFO", hostile::fifo, ""},
        {"a link to a device", hostile::deviceLink, ""},
        {"past the bound", hostile::overBound, ""},
        {"damaged", {"damaged bytes", ""}, damaged},
        {"gone", {"nothing", ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::remove_all(folder / "Vorn");
        ::mkdir((folder / "Vorn").c_str(), 0777);
        writeFile(prefsPath(), atStart);
        EXPECT_EQ(run([this, &c] {
                      const auto get = [](const char* key) {
                          return zel::Preferences::get(zel::String(key), zel::String("absent")).getText();
                      };
                      // The table must be loaded from the good file before that file is replaced,
                      // since this is what later failures to read have to preserve.
                      CHECK(get("mapWestern") == "0");
                      ::unlink(prefsPath().c_str());
                      if (!c.bytes.empty())
                          writeFile(prefsPath(), c.bytes);
                      else if (c.kind.reason[0] != '\0')
                          CHECK(hostile::plant(c.kind, prefsPath(), zel::Preferences::fileLimit));
                      testing::internal::CaptureStderr();
                      zel::Preferences::readAgain();
                      const bool kept = get("_Language") == "de" && get("mapWestern") == "0";
                      {
                          const int other = ::open((folder / "Vorn").c_str(), O_RDONLY | O_DIRECTORY);
                          const bool held = other >= 0 && ::flock(other, LOCK_EX | LOCK_NB) == 0;
                          const bool refused = !zel::Preferences::set(zel::String("mapChannel"), zel::String("0"));
                          const bool prompt = hostile::returnsPromptly([] { zel::Preferences::poll(); }, prefsPath());
                          ::close(other);
                          CHECK(held && refused && prompt);
                      }
                      // With the lock gone this set goes through, and its 1 replaces the 0 that
                      // was waiting for the same key.
                      CHECK(zel::Preferences::set(zel::String("mapChannel"), zel::String("1")));
                      testing::internal::GetCapturedStderr();
                      CHECK(kept);
                      return std::string();
                  }),
                  "");
        EXPECT_EQ(readFile(prefsPath()), record("_Language", "de") + record("mapChannel", "1") + record("mapWestern", "0"));
        // Only the case with bytes of its own has a known content to look for in the file set
        // aside.
        if (!c.bytes.empty()) {
            EXPECT_EQ(readFile(prefsPath() + ".refused"), c.bytes);
        }
    }
}

// Decoding works on bytes alone and touches no loaded store, so these cases need no child process.
TEST(PreferencesDecode, BadBytesYieldTheRecordsBeforeThem)
{
    const std::string good = record("a", "1") + record("b", "2");
    struct DecodeCase {
        const char* title;
        std::string bytes;
        std::map<std::string, std::string> expected;
    };
    // A field is accepted only if its whole count fits in what is left: a count of 5 with 4 bytes
    // remaining ends the reading. A count of 0 gives an empty text and moves on by the four count
    // bytes alone. With a count of 2, "ab" without a zero byte is taken whole, while "k", zero,
    // "junk" gives "k" and the reader still skips all seven bytes.
    const DecodeCase cases[] = {
        {"whole", good, {{"a", "1"}, {"b", "2"}}},
        {"cut inside a key count", good + std::string("\x05\0", 2), {{"a", "1"}, {"b", "2"}}},
        {"cut inside the key", good + field("ccc").substr(0, 6), {{"a", "1"}, {"b", "2"}}},
        {"value missing", good + field("c"), {{"a", "1"}, {"b", "2"}}},
        {"cut inside the value", good + field("c") + field("value").substr(0, 7), {{"a", "1"}, {"b", "2"}}},
        {"count runs past the end", std::string("\xFF\xFF\xFF\xFF", 4) + "abc", {}},
        {"count one past the end", std::string("\x05\0\0\0abc\0", 8), {}},
        {"count zero", std::string(4, '\0') + field("v"), {{"", "v"}}},
        {"no zero byte inside the count", std::string("\x02\0\0\0ab", 6) + field("v"), {{"ab", "v"}}},
        {"text up to its first zero byte", field(std::string("k\0junk", 6)) + field("v"), {{"k", "v"}}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.title);
        std::map<zel::String, zel::String> table;
        zel::Preferences::decode(c.bytes, table);
        std::map<std::string, std::string> got;
        for (const auto& entry : table)
            got[entry.first.getText()] = entry.second.getText();
        EXPECT_EQ(got, c.expected);
    }
}

// Strictly parses a whole prefs.dat: every field complete, nothing left over.
bool parseExactly(const std::string& bytes, std::map<std::string, std::string>& table)
{
    std::size_t pos = 0;
    std::string previousKey;
    bool first = true;
    while (pos < bytes.size()) {
        std::string texts[2];
        for (std::string& text : texts) {
            // The position never passes the end, so the subtraction cannot wrap. This check must
            // come before the next one, which subtracts 4 more.
            if (bytes.size() - pos < 4)
                return false;
            std::uint32_t count = 0;
            // Reads from the highest byte down, so 03 00 00 00 gives 3. The cast to unsigned char
            // keeps bytes of 0x80 and above from being extended with sign bits.
            for (int i = 3; i >= 0; --i)
                count = (count << 8) | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)]);
            if (count == 0 || count > bytes.size() - pos - 4 || bytes[pos + 4 + count - 1] != '\0')
                return false;
            text = bytes.substr(pos + 4, count - 1);
            pos += 4 + count;
        }
        // Keys must strictly ascend, which rules out duplicates as well as a wrong order.
        if (!first && !(previousKey < texts[0]))
            return false;
        first = false;
        previousKey = texts[0];
        table[texts[0]] = texts[1];
    }
    return true;
}

// Ties the payload's length to the counter, so a file that mixes two saves can be recognised.
// Counter 6 gives 20000 and counter 7 gives 7: each save differs greatly in size from the one
// before, and a short file written over a long one would leave a tail behind.
std::size_t payloadLength(int counter)
{
    return counter % 2 == 0 ? 20000 : static_cast<std::size_t>(counter % 97);
}

// The parent never uses the store itself, so each forked child loads the file afresh and counts on
// from what the last round left. A killed child may lose its latest save, but the file must be
// whole.
TEST_F(PreferenceStore, AKilledSaverLeavesTheOldOrTheNewFileNeverAShortOne)
{
    ScopedEnv appData("APPDATA", folder.path.c_str());
    // The fixed seed gives the same series of delays in every run, though the point each one hits
    // still depends on the machine.
    std::mt19937 random(20240611);
    for (int round = 0; round < 40; ++round) {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(started[0]);
            const int start = zel::Preferences::get(zel::String("counter"), zel::String("0")).toInt();
            for (int counter = start + 1;; ++counter) {
                // Both keys must reach the file in one write. If each set saved by itself, a kill
                // between them would leave a new counter beside an old payload, and the length
                // check would fail on a file that is not damaged.
                zel::Preferences::setSaveSuspended(true);
                zel::Preferences::set(zel::String("counter"), zel::String(counter));
                zel::Preferences::set(zel::String("payload"), zel::String(std::string(payloadLength(counter), 'p')));
                zel::Preferences::flush();
                // Tells the parent that the first save of this round is done. On failure the child
                // leaves with _exit, so it does not run the exit handlers it inherited from the
                // test program.
                if (counter == start + 1 && ::write(started[1], "s", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(started[1]);
        // Kill somewhere in the saves that follow the first one, however slow
        // the disk is at the moment.
        char signal = 0;
        // Waits for that first save, so there is a file to examine even in the first round. The
        // parent has closed its own writing end, so if the child dies early the read returns 0 and
        // fails the test instead of waiting forever.
        ASSERT_EQ(::read(started[0], &signal, 1), 1);
        ::close(started[0]);
        // The delay runs from 0 to 14,999 microseconds, which spreads the kills over different
        // points of the saves.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 15000));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it is gone before the file is read and before the next
        // round starts another saver.
        int status = 0;
        ::waitpid(child, &status, 0);

        std::map<std::string, std::string> table;
        const std::string bytes = readFile(prefsPath());
        ASSERT_TRUE(parseExactly(bytes, table)) << "round " << round << ": damaged file of " << bytes.size() << " bytes";
        ASSERT_EQ(table.size(), 2u);
        const int counter = std::atoi(table["counter"].c_str());
        // The counter read from the file says how long the payload beside it must be, so this
        // shows that both come from the same save.
        EXPECT_EQ(table["payload"].size(), payloadLength(counter)) << "round " << round;
    }
}

} // namespace
