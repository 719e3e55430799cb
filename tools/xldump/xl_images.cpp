// Decompression of image blocks back to rows, as a printer does it: run length (PackBits) over
// padded rows, delta row over unpadded rows against a seed that runs through the whole image,
// JPEG (baseline, through libjpeg) of unpadded rows.
// Every count is checked against the rows the block announces, so a writer's slip shows as a
// fault instead of a shifted picture.
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "render/xl/xl_vocabulary.h"
#include "tools/xldump/xl_decoder.h"

namespace {

// Turns the image operators of a decoded stream into rows of unpadded pixels. Xld_DecodeImages
// walks the operators once, tracking the color space through graphics-state pushes and pops;
// BeginImage fixes the geometry, and every ReadImage appends its rows to the image that is open.
// Each compression mode has its own branch, and the helpers return false when the data does not
// fit the announced rows, which the walk turns into an error at that operator's offset. A
// delta-row seed is shared by the blocks of one image, so blocks must be handled in stream order.
constexpr int kDepthBits[] = {1, 4, 8};
constexpr int kColorSpaceRgb = 2;
constexpr int kColorSpaceSrgb = 6;
constexpr int kDefaultPad = 4;

// Reads the first element of an attribute as a whole number. A missing or empty attribute gives
// the fallback, while a negative, fractional or NaN value, or one above 1e9, gives -1, so callers
// can tell absent from unusable. The upper limit keeps the result within a 32-bit long or int.
long Scalar(const XldOperator& op, unsigned attribute, long fallback) {
    const XldValue* v = op.Find(attribute);
    if (!v || v->elements.empty()) return fallback;
    double d = v->elements[0];
    return d >= 0 && d <= 1e9 && d == std::floor(d) ? static_cast<long>(d) : -1;
}

// Returns -1 so that a caller can record the fault and leave in a single return statement.
int Fail(XldError* error, const XldOperator& op, const std::string& message) {
    error->offset = op.offset;
    error->message = message;
    return -1;
}

// PackBits into exactly `want` bytes; false when the data runs short or long.
bool UnpackRunLength(const std::vector<std::uint8_t>& in, std::size_t want,
                     std::vector<std::uint8_t>* out) {
    // The size checks below count what `out` already holds, so it must come in empty.
    std::size_t i = 0;
    while (i < in.size()) {
        const std::uint8_t c = in[i++];
        if (c < 128) {
            // A control byte below 128 announces c + 1 literal bytes: 2 copies the next 3.
            const std::size_t n = c + 1u;
            if (i + n > in.size() || out->size() + n > want) return false;
            out->insert(out->end(), in.begin() + static_cast<std::ptrdiff_t>(i),
                        in.begin() + static_cast<std::ptrdiff_t>(i + n));
            i += n;
        } else if (c > 128) {
            // A control byte above 128 repeats the next byte 257 - c times: 254 gives 3 copies.
            // 128 itself matches neither branch and is skipped without output.
            const std::size_t n = 257u - c;
            if (i >= in.size() || out->size() + n > want) return false;
            out->insert(out->end(), n, in[i++]);
        }
    }
    return out->size() == want;
}

// One block of delta rows applied to `seed`, each finished row appended to `out`.
bool UndoDeltaRows(const std::vector<std::uint8_t>& in, std::size_t rows,
                   std::vector<std::uint8_t>* seed, std::vector<std::uint8_t>* out) {
    std::size_t i = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        if (i + 2 > in.size()) return false;
        // Each row starts with the byte count of its commands, low byte first. A count of 0 leaves
        // the seed untouched, so the row repeats the one before it.
        const std::size_t length = in[i] | in[i + 1] << 8;
        i += 2;
        if (i + length > in.size()) return false;
        const std::size_t end = i + length;
        std::size_t at = 0;
        while (i < end) {
            const std::uint8_t command = in[i++];
            // The top three bits hold the number of replaced bytes less one, the low five the
            // distance to skip. 0x45 therefore skips 5 bytes and replaces 3.
            const std::size_t count = (command >> 5) + 1u;
            std::size_t offset = command & 31u;
            // An offset of 31 is continued in further bytes, and each 255 says that another
            // follows: 31, 255, 4 adds up to 290.
            if (offset == 31) {
                std::uint8_t more = 255;
                while (more == 255) {
                    if (i >= end) return false;
                    more = in[i++];
                    offset += more;
                }
            }
            // Offsets count from the end of the previous replacement, not from the start of the
            // row, which is why `at` also moves past the copied bytes.
            at += offset;
            if (at + count > seed->size() || i + count > end) return false;
            std::memcpy(seed->data() + at, in.data() + i, count);
            i += count;
            at += count;
        }
        // The seed has been edited in place, so it now is the finished row and at the same time
        // the base of the next one.
        out->insert(out->end(), seed->begin(), seed->end());
    }
    // Bytes left over after the last announced row make the block a fault.
    return i == in.size();
}

// `pub` has to stay the first member: libjpeg only knows a pointer to it, and LeaveJpeg casts that
// pointer back to the whole struct to reach `leave`.
struct JpegErrors {
    jpeg_error_mgr pub;
    std::jmp_buf leave;
};

// libjpeg does not expect error_exit to return, and its default ends the process. Jumping back to
// the setjmp in UndoJpeg turns a fatal error into a plain false.
[[noreturn]] void LeaveJpeg(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->leave, 1);
}

// Swallows libjpeg's warnings and trace messages, which would otherwise go to stderr.
void Quiet(j_common_ptr, int) {}

// A JPEG block into `rows` rows of `width` pixels of `components` bytes; false for data that is
// not such a JPEG.
bool UndoJpeg(const std::vector<std::uint8_t>& in, int width, long rows, int components,
              std::vector<std::uint8_t>* out) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = LeaveJpeg;
    errors.pub.emit_message = Quiet;
    // Must be set before the first libjpeg call that can fail. An error in any later call arrives
    // here with a nonzero value, and the decompressor is released before leaving.
    if (setjmp(errors.leave)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, in.data(), static_cast<unsigned long>(in.size()));
    // The JPEG's own header must agree with the block before anything is sized from `width` and
    // `rows`; the write loop below runs to the JPEG's height and relies on that match.
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        static_cast<long>(info.image_width) != width ||
        static_cast<long>(info.image_height) != rows || info.num_components != components) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // The output color space has to be chosen after the header is read, which sets a default, and
    // before decompression starts.
    info.out_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_start_decompress(&info);
    const size_t stride = static_cast<size_t>(width) * components;
    out->resize(stride * static_cast<size_t>(rows));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out->data() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

int Xld_DecodeImages(const std::vector<XldOperator>& ops, std::vector<XldImage>* images,
                     XldError* error) {
    images->clear();
    *error = {};
    int colorSpace = 0;
    std::vector<int> saved;
    XldImage* image = nullptr;
    std::vector<std::uint8_t> seed;
    for (const XldOperator& op : ops) {
        switch (op.code) {
            case xlop::PushGS:
                saved.push_back(colorSpace);
                break;
            case xlop::PopGS:
                // A pop without a matching push is ignored, leaving the color space as it is.
                if (!saved.empty()) colorSpace = saved.back(), saved.pop_back();
                break;
            case xlop::SetColorSpace:
                colorSpace = static_cast<int>(Scalar(op, xlattr::ColorSpace, 0));
                break;
            case xlop::BeginImage: {
                XldImage next;
                next.offset = op.offset;
                next.colorSpace = colorSpace;
                next.colorMapping = static_cast<int>(Scalar(op, xlattr::ColorMapping, -1));
                const long depth = Scalar(op, xlattr::ColorDepth, -1);
                next.width = static_cast<int>(Scalar(op, xlattr::SourceWidth, -1));
                next.height = static_cast<int>(Scalar(op, xlattr::SourceHeight, -1));
                // Scalar's -1 for a missing or unusable value is caught here, before the depth
                // serves as an index and the sizes are converted to unsigned.
                if (depth < 0 || depth > 2 || next.width < 0 || next.height < 0 ||
                    next.colorMapping < 0)
                    return Fail(error, op, "BeginImage with a geometry the reader cannot follow");
                next.bitsPerComponent = kDepthBits[depth];
                // Only directly mapped pixels in an RGB space carry three components; with any
                // other mapping or space a pixel is one value.
                next.components = next.colorMapping == 0 && (colorSpace == kColorSpaceRgb ||
                                                             colorSpace == kColorSpaceSrgb)
                                      ? 3
                                      : 1;
                // Rounds the bits of a row up to whole bytes: 10 pixels of 1 bit take 2 bytes, 3
                // RGB pixels of 8 bits take 9.
                next.rowBytes = (static_cast<std::size_t>(next.width) * next.bitsPerComponent *
                                     next.components +
                                 7) /
                                8;
                images->push_back(std::move(next));
                // Taken after the push_back, since growing the vector may move its elements. The
                // pointer holds until the next BeginImage, which replaces it.
                image = &images->back();
                // Every image starts from a row of zeros, as long as an unpadded row;
                // UndoDeltaRows uses that length as its bound.
                seed.assign(image->rowBytes, 0);
                break;
            }
            case xlop::ReadImage: {
                if (!image) return Fail(error, op, "ReadImage outside an image");
                const long start = Scalar(op, xlattr::StartLine, -1);
                const long rows = Scalar(op, xlattr::BlockHeight, -1);
                const long mode = Scalar(op, xlattr::CompressMode, 0);
                long pad = Scalar(op, xlattr::PadBytesMultiple, kDefaultPad);
                if (pad <= 0) pad = 1;
                // Rows collected so far. The block must start exactly there, so gaps, overlaps and
                // reordered blocks are refused. The max avoids dividing by zero for an image of
                // zero width.
                const std::size_t have =
                    image->pixels.size() / std::max<std::size_t>(image->rowBytes, 1);
                if (start < 0 || rows < 0 || static_cast<std::size_t>(start) != have ||
                    start + rows > image->height)
                    return Fail(error, op, "ReadImage out of the image's row order");
                image->compressModes.push_back(static_cast<int>(mode));
                // Rounds the row up to a multiple of `pad`: 9 bytes with a pad of 4 become 12.
                const std::size_t padded =
                    (image->rowBytes + static_cast<std::size_t>(pad) - 1) / pad * pad;
                std::vector<std::uint8_t> block;
                switch (mode) {
                    case xlcompress::None:
                        block = op.data;
                        if (block.size() != padded * rows)
                            return Fail(error, op, "raw block of the wrong length");
                        break;
                    case xlcompress::RunLength:
                        if (!UnpackRunLength(op.data, padded * rows, &block))
                            return Fail(error, op, "run-length block does not make its rows");
                        break;
                    case xlcompress::DeltaRow: {
                        std::vector<std::uint8_t> unpadded;
                        if (!UndoDeltaRows(op.data, rows, &seed, &unpadded))
                            return Fail(error, op, "delta-row block does not make its rows");
                        image->pixels.insert(image->pixels.end(), unpadded.begin(), unpadded.end());
                        // Goes on to the next operator, past the copy loop after the switch: these
                        // rows have no padding to strip. The JPEG branch does the same.
                        continue;
                    }
                    case xlcompress::Jpeg: {
                        std::vector<std::uint8_t> decoded;
                        if (image->bitsPerComponent != 8 ||
                            !UndoJpeg(op.data, image->width, rows, image->components, &decoded))
                            return Fail(error, op, "JPEG block does not make its rows");
                        image->pixels.insert(image->pixels.end(), decoded.begin(), decoded.end());
                        continue;
                    }
                    default:
                        return Fail(error, op, "CompressMode the reader does not decompress");
                }
                // Raw and run-length blocks arrive here with padded rows. Each step advances by
                // the padded length but copies only rowBytes, so 12-byte rows of 9 useful bytes
                // lose their last 3.
                for (long r = 0; r < rows; ++r) {
                    auto from = block.begin() + static_cast<std::ptrdiff_t>(r * padded);
                    image->pixels.insert(image->pixels.end(), from,
                                         from + static_cast<std::ptrdiff_t>(image->rowBytes));
                }
                break;
            }
            case xlop::EndImage:
                // From here until the next BeginImage, a ReadImage is reported as a fault.
                image = nullptr;
                break;
            default:
                break;
        }
    }
    return 0;
}
