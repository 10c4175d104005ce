// JPEG: the file is walked through segment by segment and scan by scan as the
// decoder walks it (its marker reading, fill bytes, zeros past the end,
// restart markers), and stops where the decoder gives up (such a file then
// fails on its own). Its blocks are priced first at the most their scans'
// headers let them cost, from sizes alone (a pass that looks for markers);
// only where the bytes do not pay for that does the walk follow every code
// of the scans as the decoder reads them (ImageCheckJPEGScans.cpp), keeping
// of the coefficients only which are there.
#include "render/ImageCheck.h"
#include "render/ImageCheckJPEGScans.h"
#include "render/ImageCheckJPEGSegments.h"

namespace zel {

using namespace jpeg;

namespace {

// Bounds of what decoding costs against the bytes of scan data paying for
// it, four times and more what real encoders write. The decoder walks every
// block of every scan however few bytes the scan holds, reading zeros past
// them, and fills the planes of every component it decodes: a real encoder
// spends at least a bit on each block of a component's first scan, 512
// samples a byte at most (8192 x 8192 grey in two scans comes to 511.8). A
// real file's planes and scans together cost up to 688 units a byte (those
// two scans, whose tables decode zeros to runs of ends of blocks), a blank
// page split into a dozen scans 4555.
const long long samplesPerByte = 2048;
const long long workPerByte = 8192;

// What a unit of the scans' work costs, in the units of ImageCheckCost.cpp
// (payJPEG).
const long long workOfScanUnit = 3;

// The bytes of the reader's buffer past the picture's at the most: its
// sides padded to powers of two.
long long mostPadding(long long width, long long height, long long components)
{
    const auto padded = [](long long side) {
        long long power = 1;
        while (power < side)
            power *= 2;
        return power;
    };
    return (padded(width) * padded(height) - width * height) * components;
}

} // namespace

// Each block at the least it may cost (to find faults, which needs no
// price), at the most its scan's header lets it cost whatever its codes
// (where that is paid for, following them changes no verdict), or at the
// codes it reads, followed as the decoder reads them.
enum class ImageCheck::JpegPricing { least, most, followed };

// Everything the checks before decoding find in a JPEG, walked through once.
struct ImageCheck::JpegWalk {
    bool overflows = false; // a Huffman table that would write past the decoder's tables
    String fault;           // a table used before it is defined, a component not decoded whole
    String unpaid;          // the cost its scan data does not pay for
    long long width = 0;
    long long height = 0;
    int scans = 0;
    long long samples = 0;
    long long planes = 0; // the samples of every component's plane
    long long work = 0;
    long long paid = 0;
    bool progressive = false;
    unsigned components = 0;
    long long upsampled = 0; // samples of the picture stretched from planes
};

// `available` of the file's `size` bytes are there; a walk that runs past
// them counts the rest as paid, and judges the cost only at its end.
ImageCheck::JpegWalk ImageCheck::walkJPEG(const unsigned char* data, std::size_t available, std::size_t size,
                                          JpegPricing pricing)
{
    JpegWalk walk;
    Cursor in{data, available, 0};
    nextMarker(in); // the start marker
    Tables tables;
    // Up to the frame, the decoder steps over stray bytes between segments
    // (the header probe reads this far too).
    unsigned marker = nextMarker(in);
    while (!isFrame(marker)) {
        const Segment segment = passSegment(in, marker, tables);
        walk.overflows = segment == Segment::overflows;
        if (segment != Segment::read)
            return walk;
        marker = nextMarker(in);
        while (marker == noMarker) {
            if (in.atEnd())
                return walk;
            marker = nextMarker(in);
        }
    }
    Frame frame;
    if (!readFrame(in, marker == 0xC2, frame))
        return walk;
    walk.width = frame.width;
    walk.height = frame.height;
    walk.progressive = frame.progressive;
    walk.components = frame.count;
    unsigned mostAcross = 1;
    unsigned mostDown = 1;
    for (unsigned i = 0; i < frame.count; ++i) {
        const Component& c = frame.components[i];
        walk.planes += c.samples;
        mostAcross = c.across > mostAcross ? c.across : mostAcross;
        mostDown = c.down > mostDown ? c.down : mostDown;
    }
    // Only a plane sampled at the most both ways is the picture's as it is;
    // every other is stretched to it, though it may hold as many samples as
    // the largest (4 x 1 beside 1 x 4).
    for (unsigned i = 0; i < frame.count; ++i)
        if (frame.components[i].across < mostAcross || frame.components[i].down < mostDown)
            walk.upsampled += frame.width * frame.height;
    const bool cut = available < size;
    // The scans' work that no file of this size could pay for, whatever its
    // bytes: a scan's codes are followed no further than that, so that a
    // file refused costs its check no more than what it could have paid for.
    const long long mostWork = mostWorkPaidFor(static_cast<long long>(size)) / workOfScanUnit;
    // A walk at the least prices nothing: it counts every block of a scan
    // the decoder may stop at its first, and stopping at such a price would
    // miss the faults and tables after it.
    const auto judge = [&walk, mostWork, pricing](long long samples) {
        if (pricing != JpegPricing::least && walk.unpaid.isEmpty() && (samples > samplesPerByte * walk.paid ||
                                      samples + walk.work > workPerByte * walk.paid || walk.work > mostWork))
            walk.unpaid = String("") + walk.width + "x" + walk.height + " pixels in " + walk.scans +
                          (walk.scans == 1 ? " scan" : " scans") + " cannot come from " + walk.paid +
                          " bytes of scan data in JPEG";
    };
    marker = nextMarker(in);
    while (marker != 0xD9) {
        if (marker == 0xDA) {
            Scan scan;
            if (!readScanHeader(in, frame, scan))
                break;
            const String undefined = undefinedTable(frame, scan, tables);
            if (!undefined.isEmpty() && walk.fault.isEmpty())
                walk.fault = undefined + " used before it is defined in JPEG";
            const Cursor scanStart = in;
            const ScanData scanData = readScanData(in);
            marker = scanData.marker;
            // A table never defined holds what the decoder's memory held: the
            // file is refused for it, and its blocks priced at the least, as
            // are those of a file cut short, whose codes past the cut are not
            // there to follow (its whole read follows them).
            ScanWork scanWork;
            const BlockKind kind = blockKindOf(frame, scan);
            const long long band = static_cast<long long>(scan.end) - scan.start + 1;
            if (pricing == JpegPricing::followed && !cut && undefined.isEmpty())
                scanWork = followScan(scanStart, frame, scan, tables,
                                      tables.restartInterval != 0 ? tables.restartInterval : 0x7FFFFFFF,
                                      mostWork - walk.work);
            else
                for (unsigned i = 0; i < scan.count; ++i)
                    scanWork.work += blocksOf(frame, scan, i) * (pricing == JpegPricing::most
                                                                     ? mostWorkOfBlock(kind, band)
                                                                     : leastWorkOfBlock(kind, band));
            const long long units = unitsOf(frame, scan);
            const long long interval = tables.restartInterval;
            // Without a restart marker after each interval but the last, the
            // decoder ends the scan at the first missing one.
            const bool finished = interval == 0 || scanData.restarts >= (units + interval - 1) / interval - 1;
            const bool writes = !frame.progressive || (scan.start == 0 && (scan.refine >> 4) == 0);
            for (unsigned i = 0; i < scan.count; ++i) {
                Component& c = frame.components[scan.order[i]];
                c.whole |= finished && writes;
                if (!c.scanned)
                    walk.samples += c.samples;
                c.scanned = true;
            }
            ++walk.scans;
            walk.work += workOfScan + scanWork.work;
            walk.paid += scanData.bytes;
            // The decoder gives up on the file there: what it spent up to
            // there is all it costs.
            if (scanWork.givesUp) {
                marker = noMarker;
                break;
            }
            // Wherever the decoder stops, what it spent up to there is paid
            // for by the scans it read. A file refused goes no further (the
            // decoder's header probe has read no scan).
            if (!cut)
                judge(walk.samples);
            if (!walk.unpaid.isEmpty())
                return walk;
            continue;
        }
        Segment segment = Segment::read;
        if (marker == 0xDC) {
            const unsigned length = in.next16();
            if (length != 4 || in.next16() != static_cast<unsigned>(frame.height))
                segment = Segment::refused;
        } else {
            segment = passSegment(in, marker, tables);
        }
        walk.overflows = segment == Segment::overflows;
        if (segment != Segment::read)
            break;
        marker = nextMarker(in);
    }
    const bool ranOut = cut && in.at >= available;
    if (ranOut)
        walk.paid += static_cast<long long>(size - available);
    // A file read to its end has every plane transformed and converted.
    long long samples = walk.samples;
    if (marker == 0xD9 && !ranOut) {
        samples = 0;
        for (unsigned i = 0; i < frame.count; ++i)
            samples += frame.components[i].samples;
    }
    judge(samples);
    if (marker != 0xD9 || !walk.fault.isEmpty())
        return walk;
    for (unsigned i = 0; i < frame.count; ++i) {
        const Component& c = frame.components[i];
        if (!c.whole) {
            walk.fault = String("Component ") + static_cast<int>(i + 1) + " of " + static_cast<int>(frame.count) +
                         " is not decoded whole in JPEG";
            return walk;
        }
        if ((tables.quantisation & 1u << c.quantisation) == 0) {
            walk.fault = String("Quantisation table ") + static_cast<int>(c.quantisation) +
                         " used before it is defined in JPEG";
            return walk;
        }
    }
    return walk;
}

bool ImageCheck::jpegHuffmanTablesFit(const unsigned char* data, std::size_t size)
{
    return !walkJPEG(data, size, size, JpegPricing::least).overflows;
}

// Two faults are found on the way, where the decoder would hand back memory
// it never wrote:
// - a scan decoding with a Huffman or quantisation table no segment before
//   it defined: the decoder keeps its tables in memory it never clears, and
//   would look codes up in, or multiply by, whatever that memory held;
// - a component some block of which no scan writes (no scan of it, or only
//   scans that stop early for want of a restart marker; in a progressive
//   file, only the first scan of DC clears a block).
// What the scans cost is judged with the header (payJPEG).
ImageCheck::Verdict ImageCheck::checkJPEG(const unsigned char* data, std::size_t size)
{
    Verdict verdict;
    verdict.fault = walkJPEG(data, size, size, JpegPricing::least).fault;
    return verdict;
}

// The decoder fills each component's plane block by block from the scans
// (in a progressive file its coefficients first, each kept in two bytes and
// transformed at the end), stretches planes of fewer samples to the
// picture's, converts colours to RGB, and the reader copies the picture.
// Measured against an 8-bit PNG (ImageCheckCost.cpp), a unit of the scans'
// work costs 3, a sample of a plane 4, and in a progressive file 3 more, a
// pixel converted 4, a byte of the picture written and copied 2. A plane is
// a fresh block of the picture's size written once, as the PNG's inflated
// rows are: a grey picture of the PNG's size costs about what the PNG costs.
// A sample stretched costs 1: the decoder stretches a row at a time into a
// row of its own that it uses again, a few instructions a sample.
//
// The scans are priced first at the most their headers let their blocks
// cost, whatever their codes: where the bytes pay for that, as an ordinary
// picture's do many times over, following the codes changes no verdict.
ImageCheck::Payment ImageCheck::payJPEG(const unsigned char* data, std::size_t available, std::size_t size,
                                        const Picture& picture)
{
    const auto priced = [&](JpegPricing pricing) {
        const JpegWalk walk = walkJPEG(data, available, size, pricing);
        Payment payment;
        payment.fault = walk.unpaid;
        payment.paid = walk.paid;
        payment.work = workOfScanUnit * walk.work + (walk.progressive ? 7 : 4) * walk.planes +
                       walk.upsampled + (walk.components >= 3 ? 4 * picture.pixels() : 0) +
                       2 * picture.bytes();
        return payment;
    };
    const Payment most = priced(JpegPricing::most);
    const long long padding = mostPadding(picture.width, picture.height, picture.components);
    if (most.fault.isEmpty() && most.work + padding <= mostWorkPaidFor(most.paid))
        return most;
    return priced(JpegPricing::followed);
}

} // namespace zel
