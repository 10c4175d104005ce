#pragma once

#include <set>
#include <string>

#include "toolrun/Stage.h"

// What stands at a stage's name (see Stage), told by the one look that opens
// it: whose it is, whether it is the writer's, and the records it holds.
// A folder at a stage's name is taken for a stage only where it is this
// user's, no other may write in it (as far as its file system keeps modes:
// see FolderModes), and it holds a whole plan or part: the writer's own.
class StageFolder {
public:
    // What open hands on: the stage and its new/ and old/ (-1 where not
    // opened), and the names its plan and part record that stand in them.
    struct Opening {
        int stage = -1;
        int fresh = -1;
        int kept = -1;
        std::set<std::string> planned;
    };

    // Whose the stage is, and whether it is a folder, is told by what was
    // opened, never by another look at the name. A stage of this user's is
    // opened with its new/ and old/; where one of them cannot be, failed,
    // with the reason in why. Whatever it opened is in opening, even where
    // it fails.
    static Stage::Opened open(int folder, const std::string& name, Opening& opening, std::string& why);

    // The stage's part; false where there is no whole part (a run killed
    // before it was written), or one of no form this writer gives.
    static bool readPart(int stage, Stage::Part& part);
    // The part of the stage of that name in the folder, whoever's it is, as
    // far as this user may read it: read whole; none there, as a run killed
    // before it wrote its part leaves it; one that is not whole or of no
    // form the writer gives (a run killed as it wrote it leaves one); or not
    // to be read. And its decision, where the part can be read at all.
    enum class Record { read, none, damaged, unreadable };
    static Record readPartOf(int folder, const std::string& name, Stage::Part& part, Stage::Decision& decision);
};
