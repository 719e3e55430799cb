// The resampler. Weights walk the source with a remainder instead of dividing per element, so
// neighbouring outputs share their boundary element exactly: where an output's last weight is
// below 256, the next output's first weight makes up the rest.
#include "render/image/resampler.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Averages 24-bit source rows down to a smaller image, first along the width as a row arrives,
// then down the height once enough reduced rows are held. Rsm_Init must come first, then
// Rsm_OutputSize proposes a size and Rsm_Prepare builds both weight tables and resets the row
// state. After that the caller feeds source rows in order and fetches a result whenever
// Rsm_FeedRow returns a positive count, before a later row replaces it.
constexpr DWORD kFull = 256;

// One row reduced along its width with the horizontal weights.
void ReduceRow(const Resampler& r, const BYTE* in, BYTE* out) {
    if (r.outputWidth == r.sourceWidth) {
        std::memcpy(out, in, size_t{r.sourceWidth} * 3);
        return;
    }
    for (DWORD i = 0; i < r.outputWidth; ++i) {
        const ResampleWeight& w = r.horizontal[i];
        for (int c = 0; c < 3; ++c) {
            DWORD sum = w.firstWeight * in[w.first * 3u + c];
            DWORD total = w.firstWeight;
            for (DWORD k = w.first + 1u; k < w.last; ++k)
                sum += kFull * in[k * 3 + c], total += kFull;
            // A window of one element is already counted by its first weight, so it must not be
            // added again.
            if (w.last != w.first) sum += w.lastWeight * in[w.last * 3u + c], total += w.lastWeight;
            // Dividing by the weights really summed keeps the average right for partial elements,
            // and half the total rounds it. Values 10, 20, 30 weighed 256, 256, 128 give (11520 +
            // 320) / 640 = 18.
            out[i * 3 + c] = static_cast<BYTE>((sum + total / 2) / total);
        }
    }
}

}  // namespace

Resampler* Rsm_Create() {
    // The zeroed mode makes Rsm_OutputSize and Rsm_Prepare refuse the object until Rsm_Init has
    // succeeded.
    return new (std::nothrow) Resampler{};
}

int Rsm_Init(Resampler* r, int mode, LONG xResolution, LONG yResolution, LONG targetResolution) {
    if (!r || mode != kResampleReady || xResolution <= 0 || yResolution <= 0 ||
        targetResolution <= 0)
        return 0;
    r->mode = mode;
    r->xResolution = xResolution;
    r->yResolution = yResolution;
    r->targetResolution = targetResolution;
    return 1;
}

int Rsm_OutputSize(const Resampler* r, DWORD sourceWidth, DWORD sourceHeight,
                   DWORD destinationWidth, DWORD destinationHeight, DWORD* outWidth,
                   DWORD* outHeight) {
    if (!r || r->mode != kResampleReady || !outWidth || !outHeight) return 0;
    auto one = [r](DWORD source, DWORD destination, LONG resolution) {
        ULONGLONG n = ULONGLONG{destination} * static_cast<ULONGLONG>(r->targetResolution) /
                      static_cast<ULONGLONG>(resolution);
        // At least one output also keeps the next line from dividing by zero.
        n = std::max<ULONGLONG>(n, 1);
        // Too coarse a reduction is softened to stay within the span: 9000 source pixels for 600
        // outputs would be 15 each, so n becomes 9000 / 14 + 1 = 643.
        if (source / n > kResampleMaxSpan) n = source / kResampleMaxSpan + 1;
        // The cap at the source size means an image is never enlarged here.
        return static_cast<DWORD>(std::min<ULONGLONG>(n, source));
    };
    *outWidth = one(sourceWidth, destinationWidth, r->xResolution);
    *outHeight = one(sourceHeight, destinationHeight, r->yResolution);
    return 1;
}

// Needs count >= outputs and a count that fits a WORD, which Rsm_Prepare checks. Five elements to
// two outputs give windows 0 to 2 with weights 256, 256, 128 and 2 to 4 with 128, 256, 256.
std::vector<ResampleWeight> Rsm_BuildWeights(DWORD count, DWORD outputs) {
    std::vector<ResampleWeight> w(outputs);
    DWORD k = 0, remainder = 0;
    for (DWORD i = 0; i < outputs; ++i) {
        w[i].first = static_cast<WORD>(k);
        // The remainder is below outputs here, so the weight stays between 1 and 256 and no
        // window's total can be zero.
        w[i].firstWeight = static_cast<WORD>(kFull - remainder * kFull / outputs);
        remainder += count;
        while (remainder >= outputs)
            ++k, remainder -= outputs;
    }
    for (DWORD i = 0; i + 1 < outputs; ++i) {
        // The next window starts on a whole element, so this one ends just before it and shares
        // nothing.
        if (w[i + 1].firstWeight == kFull) {
            w[i].last = static_cast<WORD>(w[i + 1].first - 1);
            w[i].lastWeight = kFull;
        } else {
            w[i].last = w[i + 1].first;
            w[i].lastWeight = static_cast<WORD>(kFull - w[i + 1].firstWeight);
        }
    }
    if (outputs) {
        // The remainder is back at zero after the last output, so its window ends exactly on the
        // last element.
        w[outputs - 1].last = static_cast<WORD>(count - 1);
        w[outputs - 1].lastWeight = kFull;
    }
    return w;
}

int Rsm_Prepare(Resampler* r, DWORD sourceWidth, DWORD sourceHeight, DWORD outputWidth,
                DWORD outputHeight) {
    if (!r || r->mode != kResampleReady || outputWidth == 0 || outputHeight == 0 ||
        outputWidth > sourceWidth || outputHeight > sourceHeight || sourceWidth > 0xFFFF ||
        sourceHeight > 0xFFFF)
        return 0;
    // Windows wider than the slots hold cannot be reduced.
    if ((sourceWidth + outputWidth - 1) / outputWidth > kResampleMaxSpan + 1 ||
        (sourceHeight + outputHeight - 1) / outputHeight > kResampleMaxSpan + 1)
        return 0;
    r->sourceWidth = sourceWidth;
    r->sourceHeight = sourceHeight;
    r->outputWidth = outputWidth;
    r->outputHeight = outputHeight;
    r->horizontal = Rsm_BuildWeights(sourceWidth, outputWidth);
    r->vertical = Rsm_BuildWeights(sourceHeight, outputHeight);
    // Rows and counters of an earlier image are dropped, so one resampler can serve several
    // images; the resolutions stay.
    r->held.clear();
    r->firstHeld = 0;
    r->result.assign(size_t{outputWidth} * 3, 0);
    r->nextOutput = 0;
    r->rowsTaken = 0;
    return 1;
}

int Rsm_FeedRow(Resampler* r, const BYTE* row, DWORD rowBytes, DWORD pixels, int bitsPerPixel) {
    if (!r || !row || bitsPerPixel != 24 || pixels != r->sourceWidth || rowBytes < pixels * 3 ||
        r->nextOutput >= r->outputHeight || r->rowsTaken >= r->sourceHeight)
        return -1;
    // A window may cover 15 rows' worth and start partway into one, touching 16 in all.
    if (r->held.size() >= kResampleRows) return -1;
    std::vector<BYTE> reduced(size_t{r->outputWidth} * 3);
    ReduceRow(*r, row, reduced.data());
    if (r->held.empty()) r->firstHeld = r->rowsTaken;
    r->held.push_back(std::move(reduced));
    ++r->rowsTaken;
    const ResampleWeight& w = r->vertical[r->nextOutput];
    // rowsTaken already counts this row, so the window is complete once it exceeds the last index.
    // For five rows to two, output comes after the third and fifth rows.
    if (r->rowsTaken <= w.last) return 0;

    const size_t bytes = size_t{r->outputWidth} * 3;
    if (r->outputHeight == r->sourceHeight) {
        std::memcpy(r->result.data(), r->held.front().data(), bytes);
    } else {
        for (size_t b = 0; b < bytes; ++b) {
            DWORD sum = 0, total = 0;
            for (DWORD k = w.first; k <= w.last; ++k) {
                const DWORD weight = k == w.first  ? w.firstWeight
                                     : k == w.last ? w.lastWeight
                                                   : kFull;
                // held starts at source row firstHeld, so the absolute index k has to be shifted
                // by it.
                sum += weight * r->held[k - r->firstHeld][b];
                total += weight;
            }
            r->result[b] = static_cast<BYTE>((sum + total / 2) / total);
        }
    }
    // A last row weighed below 256 belongs to the next output row too.
    const DWORD keepFrom = w.lastWeight < kFull ? w.last : w.last + 1u;
    while (!r->held.empty() && r->firstHeld < keepFrom) {
        r->held.erase(r->held.begin());
        ++r->firstHeld;
    }
    ++r->nextOutput;
    return static_cast<int>(bytes);
}

void Rsm_GetRow(const Resampler* r, BYTE* out, DWORD length) {
    // A longer buffer keeps its tail untouched, and a shorter one gets only the start of the row.
    std::memcpy(out, r->result.data(), std::min<size_t>(length, r->result.size()));
}

void Rsm_Free(Resampler* r) {
    delete r;
}
