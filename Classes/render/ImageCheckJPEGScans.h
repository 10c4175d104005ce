#pragma once

// The JPEG walk's following of a scan's codes as the decoder reads them, to
// price each block it decodes at the codes its bytes, or the zeros past
// them, make there.
#include "render/ImageCheckJPEGSegments.h"

namespace zel {
namespace jpeg {

enum class BlockKind { baseline, firstDc, dcRefinement, firstAc, acRefinement };

BlockKind blockKindOf(const Frame& frame, const Scan& scan);

// What the decoder spends on a block read afresh, reading its first code,
// in the units of the samples it fills (a unit is about what filling one
// costs), with the work of the codes it reads there past the first. Time
// measured a baseline block (decoded and transformed) at 36, a first one of
// DC at 16 whatever its codes, a DC refinement at 4. Counted in the
// decoder's own instructions on blocks read from zeros, about sixteen to a
// unit as that DC refinement takes: a first block of AC costs 7, an AC
// refinement 7 and three quarters for each place of its band, for the
// decoder's loop over the blocks, its call and the look-up of the first code
// cost as much as six places however small the band. A refinement reads a
// bit at each of the `nonzero` places that hold a coefficient, and may
// change it: such a place costs twice as much. Fractions are rounded up.
long long workOfBlock(BlockKind kind, long long further, long long band, long long nonzero);
// A block a run of ends of blocks covers, which reads no code: 2 of a first
// scan of AC, and of a refinement 3, a half for each place (the decoder's
// tightest loop) and one more for each place that holds a coefficient,
// whose bit it reads.
long long workInRun(BlockKind kind, long long band, long long nonzero);
// What the decoder spends on a scan besides its blocks, however few they
// are: reading its header, setting up its bit reader, finding the marker
// after it: some five hundred of its instructions.
const long long workOfScan = 40;
// The least and the most a block of a scan of `kind` over `band` places may
// cost, whatever the codes it reads.
long long leastWorkOfBlock(BlockKind kind, long long band);
long long mostWorkOfBlock(BlockKind kind, long long band);

// What a scan makes the decoder do: each block at the codes the decoder
// reads in it, following the scan's own bytes as it does, and past them the
// zeros it reads up to the end of the restart interval, which cost the file
// nothing. Zeros decode to the table's first symbol, whose code is all
// zeros, again and again: for a real encoder's table often the end of a
// block or of a run of blocks, but it may be a coefficient, and then zeros
// fill every place of the band.
struct ScanWork {
    long long work = 0;
    bool givesUp = false; // the decoder gives up on a code
};

// Follows the scan whose coded data `in` starts at, with the tables in
// force and restart intervals of `interval` units, keeping in `frame` which
// coefficients of each block are not zero. Past `most`, what the rest of the
// scan costs changes no verdict.
ScanWork followScan(Cursor in, Frame& frame, const Scan& scan, const Tables& tables, long long interval,
                    long long most);

} // namespace jpeg
} // namespace zel
