// A page description drawn by Cairo, independently of the driver: fills, strokes and clips as
// a PCL XL printer paints them (no anti-aliasing, thin lines one pixel wide), hatches and
// one-bit patterns tiled from the printable area's corner with one bit on one device pixel, as
// GDI paints brushes; text runs in the machine's fonts through Cairo and FreeType. Bitmaps are
// not drawn.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "page_description.h"

namespace vq::pagedraw {

struct PageGeometry {
    double deviceDpi = 600;  // the unit of the description's coordinates
    double outputDpi = 600;  // pixels of the surface drawn on, per inch
    // Where the description's origin (the printable area's corner) lies on the sheet, in
    // device pixels.
    double originX = 0, originY = 0;
    // Device pixels of one style unit of a cosmetic pen's dashes.
    double styleUnitPixels = 24;
};

// Draws the page's fills and strokes on `cairo`, whose user space is the surface's pixels.
// False when the page holds a call that is not drawn (bitmaps, escapes); the rest is drawn.
bool DrawPage(cairo_t* cairo, const plat::host::Page& page, const PageGeometry& geometry);

// The page rasterised at the output resolution onto white: width x height RGB pixels,
// three bytes each, rows top-down.
std::vector<unsigned char> RasterisePage(const plat::host::Page& page, const PageGeometry& geometry,
                                         int width, int height);

enum class DocumentKind { kPdf, kPostScript };
// Writes the page `copies` times as a PDF or PostScript document of sheets of the given size
// in points; false when Cairo fails.
bool WriteDocument(const plat::host::Page& page, const PageGeometry& geometry, double widthPoints,
                   double heightPoints, int copies, const std::string& file, DocumentKind kind);

}  // namespace vq::pagedraw
