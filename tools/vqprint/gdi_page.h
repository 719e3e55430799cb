// A page description's drawing calls as an application makes them: pens, brushes, paths,
// fonts, text runs and DIBs selected into and drawn on the printer's device context, which
// hands them to the driver. What an application cannot say through GDI is reported as such,
// and the caller hands that call over as the driver receives it.
#pragma once

#include <memory>

#include "page_description.h"
#include "win/types.h"

enum class GdiPlay {
    kDrawn,         // the application's calls drew it
    kFailed,        // a call failed
    kNoEquivalent,  // no application call says it (see GdiPainter::Play)
};

// The application's side of one page: it remembers the clip it set, so that a clip the lines
// share is set once, as an application would.
class GdiPainter {
  public:
    explicit GdiPainter(HDC dc) : dc_(dc) {}
    // Without an application equivalent: device fonts chosen by their driver number, a
    // TrueType face asked for as a bitmap font, width scaling, shearing and GDI's own
    // underline and strike-out rectangles in a text run; bitmaps with a mask or a four-part
    // raster operation.
    GdiPlay Play(const plat::host::DrawCall& call);
    // A new page starts without a clip.
    void NewPage() { clip_.reset(); }

  private:
    bool SetClip(const std::shared_ptr<const plat::host::ClipData>& clip);

    HDC dc_;
    std::shared_ptr<const plat::host::ClipData> clip_;
};
