// What Ghostscript is fed in the page benchmarks: the PDF that Cairo draws of the same page
// description, at the printer's resolution, its origin where the driver reported the corner of
// the printable area, a cosmetic pen's style unit a twenty-fifth of an inch as on the printer.
#pragma once

#include <filesystem>
#include <string>

#include "cairo_page.h"
#include "driver_host.h"

// `copies` of `page` on sheets of the given size in points, in the PDF at `path`, written once;
// empty when Cairo cannot write it.
inline std::string PdfOfPage(const plat::host::Page& page, const plat::host::JobReport& report,
                             int dpi, double widthPoints, double heightPoints, int copies,
                             const std::string& path) {
    if (std::filesystem::exists(path)) return path;
    vq::pagedraw::PageGeometry geometry;
    geometry.deviceDpi = dpi;
    geometry.originX = report.printableOffset.x;
    geometry.originY = report.printableOffset.y;
    geometry.styleUnitPixels = dpi / 25.0;
    return vq::pagedraw::WriteDocument(page, geometry, widthPoints, heightPoints, copies, path,
                                       vq::pagedraw::DocumentKind::kPdf)
               ? path
               : std::string();
}
