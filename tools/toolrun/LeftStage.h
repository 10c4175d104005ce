#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "toolrun/LeftCommits.h"
#include "toolrun/Stage.h"
#include "toolrun/StageFolder.h"

class HeldFolder;

// A stage no run of this user's mends, found in a folder a run holds:
// another user's, or one others may write in (as a tree killed on a disk
// that keeps no modes shows its stages once moved or copied with its modes),
// and what its record tells. One that holds a record of a set is that set's
// share, known by the stage's name like every share: never one gone, nor one
// in a folder the run does not hold. One that holds none stands for no share
// of a set: a folder put at the name of a set's stage is no part of it.
class LeftStage {
public:
    LeftStage(std::size_t folder, const HeldFolder& held, const std::string& name, Stage::Opened opened);

    const std::string& name() const { return stageName; }
    bool isShare() const { return record != StageFolder::Record::none; }

    // A share of the same set, in a folder the run holds, that is this
    // user's: shown as a run names it.
    struct Own {
        std::size_t folder;
        std::string shown;
        std::set<std::string> names;
        bool mayHaveTakenAName;
    };

    // The stages of one set that no run of this user's mends, and its shares
    // this user's runs could, judged together and left as they are, as none
    // can be finished or put back without the others. Each is named with
    // what to do, every line naming every stage of the set to close, so that
    // whichever a developer follows the next run finds the set whole to mend,
    // or says again what stands in its way. Where any share may have given a
    // name its file, or cannot tell, the set may be half in, whoever's its
    // stages seem and whatever their modes show: no run writes a name of it
    // (one that would stand over it half in, or, once the stage's own run
    // puts the set back for the name written, keep the set's bytes among
    // names that hold none of them), nor anything in the folder of a share
    // whose names cannot be told; halfIn says so, with words that name every
    // stage to close. Where none may have, the run is free: a set its run had
    // decided is then dropped, as the run that mends it puts it back for the
    // names written meanwhile, and the words say so. A set whose stages are
    // not all one user's, as its run made them, is finished by no user's run:
    // the words say so, and promise nothing of the next run.
    static void leave(const std::vector<const LeftStage*>& stages, const std::vector<Own>& ours,
                      const std::vector<HeldFolder*>& folders, std::vector<LeftCommits::HalfIn>& halfIn);

private:
    std::size_t folder;  // among those the run holds
    std::string stageName;
    bool open;  // others may write in it; else another user's
    StageFolder::Record record = StageFolder::Record::none;
    Stage::Part part;
    // Whether it may have given a name of its part its file, and whether
    // which names did cannot be told.
    bool taken = false;
    bool unknown = false;
};
