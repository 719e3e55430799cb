// JPEG compression. The library's fatal errors arrive at the error manager's exit routine,
// which must not return into the library: it jumps back to the attempt, which destroys the
// compressor and answers a failure. The destination manager writes each full 4096-byte buffer
// at its file position, so a short write shows as a library error, not as a short image.
#include "render/image/image_jpeg.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "render/colour/image_queue.h"
#include "render/output/spool_temp_file.h"

namespace {

constexpr size_t kBlock = 4096;
constexpr int kFileWriteError = 37;  // the library's JERR_FILE_WRITE

// The library knows only the address of pub and the callbacks cast it back, so pub must stay the
// first member. The structure lives in the permanent pool, its buffer in the image pool.
struct JpegDestination {
    jpeg_destination_mgr pub;
    SpoolTempFile* file;
    DWORD position;
    DWORD total;
    JOCTET* buffer;
};

// As with the destination, pub must come first because LeaveAttempt casts the library's pointer
// back to this type.
struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf leave;
};

[[noreturn]] void LeaveAttempt(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->leave, 1);
}

void SilenceMessage(j_common_ptr, int) {}

// error_exit jumps away, so the code after a call to this never runs and no failed block is
// counted.
void FailWrite(j_compress_ptr info) {
    info->err->msg_code = kFileWriteError;
    info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
}

// Seeks before each write and leaves position alone; advancing it is the caller's part.
bool WriteAt(JpegDestination* d, size_t length) {
    return Out_TempFileSeek(d->file, d->position) >= 0 &&
           Out_TempFileWrite(d->file, d->buffer, static_cast<DWORD>(length)) ==
               static_cast<LONG>(length);
}

void Jpg_InitDestination(j_compress_ptr info) {
    auto* d = reinterpret_cast<JpegDestination*>(info->dest);
    d->buffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kBlock));
    d->total = 0;
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kBlock;
}

// The library calls this with the buffer full, so all 4096 bytes go out whatever free_in_buffer
// says. Both pointers must be reset before returning; TRUE tells it to carry on.
boolean Jpg_EmptyOutputBuffer(j_compress_ptr info) {
    auto* d = reinterpret_cast<JpegDestination*>(info->dest);
    if (!WriteAt(d, kBlock)) FailWrite(info);
    d->position += kBlock;
    d->total += kBlock;
    d->pub.next_output_byte = d->buffer;
    d->pub.free_in_buffer = kBlock;
    return TRUE;
}

void Jpg_TermDestination(j_compress_ptr info) {
    auto* d = reinterpret_cast<JpegDestination*>(info->dest);
    // Writes the partly filled last buffer. For 10000 bytes, two blocks went out before,
    // free_in_buffer is 2288, and the remaining 1808 land at position 8192.
    const size_t used = kBlock - d->pub.free_in_buffer;
    if (used && !WriteAt(d, used)) FailWrite(info);
    d->total += static_cast<DWORD>(used);
}

void Jpg_SetTempFileDestination(j_compress_ptr info, SpoolTempFile* file) {
    auto* d = static_cast<JpegDestination*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegDestination)));
    d->pub.init_destination = Jpg_InitDestination;
    d->pub.empty_output_buffer = Jpg_EmptyOutputBuffer;
    d->pub.term_destination = Jpg_TermDestination;
    d->file = file;
    d->position = 0;
    d->total = 0;
    info->dest = &d->pub;
}

// Compresses into the file; the compressed total, or -1 after a library error. Kept apart from
// the caller so that nothing of the caller's lives across the jump.
LONGLONG Compress(SpoolTempFile* file, BYTE format, DWORD width, DWORD rows, const BYTE* pixels) {
    // Zeroed so that the destroy after an early error finds no memory manager to release.
    jpeg_compress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = LeaveAttempt;
    errors.pub.emit_message = SilenceMessage;
    // Must be set before the first library call, since any of them may jump here.
    if (setjmp(errors.leave)) {
        jpeg_destroy_compress(&info);
        return -1;
    }
    jpeg_create_compress(&info);
    Jpg_SetTempFileDestination(&info, file);
    const bool rgb = format == kImageRgb;
    info.image_width = width;
    info.image_height = rows;
    info.input_components = rgb ? 3 : 1;
    info.in_color_space = rgb ? JCS_EXT_BGR : JCS_GRAYSCALE;
    // Needs in_color_space, and resets the other parameters, so the DCT method and quality have to
    // follow it.
    jpeg_set_defaults(&info);
    info.dct_method = JDCT_IFAST;
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Rows are packed without padding: 5 RGB pixels take 15 bytes, not 16.
    const size_t stride = size_t{width} * (rgb ? 3 : 1);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing flushes the last buffer, so the total is complete only now. It must be read before
    // the destroy, which frees the structure holding it.
    jpeg_finish_compress(&info);
    const LONGLONG total = reinterpret_cast<JpegDestination*>(info.dest)->total;
    jpeg_destroy_compress(&info);
    return total;
}

}  // namespace

// On entry size is the length to beat; on success it becomes the compressed length and pixels
// holds the JPEG data. Other answers leave size and result untouched.
int Gfx_JpegCompressBand(SpoolTempFile* file, BYTE format, DWORD width, DWORD rows, BYTE* result,
                         DWORD* size, BYTE* pixels) {
    if (!file || !result || !size || !pixels || width == 0 || rows == 0)
        return kJpegMissingArgument;
    if (format != kImageRgb && format != kImageGrey) return kJpegMissingArgument;
    if (width > JPEG_MAX_DIMENSION || rows > JPEG_MAX_DIMENSION) return kJpegNotSmaller;
    // An open file is reused and overwritten from position 0; older bytes may remain past the new
    // total, so only that many are read back.
    if (Out_TempFileIsOpen(file) != 1 && Out_TempFileCreate(file) != 0) return kJpegNoTempFile;
    const LONGLONG total = Compress(file, format, width, rows, pixels);
    if (total < 0) return kJpegLibraryFailed;
    // Equal length also counts as no gain, and the test keeps the read below within the old size.
    if (total >= *size) return kJpegNotSmaller;
    if (Out_TempFileSeek(file, 0) < 0) return kJpegNoTempFile;
    // This overwrites the image, so after a short read pixels may no longer hold the band.
    if (Out_TempFileRead(file, pixels, static_cast<DWORD>(total)) != total)
        return kJpegReadBackShort;
    *size = static_cast<DWORD>(total);
    *result = kJpegSent;
    return kJpegDone;
}
