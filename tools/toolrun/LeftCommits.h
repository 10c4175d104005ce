#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

class HeldFolder;

// What killed runs left in the output folders a run holds, mended before the
// run writes there: a stage whose set was never decided (a run killed while
// it wrote its files) is removed, and a decided set is finished as decided.
// A set is rolled forward rather than back once decided, because every one
// of its files was whole before the decision and finishing needs only
// renames of the stage's own files, which a kill during the mend leaves for
// the next run to go on with. Only a name that refuses its file turns a set
// back.
//
// Every name of the set is looked at before any is changed. Where one holds
// a file put there since, which the set may not replace, the set is turned
// back, as a commit turns back that sees a name refuse its file: each name
// gets back what it held, or keeps a file put there since. Where it cannot
// be put back whole either (a kept file that is not the one recorded, a name
// whose file could not be kept, a share that has taken its names already),
// or where the stage holds other files than its record names, nothing is
// changed: the stage stays as the killed run left it, and the run writes
// nothing. A kill during the mend leaves a decision the next run goes on
// with.
//
// A decided set across folders is finished or put back only by a run that
// holds every folder in which a share of it still has names to change: one
// that holds some of them leaves the set as the kill left it and says so; it
// writes nothing where a share in its folders still waits for files, which
// would stand half in the set and half in this run's, and goes on where its
// shares there are done. Once every name of the set holds what its decision
// gives it, the lead's stage is marked settled before any stage goes, and is
// then removed without looking for its followers. A lead's stage goes only
// after its followers', decided or not: while a follower's may remain, a
// lead's keeps its record. A follower whose lead's folder, held or not,
// holds nothing of the set any more (a backup put back over the follower's,
// a folder copied alone) is finished as decided where it took a name, as a
// stage that has taken a name is decided; one none of whose names waits for
// its file any more, which no run can put back without its lead, is
// removed, and its names keep what they hold; one that took none and waits
// cannot tell whether its set was decided, and is left with the run writing
// nothing until it is removed by hand. Its shares are known by the stage's
// name, drawn at random for the set, in a stage of the writer's among the
// folders a run holds, never by the number a folder had on its device nor by
// the paths its part records: a tree moved keeps its shares together, and a
// copy's shares are the copy's.
// A path recorded is looked at only for a share in none of the folders a run
// holds; anything else at that name in another folder stands for no share.
//
// Nothing is taken for a killed run's in a folder that cannot be locked: a
// run there may still be writing. Only a stage of the writer's is mended (see
// StageFolder): another user's, whether this user may open it or not, one
// that others may write in, a link or a file at a stage's name, and a folder
// of this user's without the writer's record are each named and left as they
// are, and the run goes on; an empty one is removed. One of the first two
// that holds a record of a set is that set's share like any other (see
// LeftStage): the set is judged whole, its other shares here are left as they
// are with it, and each is said with what to do, every line naming every
// stage of the set to close, and what the set's records tell: one none of
// whose names took a file leaves the run free, and its killed run's set is
// dropped where a run writes one of its names before it is mended. But
// whoever's a stage seems and whatever its modes show, a set half in is
// never written over: where a share of it may have given a name its file,
// the run writes no name of that set, and where a share's record cannot be
// read, or is damaged beside its decision, nothing in its folder (see
// HalfIn). What stands at the name is told by the one look that opened it. A
// stage of this user's that cannot be opened is not passed by: the run
// writes nothing.
class LeftCommits {
public:
    // Names of a folder the run may not write: those of a set a killed run
    // had begun to give its files, a stage of which no run of this user's
    // mends, or, where a share's record cannot be read or is damaged beside
    // its decision, every name of its folder. why tells which stages, and
    // what to do: every stage of the set to close.
    struct HalfIn {
        std::size_t folder;  // among those mend was given
        std::set<std::string> names;
        bool everyName;
        std::string why;
    };

    // Says on standard error what it did, names escaped. False, with the
    // reason in error, where a stage cannot be mended: the stage then stays
    // as it is, and the run writes nothing. Where it leaves a set with a
    // stage of another user's, or one that others may write in, as it is,
    // the names of that set that may be half in are in halfIn.
    static bool mend(std::vector<HeldFolder*>& folders, std::vector<HalfIn>& halfIn, std::string& error);

    // The folder's name in what a run says, and a name in it.
    static std::string shownIn(const HeldFolder& folder, const std::string& name);
};
