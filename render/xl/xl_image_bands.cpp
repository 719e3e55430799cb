// Blocks of one image. The method is tried on the first block only: when it does not make that
// block smaller the image goes out raw, and later blocks never switch back or fall back, so a
// peer sees one CompressMode per image apart from a raw first block. The seed row of delta row
// runs across blocks, as the printer keeps it for the whole image.
#include "render/xl/xl_image_bands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "render/output/output_channel.h"
#include "render/xl/xl_compress.h"
#include "render/xl/xl_raster.h"
#include "render/xl/xl_stream.h"
#include "render/xl/xl_vocabulary.h"

namespace {

constexpr DWORD kRowAlign = 4;

// Blocks are written before they are read, so only the seed row needs zeros; clearing the
// others would cost a pass over every byte of the image.
std::unique_ptr<BYTE[]> Allocate(std::size_t bytes) {
    return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[bytes]);
}
std::unique_ptr<BYTE[]> AllocateZeroed(std::size_t bytes) {
    return std::unique_ptr<BYTE[]>(new (std::nothrow) BYTE[bytes]());
}

BYTE CompressModeOf(WORD method) {
    switch (method) {
        case kBandDeltaRow:
            return xlcompress::DeltaRow;
        case kBandRunLength:
            return xlcompress::RunLength;
        default:
            return xlcompress::None;
    }
}

// Copies a row and its zero pad into the raw block.
void Gfx_CopyRowWithPad(BYTE* raw, const BYTE* row, DWORD rowBytes, DWORD pad) {
    std::memcpy(raw, row, rowBytes);
    std::memset(raw + rowBytes, 0, pad);
}

DWORD Gfx_RleRowWithPad(BYTE* out, const BYTE* row, DWORD rowBytes, const BYTE* encodedPad,
                        DWORD padEncodedSize) {
    DWORD n = Xl_EncodeRleRow(out, row, rowBytes);
    std::memcpy(out + n, encodedPad, padEncodedSize);
    return n + padEncodedSize;
}

// The seed of a row is the row before it, which stays in the pixels: only the image's first
// row is encoded against the zero seed.
DWORD Gfx_DeltaRowAndSeed(BYTE* out, const BYTE* row, const BYTE* seed, DWORD rowBytes) {
    return Xl_EncodeDeltaRow(out, row, seed, rowBytes);
}

}  // namespace

int Gfx_SendImageBands(XlStream* xl, DWORD rowBytes, DWORD rows, ImageBandState* state,
                       const BYTE* pixels) {
    if (rowBytes == 0 || rows == 0) return 1;
    // StartLine and BlockHeight are 16-bit; a padded row must not wrap.
    if (rows > 0xFFFF || rowBytes > 0x7FFFFFFF) return 0;
    state->padBytes =
        static_cast<WORD>(rowBytes % kRowAlign ? kRowAlign - rowBytes % kRowAlign : 0);
    state->paddedRow = rowBytes + state->padBytes;
    // A row wider than a block still goes out, one row a block.
    const DWORD rowsPerBlock =
        std::max<DWORD>(static_cast<ULONGLONG>(rows) * state->paddedRow <= kImageBlockLimit
                            ? rows
                            : kImageBlockLimit / state->paddedRow,
                        1);
    // Rows that need no pad already lie in the pixels as the printer reads them: a raw block is
    // sent from there, never copied.
    const bool padded = state->padBytes != 0;
    std::unique_ptr<BYTE[]> raw;
    if (padded) {
        raw = Allocate(static_cast<std::size_t>(rowsPerBlock) * state->paddedRow);
        if (!raw) return 0;
    }

    // Rows whose encoding could overflow the printer's counts go raw.
    if (state->method == kBandRunLength && !Xl_RleFits(state->paddedRow)) state->method = kBandNone;
    if (state->method == kBandDeltaRow && !Xl_DeltaRowFits(rowBytes)) state->method = kBandNone;

    BYTE encodedPad[2] = {};
    state->padEncodedSize = 0;
    // The encoded block follows room for the channel's buffered bytes (the block's ReadImage
    // among them), so that the two leave in one delivery.
    constexpr DWORD kRoom = kOutBufferSize;
    std::unique_ptr<BYTE[]> compressed;
    std::unique_ptr<BYTE[]> seed;
    if (state->method == kBandRunLength) {
        static constexpr BYTE kZeros[kRowAlign] = {};
        state->padEncodedSize = static_cast<WORD>(
            state->padBytes ? Xl_EncodeRleRow(encodedPad, kZeros, state->padBytes) : 0);
        compressed = Allocate(kRoom + static_cast<std::size_t>(rowsPerBlock) *
                                          (Xl_RleBound(rowBytes) + state->padEncodedSize));
    } else if (state->method == kBandDeltaRow) {
        compressed =
            Allocate(kRoom + static_cast<std::size_t>(rowsPerBlock) * Xl_DeltaRowBound(rowBytes));
        seed = AllocateZeroed(rowBytes);
        if (!seed) compressed.reset();
    }
    if (!compressed) state->method = kBandNone;
    BYTE* encoded = compressed ? compressed.get() + kRoom : nullptr;

    for (DWORD sent = 0; sent < rows;) {
        state->startLine = sent;
        state->blockRows = std::min(rows - sent, rowsPerBlock);
        state->rawSize = state->blockRows * state->paddedRow;
        state->compressedSize = 0;
        const BYTE* first = pixels + static_cast<std::size_t>(sent) * rowBytes;
        const BYTE* row = first;
        for (DWORD r = 0; r < state->blockRows; ++r, row += rowBytes) {
            // Only a first block may yet go raw once encoded.
            if (padded && (sent == 0 || state->method == kBandNone))
                Gfx_CopyRowWithPad(raw.get() + static_cast<std::size_t>(r) * state->paddedRow, row,
                                   rowBytes, state->padBytes);
            if (state->method == kBandDeltaRow)
                state->compressedSize +=
                    Gfx_DeltaRowAndSeed(encoded + state->compressedSize, row,
                                        sent + r == 0 ? seed.get() : row - rowBytes, rowBytes);
            else if (state->method == kBandRunLength)
                state->compressedSize +=
                    Gfx_RleRowWithPad(encoded + state->compressedSize, row, rowBytes, encodedPad,
                                      state->padEncodedSize);
        }
        if (sent == 0 && state->method != kBandNone && state->compressedSize >= state->rawSize)
            state->method = kBandNone;
        const bool packed = state->method != kBandNone;
        const DWORD length = packed ? state->compressedSize : state->rawSize;
        if (Xl_ReadImage(xl, static_cast<WORD>(sent), static_cast<WORD>(state->blockRows),
                         CompressModeOf(state->method), kRowAlign, length) != 0)
            return 0;
        if (packed ? Out_WriteAfterRoom(xl->output, length, encoded, kRoom) < 0
                   : Xl_WriteImageData(xl, length, padded ? raw.get() : first) != 0)
            return 0;
        sent += state->blockRows;
    }
    return 1;
}
