#pragma once

// The JPEG walk's following of a scan's codes as the decoder reads them, to
// price each block it decodes at the codes its bytes, or the zeros past
// them, make there.
#include "render/ImageCheckJPEGSegments.h"

namespace zel {
namespace jpeg {

enum class BlockKind { baseline, firstDc, dcRefinement, firstAc, acRefinement };

BlockKind blockKindOf(const Frame& frame, const Scan& scan);

// What the decoder spends on a block, in the units of the samples it fills
// (a unit is about what filling one costs), with the work of the codes it
// reads there past the first. Measured on blocks read from zeros with codes
// of one bit, a baseline block (decoded and transformed) costs 36, a first
// one of AC 6 and an AC refinement 2 and three quarters for each place of
// its band, each with the one code that ends it; a DC refinement 4, and a
// first one of DC 16 whatever its code (a code of 16 bits and a difference
// of 15 cost a sixth more than one of a bit). A refinement reads a bit at
// each place that holds a coefficient, and may change it: such a place costs
// as much again, so `walked` counts it twice. Its walk through the empty
// places of a band costs more than filling as many samples: at a half a
// place, scans refining empty blocks from zeros cost a fifth more than the
// PNG at its dearest filter.
long long workOfBlock(BlockKind kind, long long further, long long walked);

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
