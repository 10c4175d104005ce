#pragma once

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "career/Database.h"
#include "career/SaveGame.h"
#include "platform/AtomicFile.h"
#include "platform/FileMove.h"
#include "platform/FolderLock.h"
#include "platform/TestSupport.h"

// A save stopped at a step of its store as a kill stops it, and what the next
// start makes of what it left.
namespace careertest {

// As the next start does: the user folder held, the save and its backup
// judged whole as load reads them.
inline void recoverSavesAsAtStart(const std::string& savePath)
{
    testing::internal::CaptureStderr();
    zel::AtomicFile::recoverLeftFiles(zel::String(savePath), {SaveGame::isWhole, SaveGame::largestFile},
                                      {savePath + ".bak"}, zel::AtomicFile::FreeName::takesALeftFile,
                                      zel::String(savePath + ".bak"));
    zel::AtomicFile::recoverLeftFiles(zel::String(savePath + ".bak"), {SaveGame::isWhole, SaveGame::largestFile},
                                      {savePath}, zel::AtomicFile::FreeName::staysFree);
    testing::internal::GetCapturedStderr();
    zel::FolderLock::releaseAll();
}

inline zel::AtomicFile::Step stopStep = zel::AtomicFile::Step::closed;

// A store of the save in a child, the child ended at the step as a kill
// would end it; false where the store never reached the step.
inline bool storeStoppedAt(zel::AtomicFile::Step step, Database& db, const zel::FileMove::Lacking& lacking = {})
{
    stopStep = step;
    return platformtest::inChild([&] {
               zel::FileMove::pretendLacking(lacking);
               zel::AtomicFile::setStepHook([](zel::AtomicFile::Step reached, const std::string&) {
                   if (reached == stopStep)
                       ::_exit(0);
               });
               testing::internal::CaptureStderr();
               SaveGame::store(db, SaveGame::defaultName);
               return std::string("not stopped");
           }) == "";
}

} // namespace careertest
