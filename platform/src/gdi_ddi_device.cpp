// GDI's side of the driver interface. A session object holds what has been set up so far and
// takes it down in the reverse order on every path, as GDI does when a job fails half-way:
// document ended (aborted when a page failed), surface and PDEV disabled, driver disabled,
// library unloaded. Nothing is kept of a page once it is sent.
#include "plat/gdi_ddi_device.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "plat/engine.h"
#include "plat/font_faces.h"
#include "plat/gdi_objects.h"
#include "plat/machine.h"
#include "win/errors.h"
#include "win/gdi_font_engine.h"
#include "win/kernel_base.h"
#include "win/library.h"
#include "win/winspool.h"

namespace plat::ddi {
namespace {

// The low byte is the foreground mix and the next the background mix, both R2_COPYPEN (13), so the
// value is 0x0D0D: painted pixels replace what lies under them.
constexpr MIX kCopyPenMix = R2_COPYPEN | R2_COPYPEN << 8;
constexpr FLONG kEndDocAbort = 1;  // ED_ABORTDOC
constexpr LONG kFallbackDpi = 600;

// Formats into a buffer of 512 bytes, and vsnprintf cuts longer text at 511 characters and its
// terminator. Names of unbounded length, such as a path that loaded, are therefore better joined
// as strings, as the step lines here do.
std::string Format(const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    return line;
}

// The driver's last error after a failed call, when it set one.
std::string ErrorNote() {
    // This reads the thread's last error, so it means something only when the caller cleared it
    // with SetLastError(0) just before the driver call. Otherwise an error left by an earlier call
    // would be blamed on the driver. Zero gives an empty note rather than a misleading "error 0".
    const DWORD error = GetLastError();
    return error ? Format(" (error %u)", error) : std::string();
}

// The pixels a call may touch, right and bottom exclusive. A Bézier lies inside its control
// points; a pen reaches beyond the path by its reach.
struct Reach {
    // The starting values form an inverted, empty box, so the first point added sets all four
    // sides. A path without points stays that way and passes Inside for a surface's bounds, since
    // the largest left is at or past any edge and the smallest right is before any edge.
    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN;

    // The extra 1 turns the last pixel touched into an exclusive edge. A point at x = 5 with a
    // reach of 1 touches pixels 4 to 6 and gives left 4 and right 7.
    void Add(Point p, int64_t around) {
        left = std::min(left, p.x - around);
        top = std::min(top, p.y - around);
        right = std::max(right, p.x + around + 1);
        bottom = std::max(bottom, p.y + around + 1);
    }
    void Add(const PathData& path, int64_t around) {
        for (const PathStep& s : path.steps) {
            // Only the points a step really uses may be counted. A Bézier has three, a close has
            // none because it returns to a point already added, and a move or a line has one.
            const int count = s.kind == Segment::kBezier ? 3 : s.kind == Segment::kClose ? 0 : 1;
            for (int k = 0; k < count; ++k)
                Add(s.points[k], around);
        }
    }
    // Both boxes have exclusive right and bottom edges, so touching the edge still counts as
    // inside. On a surface 100 pixels wide a right of 100 passes and 101 does not.
    bool Inside(const RECTL& bounds) const {
        return left >= bounds.left && top >= bounds.top && right <= bounds.right &&
               bottom <= bounds.bottom;
    }
};

// How far a pen paints beyond its path: half its width with round joins, and up to the miter
// limit of 10 half widths at a miter join; a square cap stays within the width.
int64_t PenReach(const Pen& pen) {
    // The other joins get the full width, twice the half width, which leaves room for caps too. A
    // pen 4 wide reaches 20 pixels with a miter join and 4 with a round or bevel one; a pen of
    // width 0 or 1 counts as 1.
    return pen.width <= 1 ? 1 : pen.join == Join::kMiter ? 5 * int64_t{pen.width} : pen.width;
}

// A glyph of a run lies within the em (stretched as the line asks) of its place, which is at
// most one such em or the line's spacing from the one before; a turned run may lie any way
// round its origin. The background and extra rectangles are painted too.
Reach TextReach(const TextCall& text) {
    // A line condensed below 100 percent keeps the plain height as its em, so squeezing never
    // makes the estimate smaller than the glyphs are tall. The arithmetic is in 64 bits because
    // long runs multiply it.
    const int64_t em =
        std::max<int64_t>(text.height, int64_t{text.height} * text.scalePercent / 100);
    const int64_t step = std::max<int64_t>(em, text.spacing);
    // With height 40, no stretch, no spacing and 10 characters, em and step are 40 and the extent
    // is 440. A level run then reaches from 40 left of its origin to 440 right of it and 40 up and
    // down; a turned one takes 440 on each side.
    const int64_t extent = step * static_cast<int64_t>(text.text.size()) + em;
    const int64_t across = text.angle ? extent : em;
    Reach reach;
    reach.left = int64_t{text.origin.x} - across;
    reach.top = int64_t{text.origin.y} - across;
    reach.right = int64_t{text.origin.x} + extent;
    reach.bottom = int64_t{text.origin.y} + across;
    // The lesser and greater of each pair of edges are taken, so a rectangle given with its edges
    // swapped still widens the box. Nothing is added to the right or bottom, which are exclusive
    // already.
    auto add = [&](const Rect& r) {
        reach.left = std::min<int64_t>({reach.left, r.left, r.right});
        reach.top = std::min<int64_t>({reach.top, r.top, r.bottom});
        reach.right = std::max<int64_t>({reach.right, r.left, r.right});
        reach.bottom = std::max<int64_t>({reach.bottom, r.top, r.bottom});
    };
    if (text.opaque) add(text.opaqueRect);
    for (const Rect& r : text.extra)
        add(r);
    return reach;
}

// Runs longer than this reach the driver batch by batch through STROBJ_bEnum.
constexpr size_t kGlyphBatch = 64;

// Estimates the box a call may paint, for Play to decide whether it needs a clip. Too large a box
// only costs a clip that was not needed, while too small a one would let the driver paint off the
// surface, so each estimate leans to the large side. A filled path has no pen and so no reach of
// its own.
Reach ReachOf(const DrawCall& call) {
    Reach reach;
    if (const auto* fill = std::get_if<FillCall>(&call.call)) {
        reach.Add(fill->path, 0);
    } else if (const auto* stroke = std::get_if<StrokeCall>(&call.call)) {
        reach.Add(stroke->path, PenReach(stroke->pen));
    } else if (const auto* both = std::get_if<FillStrokeCall>(&call.call)) {
        reach.Add(both->path, PenReach(both->pen));
    } else if (const auto* bitmap = std::get_if<BitmapCall>(&call.call)) {
        const Rect& d = bitmap->destination;
        reach = {d.left, d.top, d.right, d.bottom};
    } else if (const auto* text = std::get_if<TextCall>(&call.call)) {
        reach = TextReach(*text);
    }
    return reach;
}

// Converts whole pixels into the driver's 28.4 fixed point, with 16 units to a pixel: pixel 10
// becomes 160.
POINTFIX Fix(Point p) {
    // Coordinates lie within 1,000,000 pixels of the origin, so the 28.4 value fits.
    return {p.x * 16, p.y * 16};
}

// Rebuilds the recorded steps as an engine path in driver coordinates. The caller owns the result
// and must keep it until the driver call returns, as the PATHOBJ handed over comes from it.
std::unique_ptr<gdi::Path> BuildPath(const PathData& data) {
    auto path = std::make_unique<gdi::Path>();
    for (const PathStep& s : data.steps) {
        switch (s.kind) {
            case Segment::kMove:
                path->MoveTo(Fix(s.points[0]));
                break;
            case Segment::kLine:
                path->LineTo(Fix(s.points[0]));
                break;
            case Segment::kBezier:
                path->BezierTo(Fix(s.points[0]), Fix(s.points[1]), Fix(s.points[2]));
                break;
            case Segment::kClose:
                path->CloseFigure();
                break;
        }
    }
    return path;
}

// Any depth not listed is treated as 32 bits a pixel, so a wrong depth is not refused here.
ULONG FormatOf(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 1:
            return BMF_1BPP;
        case 4:
            return BMF_4BPP;
        case 8:
            return BMF_8BPP;
        case 16:
            return BMF_16BPP;
        case 24:
            return BMF_24BPP;
        default:
            return BMF_32BPP;
    }
}

// The glyph handle of each character in a driver's glyph set; false for a character the set
// does not hold.
bool MapThroughGlyphSet(const FD_GLYPHSET* set, const std::u16string& text,
                        std::vector<HGLYPH>* handles, char16_t* missing) {
    for (char16_t c : text) {
        bool found = false;
        for (ULONG r = 0; r < set->cRuns && !found; ++r) {
            const WCRUN& run = set->awcrun[r];
            // The first comparison keeps the subtraction from going below zero. A run from U+0020
            // with 95 glyphs holds U+0020 to U+007E, as the offset must stay below 95.
            if (c >= run.wcLow && c - run.wcLow < run.cGlyphs) {
                // A run without a handle table uses the character code itself as the glyph handle.
                handles->push_back(run.phg ? run.phg[c - run.wcLow] : c);
                found = true;
            }
        }
        // The handles of the characters before the failing one have been appended by now, so a
        // caller that tries again must clear the list first.
        if (!found) {
            *missing = c;
            return false;
        }
    }
    return true;
}

}  // namespace

// The driver's life from opening the printer to unloading the library. Open brings up printer,
// library, driver, PDEV and surface; a document then runs BeginDocument, BeginPage, PlayCall,
// FinishPage and FinishDocument, and Reset may swap the PDEV and surface. Each step records what
// it got in a member as soon as it has it, and TearDown reads those members to see what to undo,
// so a new step must do the same.
class Device::Session {
  public:
    // The DEVMODE is copied from the member, as the parameter has been moved from by then. This
    // relies on setup_ being declared before devmode_, since members are initialised in the order
    // of their declaration.
    Session(DeviceSetup setup, Device& owner)
        : setup_(std::move(setup)), owner_(owner), devmode_(setup_.devmode) {}
    ~Session() { TearDown(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Each step needs what the one before it made, and the chain stops at the first that fails.
    // Nothing is undone here: the destructor takes down whatever had been set up.
    bool Open() {
        return OpenPrinterAndLoad() && EnableDriver() && EnablePdev() && EnableSurface();
    }
    // The title is kept because a reset inside the document has to start the document again under
    // the same name.
    bool BeginDocument(const std::u16string& document) {
        document_ = document;
        completed_ = false;
        return StartDocument();
    }
    // The spooler's page is opened before the driver's, so that whatever the driver writes for the
    // page falls inside it. FinishPage closes them the other way round.
    bool BeginPage(int number) {
        if (!StartPagePrinter(printer_))
            return Fail(
                Format("the spooler could not start page %d (error %u)", number, GetLastError()));
        SetLastError(0);
        // The entry is called without a test for null because EnableDriver refuses a driver whose
        // table lacks it. The same holds for every entry in its required list.
        const BOOL started = Entry<PFN_DrvStartPage>(INDEX_DrvStartPage)(surfaceObject_);
        Step(Format("page %d: DrvStartPage answered %d", number, started));
        if (!started) return Fail(Format("DrvStartPage failed on page %d", number) + ErrorNote());
        return true;
    }
    // The driver sends the page while the spooler's page is still open. If DrvSendPage fails,
    // EndPagePrinter is not called and the caller is expected to give the document up.
    bool FinishPage(int number) {
        SetLastError(0);
        const BOOL sent = Entry<PFN_DrvSendPage>(INDEX_DrvSendPage)(surfaceObject_);
        Step(Format("page %d: DrvSendPage answered %d", number, sent));
        if (!sent) return Fail(Format("DrvSendPage failed on page %d", number) + ErrorNote());
        if (!EndPagePrinter(printer_))
            return Fail(
                Format("the spooler could not end page %d (error %u)", number, GetLastError()));
        return true;
    }
    // The document and its spool job end together, so that the context can start another.
    bool FinishDocument(bool abort) {
        // EndDocument answers true only for an unaborted end that the driver accepted. An abort, a
        // refusal or a document the driver never started all give false, and the spool job is then
        // discarded instead of printed. An asked-for abort therefore also returns false from here.
        const bool ended = documentStarted_ && EndDocument(abort ? kEndDocAbort : 0);
        if (spooling_) {
            if (ended)
                EndDocPrinter(printer_);
            else
                AbortPrinter(printer_);
            spooling_ = false;
        }
        return ended;
    }
    bool DocumentStarted() const { return documentStarted_; }
    // The new DEVMODE is stored first because EnablePdev builds the PDEV from it, on either path.
    // It stays stored even if the reset fails.
    bool Reset(std::vector<BYTE> devmode) {
        devmode_ = std::move(devmode);
        return documentStarted_ ? ResetDc() : ResetIdle();
    }
    void PlayCall(const DrawCall& call, const std::string& where) { Play(call, where); }
    const GDIINFO& Info() const { return gdiInfo_; }
    SIZEL SurfaceSize() const { return surfaceInfo_.size; }

    ULONG Escape(ULONG code, size_t inSize, const void* in, size_t outSize, void* out) {
        // A driver need not offer escapes, so the entry is tested here and its absence answers 0,
        // the usual reply for an escape that is not supported.
        auto escape = Entry<PFN_DrvEscape>(INDEX_DrvEscape);
        if (!escape) return 0;
        return escape(surfaceObject_, code, static_cast<ULONG>(inSize), const_cast<void*>(in),
                      static_cast<ULONG>(outSize), out);
    }
    DWORD SpoolJob() const { return spoolJob_; }
    const std::string& Failure() const { return failure_; }

  private:
    void Step(std::string line) {
        if (setup_.onStep) setup_.onStep(line);
    }
    // Keeps the reason for Failure(), reports it as a step and always returns false, so that
    // callers can write return Fail(...). A later success does not clear the text; it holds the
    // latest failure.
    bool Fail(std::string why) {
        failure_ = why;
        Step("stopped: " + why);
        return false;
    }
    template <class F>
    F Entry(ULONG index) const {
        // Gives a driver entry as the function type the caller names, or null when the index is
        // out of range or the driver left it out. The cast checks nothing, so the type and the
        // index must belong together.
        return index < INDEX_LAST ? reinterpret_cast<F>(entries_[index]) : nullptr;
    }

    bool OpenPrinterAndLoad() {
        if (!OpenPrinterW(const_cast<WCHAR*>(setup_.printer.c_str()), &printer_, nullptr))
            return Fail(Format("no printer \"%s\" (error %u)", ToUtf8(setup_.printer).c_str(),
                               GetLastError()));
        DWORD needed = 0;
        // The first call passes no buffer and is expected to fail; it is made for the size it
        // leaves in needed. The second call fills a buffer of that size, and the same pair of
        // calls reads the printer's port below.
        GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
        std::vector<BYTE> driver(needed);
        if (needed == 0 ||
            !GetPrinterDriverW(printer_, nullptr, 2, driver.data(), needed, &needed)) {
            return Fail(Format("the printer's driver information cannot be read (error %u)",
                               GetLastError()));
        }
        // The path is a pointer into the driver buffer, so it is copied into a string of its own.
        const std::u16string path = reinterpret_cast<DRIVER_INFO_2W*>(driver.data())->pDriverPath;
        needed = 0;
        GetPrinterW(printer_, 2, nullptr, 0, &needed);
        std::vector<BYTE> info(needed);
        // The port name is optional: if the printer's information cannot be read or names no port,
        // port_ stays empty and the opening goes on. DrvEnablePDEV later gets it as its logical
        // address.
        if (needed && GetPrinterW(printer_, 2, info.data(), needed, &needed)) {
            const WCHAR* port = reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPortName;
            port_ = port ? port : u"";
        }
        module_ = LoadLibraryW(path.c_str());
        if (!module_)
            return Fail(Format("cannot load %s (error %u)", ToUtf8(path).c_str(), GetLastError()));
        Step("loaded " + ToUtf8(path));
        return true;
    }

    bool EnableDriver() {
        auto enable =
            reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module_, "DrvEnableDriver"));
        if (!enable) return Fail("the library exports no DrvEnableDriver");
        DRVENABLEDATA data{};
        SetLastError(0);
        const BOOL enabled = enable(setup_.engineVersion, sizeof data, &data);
        Step(Format("DrvEnableDriver(0x%x) answered %d: version 0x%x, %u entries",
                    setup_.engineVersion, enabled, data.iDriverVersion, data.c));
        if (!enabled) return Fail("DrvEnableDriver failed" + ErrorNote());
        // Set before the entry table is looked at, so that a driver which enabled itself but
        // handed over a bad table is still disabled in TearDown.
        driverEnabled_ = true;
        // DrvDisableDriver is an export of the library rather than a table entry, and it may be
        // absent; TearDown then leaves the call out.
        disableDriver_ =
            reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(module_, "DrvDisableDriver"));
        if (!data.pdrvfn) return Fail("the driver handed over no entry table");
        // The engine takes each entry by its index; an index it does not know is ignored.
        for (ULONG i = 0; i < data.c; ++i) {
            // The bound keeps the write inside entries_. If a driver lists one index twice, the
            // later entry wins.
            if (data.pdrvfn[i].iFunc < INDEX_LAST)
                entries_[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
        }
        // These entries are called without a further test, so a driver lacking one of them is
        // refused now. Entries outside this list, such as DrvResetPDEV, DrvEscape, DrvRealizeBrush
        // and the font queries, have to be tested where they are used.
        const struct {
            ULONG index;
            const char* name;
        } required[] = {
            {INDEX_DrvEnablePDEV, "DrvEnablePDEV"},
            {INDEX_DrvCompletePDEV, "DrvCompletePDEV"},
            {INDEX_DrvDisablePDEV, "DrvDisablePDEV"},
            {INDEX_DrvEnableSurface, "DrvEnableSurface"},
            {INDEX_DrvDisableSurface, "DrvDisableSurface"},
            {INDEX_DrvStartDoc, "DrvStartDoc"},
            {INDEX_DrvStartPage, "DrvStartPage"},
            {INDEX_DrvSendPage, "DrvSendPage"},
            {INDEX_DrvEndDoc, "DrvEndDoc"},
        };
        for (const auto& r : required) {
            if (!entries_[r.index]) return Fail(std::string("the table holds no ") + r.name);
        }
        return true;
    }

    // A new PDEV of the DEVMODE, the old one's state moved to it by DrvResetPDEV (`absent` is
    // the answer when the driver has none), the old PDEV and surface taken down. False, with the
    // old PDEV kept, when the new one cannot be made.
    bool ReplacePdev(BOOL absent, BOOL* moved) {
        // The old handles are held in locals because EnablePdev writes the new ones into the
        // members. With pdev_ and surface_ cleared, the members name only what belongs to the new
        // PDEV.
        const HDEV oldDevice = device_;
        const DHPDEV oldPdev = pdev_;
        const HSURF oldSurface = surface_;
        pdev_ = nullptr;
        surface_ = nullptr;
        if (!EnablePdev()) {
            pdev_ = oldPdev;
            surface_ = oldSurface;
            // EnablePdev makes the engine device before it asks the driver for a PDEV, so a failed
            // attempt leaves a new device that nobody else would delete. The comparison keeps the
            // old device from being deleted in its place.
            if (device_ != oldDevice) DeleteEngineDevice(device_);
            device_ = oldDevice;
            return false;
        }
        // Both PDEVs have to exist at this moment, as the driver carries state from the old to the
        // new. Only after that are the old surface, the old PDEV and its engine device taken down,
        // in that order, and this happens even when the driver answers FALSE.
        auto reset = Entry<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
        SetLastError(0);
        *moved = reset ? reset(oldPdev, pdev_) : absent;
        Step(Format("ResetDC: DrvResetPDEV answered %d", *moved));
        Entry<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(oldPdev);
        Entry<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(oldPdev);
        DeleteEngineDevice(oldDevice);
        return true;
    }

    // GDI's ResetDC inside a document: the PDEV replaced, the new surface enabled and the
    // document started again on it.
    bool ResetDc() {
        BOOL moved = FALSE;
        if (!ReplacePdev(FALSE, &moved)) return false;
        // A driver that cannot move its state cannot continue the document. Its surface is gone by
        // now, so the flag is cleared to keep DrvEndDoc from being called for it; the spool job is
        // still open and will be aborted.
        if (!moved) {
            documentStarted_ = false;
            return Fail("DrvResetPDEV failed" + ErrorNote());
        }
        // Must come before DrvStartDoc: until it runs, surfaceObject_ still refers to the surface
        // that ReplacePdev took down.
        if (!EnableSurface()) return false;
        std::u16string document = document_;
        SetLastError(0);
        // The spool job is the one already running: only the driver's document starts again, under
        // the same job number, with no second StartDocPrinter. Of the two hooks only afterStartDoc
        // runs again.
        const BOOL started =
            Entry<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(surfaceObject_, document.data(), spoolJob_);
        Step(Format("ResetDC: DrvStartDoc(job %u) answered %d", spoolJob_, started));
        if (!started) return Fail("DrvStartDoc failed after ResetDC" + ErrorNote());
        if (setup_.afterStartDoc) setup_.afterStartDoc(owner_);
        return true;
    }

    // ResetDC outside a document: the PDEV and surface made again from the new DEVMODE.
    bool ResetIdle() {
        // Without a document there is no state that must survive, so a driver without DrvResetPDEV
        // counts as having succeeded, and the answer is reported but does not decide the result.
        BOOL moved = TRUE;
        return ReplacePdev(TRUE, &moved) && EnableSurface();
    }

    bool EnablePdev() {
        // Face numbers and names belong to one PDEV, so those read from an earlier one are dropped
        // and FaceNamed reads them afresh.
        faceNamesKnown_ = false;
        // The engine's device must exist first, since its handle is one of the arguments of
        // DrvEnablePDEV.
        device_ = CreateEngineDevice();
        std::vector<BYTE> devmode = devmode_;  // the driver may write into it
        HSURF patterns[HS_DDI_MAX] = {};
        SetLastError(0);
        // The printer's name is copied because the driver takes a writable pointer, and
        // setup_.printer should keep its text for the next PDEV.
        std::u16string name = setup_.printer;
        pdev_ = Entry<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
            devmode.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.data()), port_.data(),
            HS_DDI_MAX, patterns, sizeof gdiInfo_, reinterpret_cast<ULONG*>(&gdiInfo_),
            sizeof devInfo_, &devInfo_, device_, name.data(), printer_);
        if (!pdev_) return Fail("DrvEnablePDEV answered no PDEV" + ErrorNote());
        Step(Format("DrvEnablePDEV: %ux%u pixels at %u dpi, %u bits a pixel, palette %s",
                    gdiInfo_.ulHorzRes, gdiInfo_.ulVertRes, gdiInfo_.ulLogPixelsX,
                    gdiInfo_.cBitsPixel, devInfo_.hpalDefault ? "made" : "missing"));
        // The page geometry the driver decided: the sheet, and where its printable area lies.
        Step(Format("page %dx%d pixels, printable %ux%u mm from (%d, %d)", gdiInfo_.szlPhysSize.cx,
                    gdiInfo_.szlPhysSize.cy, gdiInfo_.ulHorzSize, gdiInfo_.ulVertSize,
                    gdiInfo_.ptlPhysOffset.x, gdiInfo_.ptlPhysOffset.y));
        // The engine device learns its PDEV and its copy entry before DrvCompletePDEV tells the
        // driver that the pair is ready for use.
        SetEngineDevicePdev(device_, pdev_);
        SetEngineDeviceCopyBits(device_, Entry<PFN_DrvCopyBits>(INDEX_DrvCopyBits));
        Entry<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev_, device_);
        // palette_ decides how every later colour is turned into a device value. A driver without
        // a readable default palette gets the blue, green, red order instead of an error.
        if (!GetPaletteInfo(devInfo_.hpalDefault, &palette_)) {
            palette_.mode = PAL_BGR;
            Step("no device palette: colours go as blue, green, red");
        }
        return true;
    }

    bool EnableSurface() {
        SetLastError(0);
        // The handle is stored before it is checked, so a surface that fails the tests below is
        // still disabled in TearDown, while a null one is passed over.
        surface_ = Entry<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(pdev_);
        SurfaceInfo info;
        if (!surface_ || !GetSurfaceInfo(surface_, &info))
            return Fail("DrvEnableSurface answered no surface" + ErrorNote());
        // The driver has to tie its surface to the engine device it was given; one tied to nothing
        // or to another device is refused.
        if (info.device != device_) return Fail("the surface is not associated with the device");
        surfaceInfo_ = info;
        // Every later driver call gets this object. It is valid only as long as surface_ is, so it
        // is fetched again for each new surface.
        surfaceObject_ = DeviceSurfaceObject(surface_);
        Step(Format("DrvEnableSurface: %dx%d, format %u, hooks 0x%x", info.size.cx, info.size.cy,
                    info.format, info.hooks));
        return true;
    }

    bool StartDocument() {
        // The spooler and the driver both take writable pointers, so they are given a local copy,
        // and document_ stays intact for a later reset.
        std::u16string document = document_;
        // RAW tells the spooler that the data is ready for the printer and is to be passed on as
        // it is.
        WCHAR raw[] = u"RAW";
        DOC_INFO_1W doc{document.data(), nullptr, raw};
        // The spooler's job must come first because DrvStartDoc is given its number.
        spoolJob_ = StartDocPrinterW(printer_, 1, reinterpret_cast<BYTE*>(&doc));
        if (!spoolJob_)
            return Fail(Format("the spooler refused the job (error %u)", GetLastError()));
        // Set before the driver is asked, so that a refusal by DrvStartDoc still leads to the
        // spool job being aborted.
        spooling_ = true;
        // This hook runs with the job open but the driver's document not yet started, so
        // InDocument still answers false in it. The hook below runs once the document has started.
        if (setup_.beforeStartDoc) setup_.beforeStartDoc(owner_);
        SetLastError(0);
        const BOOL started =
            Entry<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(surfaceObject_, document.data(), spoolJob_);
        Step(Format("DrvStartDoc(job %u) answered %d", spoolJob_, started));
        if (!started) return Fail("DrvStartDoc failed" + ErrorNote());
        documentStarted_ = true;
        if (setup_.afterStartDoc) setup_.afterStartDoc(owner_);
        return true;
    }

    bool EndDocument(FLONG flags) {
        SetLastError(0);
        const BOOL ended = Entry<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(surfaceObject_, flags);
        // Cleared whatever the driver answered, so that DrvEndDoc is not called a second time from
        // TearDown for the same document.
        documentStarted_ = false;
        Step(Format("DrvEndDoc(%u) answered %d", flags, ended));
        // Only a normal end can fail here. The driver's answer to an abort is reported but not
        // treated as an error, as the document is being given up anyway.
        if (flags == 0 && !ended) return Fail("DrvEndDoc failed" + ErrorNote());
        completed_ = flags == 0;
        return flags == 0;
    }

    // What GDI does with a drawing call: clip it to the surface, build the engine objects, and
    // hand them to the driver's entry if the surface hooked that call. Only a call that stays
    // on the surface goes without a clip; any other is clipped to the surface's rectangle.
    void Play(const DrawCall& call, const std::string& where) {
        // An escape draws nothing and has no extent, so it goes to the driver before any clipping
        // is worked out.
        if (const auto* escape = std::get_if<EscapeCall>(&call.call)) {
            Draw(*escape, where);
            return;
        }
        const RECTL bounds{0, 0, surfaceInfo_.size.cx, surfaceInfo_.size.cy};
        std::unique_ptr<gdi::Clip> clip;
        switch (call.clip->kind) {
            case ClipKind::kNone:
                // A trivial clip tells the driver that it need not clip at all, which is right
                // only if nothing can fall outside. A stroke along the left edge at x = 0 with a
                // pen 4 wide reaches x = -4 and gets a real rectangle.
                clip = ReachOf(call).Inside(bounds) ? gdi::Clip::Trivial(bounds)
                                                    : gdi::Clip::Rectangle(bounds);
                break;
            case ClipKind::kRect: {
                const Rect& r = call.clip->rect;
                // The clip is cut to the surface. From (-10, -10) to (100, 100) becomes (0, 0) to
                // (100, 100); one lying wholly outside ends up with left at or past right and the
                // call is dropped.
                const RECTL inside{std::max(r.left, bounds.left), std::max(r.top, bounds.top),
                                   std::min(r.right, bounds.right),
                                   std::min(r.bottom, bounds.bottom)};
                if (inside.left >= inside.right || inside.top >= inside.bottom) {
                    Step(where + "clipped away");
                    return;
                }
                clip = gdi::Clip::Rectangle(inside);
                break;
            }
            case ClipKind::kPath: {
                clip = gdi::Clip::FromPath(BuildPath(call.clip->path), bounds);
                // GDI's region never leaves the surface: a path reaching past it is handed over
                // cut along the surface's edges, the same inside within them.
                const RECTFX reach = clip->ClipPath()->Bounds();
                // The path's bounds are in 28.4 units, so the surface's edges are multiplied by 16
                // before they are compared.
                if (reach.xLeft < bounds.left * 16 || reach.yTop < bounds.top * 16 ||
                    reach.xRight > bounds.right * 16 || reach.yBottom > bounds.bottom * 16) {
                    // The old clip still owns the path while the cut one is built from it; it is
                    // released only when the assignment takes the new clip.
                    clip = gdi::Clip::FromPathCut(*clip->ClipPath(), bounds);
                    const RECTL& region = clip->Object()->rclBounds;
                    if (region.left >= region.right || region.top >= region.bottom) {
                        Step(where + "clipped away");
                        return;
                    }
                }
                break;
            }
        }
        // Picks the Draw overload for the kind of call. The clip and the objects Draw builds live
        // until the driver returns, so the driver must not be expected to keep pointers to them.
        std::visit([&](const auto& c) { Draw(c, clip.get(), where); }, call.call);
    }

    void Draw(const EscapeCall& escape, const std::string& where) {
        if (!Entry<PFN_DrvEscape>(INDEX_DrvEscape)) {
            Step(where + "the driver takes no escapes; the escape is left out");
            return;
        }
        SetLastError(0);
        // The answer is shown as a signed number, so that a driver's negative error codes can be
        // read as such.
        const auto answer = static_cast<LONG>(
            Escape(escape.code, escape.data.size(), escape.data.data(), 0, nullptr));
        Step(where + Format("DrvEscape(0x%X, %zu bytes) answered %d", escape.code,
                            escape.data.size(), answer));
    }
    // std::visit needs an overload for every kind of call, even though Play has dealt with escapes
    // before it gets there.
    void Draw(const EscapeCall&, gdi::Clip*, const std::string&) {}

    bool Hooked(FLONG hook, const char* entry, const std::string& where) {
        // Both conditions are needed: the surface's hook bits say which calls the driver wants,
        // and the table says whether it has a function for them. A call that fails either is
        // reported and skipped; nothing is drawn in its place.
        if ((surfaceInfo_.hooks & hook) && entries_[IndexOf(hook)]) return true;
        Step(where + entry + " is not hooked; the call is left out");
        return false;
    }
    static ULONG IndexOf(FLONG hook) {
        switch (hook) {
            case HOOK_FILLPATH:
                return INDEX_DrvFillPath;
            case HOOK_STROKEPATH:
                return INDEX_DrvStrokePath;
            case HOOK_STROKEANDFILLPATH:
                return INDEX_DrvStrokeAndFillPath;
            case HOOK_BITBLT:
                return INDEX_DrvBitBlt;
            case HOOK_STRETCHBLT:
                return INDEX_DrvStretchBlt;
            case HOOK_COPYBITS:
                return INDEX_DrvCopyBits;
            case HOOK_STRETCHBLTROP:
                return INDEX_DrvStretchBltROP;
            default:
                // HOOK_TEXTOUT is the one other hook that callers pass. A new kind of hook needs
                // its own case, or it would be checked and reported against the text entry.
                return INDEX_DrvTextOut;
        }
    }
    // Every drawing call of a page says this: joined without a format, which took most of it.
    void Answer(const std::string& where, const char* entry, BOOL result) {
        // A failed drawing call is reported with its error but does not stop the page; the calls
        // after it are still played.
        std::string line = where;
        line.append(entry).append(" answered ").append(std::to_string(result));
        if (!result) line += ErrorNote();
        Step(std::move(line));
    }
    ULONG Colour(const ddi::Colour& c) const {
        return gdi::DeviceColour(palette_, c.red, c.green, c.blue);
    }
    // A solid brush of a colour, which also answers BRUSHOBJ_ulGetBrushColor with it.
    std::unique_ptr<gdi::Brush> SolidBrush(const ddi::Colour& c) const {
        // The first value is the colour in the device's own form, the second the plain RGB value
        // with red in the lowest byte: red 255, green 128, blue 0 gives 0x0080FF.
        return std::make_unique<gdi::Brush>(
            Colour(c), static_cast<ULONG>(c.red | c.green << 8 | c.blue << 16));
    }
    // The pen's LINEATTRS; a geometric pen's dashes are floats in its own units, a cosmetic
    // pen's are whole style units.
    static LINEATTRS Line(const ddi::Pen& pen, std::vector<FLOAT_LONG>* style) {
        // The result points into the caller's style vector, so the vector must stay alive and
        // unchanged until the driver call is over.
        LINEATTRS line{};
        style->clear();
        if (pen.width > 1) {
            line.fl = LA_GEOMETRIC;
            line.iJoin = pen.join == Join::kBevel   ? JOIN_BEVEL
                         : pen.join == Join::kMiter ? JOIN_MITER
                                                    : JOIN_ROUND;
            line.iEndCap = pen.cap == Cap::kSquare ? ENDCAP_SQUARE
                           : pen.cap == Cap::kButt ? ENDCAP_BUTT
                                                   : ENDCAP_ROUND;
            // The width is a union of a float and an integer, and LA_GEOMETRIC tells the driver
            // which one to read. The member filled here, and in the dashes below, has to agree
            // with that flag.
            line.elWidth.e = static_cast<FLOATL>(pen.width);
            line.eMiterLimit = 10.0f;
        } else {
            line.elWidth.l = 1;  // a cosmetic pen, one pixel wide
        }
        for (int32_t d : pen.dashes) {
            FLOAT_LONG entry{};
            if (pen.width > 1)
                entry.e = static_cast<FLOATL>(d);
            else
                entry.l = d;
            style->push_back(entry);
        }
        line.cstyle = static_cast<ULONG>(style->size());
        // The pointer is taken only after the last push_back, because a growing vector moves its
        // elements.
        line.pstyle = style->empty() ? nullptr : style->data();
        return line;
    }

    // A brush as GDI hands it to the driver: a solid colour, or a brush the driver realizes
    // from the hatch or pattern bitmap and its two colours.
    struct BrushParts {
        // The three are kept together so that the pattern and its colour table live as long as the
        // brush that was realized from them.
        std::unique_ptr<gdi::Brush> brush;
        std::unique_ptr<gdi::Bitmap> pattern;
        std::unique_ptr<gdi::Xlate> colours;
    };
    BrushParts MakeBrush(const Paint& paint, const std::string& where) {
        BrushParts parts;
        if (paint.kind == PaintKind::kSolid) {
            parts.brush = SolidBrush(paint.colour);
            return parts;
        }
        // A colour of all ones marks the brush as not solid, which sends the driver to its
        // realized form instead of a colour value.
        parts.brush = std::make_unique<gdi::Brush>(0xFFFFFFFF);
        std::vector<std::vector<BYTE>> rows;
        // GDI names no hatch for a pattern brush.
        ULONG hatch = 0xFFFFFFFF;
        if (paint.kind == PaintKind::kHatch) {
            // The eight rows have every bit set and carry no hatch shape of their own; the hatch
            // is told by its number, which is passed to DrvRealizeBrush.
            rows.assign(8, std::vector<BYTE>{0xFF});
            hatch = static_cast<ULONG>(paint.hatch);
            // Hatch tables hold the background first, then the line colour.
            parts.colours = gdi::Xlate::Table({Colour(paint.back), Colour(paint.colour)});
            parts.pattern = gdi::Bitmap::FromRows(8, BMF_1BPP, rows);
        } else {
            rows.assign(paint.rows.begin(), paint.rows.end());
            // The order is the reverse of the hatch table's: a 0 bit takes the paint's colour and
            // a 1 bit its background colour.
            parts.colours = gdi::Xlate::Table({Colour(paint.colour), Colour(paint.back)});
            parts.pattern = gdi::Bitmap::FromRows(paint.width, BMF_1BPP, rows);
        }
        auto realize = Entry<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush);
        if (!realize || !parts.pattern) {
            Step(where + "the driver realizes no brushes; the call paints without one");
            return parts;
        }
        SetLastError(0);
        const BOOL realized =
            realize(parts.brush->Object(), surfaceObject_, parts.pattern->Object(), nullptr,
                    parts.colours->Object(), hatch);
        // Only a failure is reported, and the drawing call still goes ahead with the brush as it
        // is.
        if (!realized) Answer(where, "DrvRealizeBrush", realized);
        return parts;
    }
    PATHOBJ* PathObject(gdi::Path& path, bool ellipse) {
        PATHOBJ* object = path.Object();
        // The flag sits on the path object itself, so it has to be set after the path is built and
        // before the object is handed over. It tells the driver that the curves form an ellipse.
        if (ellipse) object->fl |= PO_ELLIPSE;
        return object;
    }

    void Draw(const FillCall& fill, gdi::Clip* clip, const std::string& where) {
        if (!Hooked(HOOK_FILLPATH, "DrvFillPath", where)) return;
        auto path = BuildPath(fill.path);
        BrushParts brush = MakeBrush(fill.paint, where);
        POINTL origin{0, 0};
        PATHOBJ* object = PathObject(*path, fill.ellipse);
        // Cleared after the brush is made, because realizing it calls the driver too and could
        // leave an error that Answer would pin on this call.
        SetLastError(0);
        Answer(
            where, "DrvFillPath",
            Entry<PFN_DrvFillPath>(INDEX_DrvFillPath)(
                surfaceObject_, object, clip->Object(), brush.brush->Object(), &origin, kCopyPenMix,
                fill.rule == FillRule::kWinding ? FP_WINDINGMODE : FP_ALTERNATEMODE));
    }

    void Draw(const StrokeCall& stroke, gdi::Clip* clip, const std::string& where) {
        if (!Hooked(HOOK_STROKEPATH, "DrvStrokePath", where)) return;
        auto path = BuildPath(stroke.path);
        auto brush = SolidBrush(stroke.colour);
        gdi::Transform world;
        std::vector<FLOAT_LONG> style;
        LINEATTRS line = Line(stroke.pen, &style);
        POINTL origin{0, 0};
        PATHOBJ* object = PathObject(*path, stroke.ellipse);
        SetLastError(0);
        Answer(where, "DrvStrokePath",
               Entry<PFN_DrvStrokePath>(INDEX_DrvStrokePath)(surfaceObject_, object, clip->Object(),
                                                             world.Object(), brush->Object(),
                                                             &origin, &line, kCopyPenMix));
    }

    void Draw(const FillStrokeCall& both, gdi::Clip* clip, const std::string& where) {
        if (!Hooked(HOOK_STROKEANDFILLPATH, "DrvStrokeAndFillPath", where)) return;
        auto path = BuildPath(both.path);
        BrushParts fill = MakeBrush(both.fill, where);
        auto stroke = SolidBrush(both.stroke);
        gdi::Transform world;
        std::vector<FLOAT_LONG> style;
        LINEATTRS line = Line(both.pen, &style);
        POINTL origin{0, 0};
        PATHOBJ* object = PathObject(*path, both.ellipse);
        SetLastError(0);
        Answer(where, "DrvStrokeAndFillPath",
               Entry<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath)(
                   surfaceObject_, object, clip->Object(), world.Object(), stroke->Object(), &line,
                   fill.brush->Object(), &origin, kCopyPenMix,
                   both.rule == FillRule::kWinding ? FP_WINDINGMODE : FP_ALTERNATEMODE));
    }

    void Draw(const BitmapCall& bitmap, gdi::Clip* clip, const std::string& where) {
        auto source =
            gdi::Bitmap::FromRows(bitmap.width, FormatOf(bitmap.bitsPerPixel), bitmap.rows);
        // FromRows gives no bitmap when the rows do not fit the stated width and depth; the driver
        // would otherwise read past them.
        if (!source) {
            Step(where + "the bitmap's rows do not match its size; the call is left out");
            return;
        }
        std::unique_ptr<gdi::Xlate> xlate;
        // Chooses how source pixels become device colours. A palette is translated entry by entry
        // into device colours; 16-bit pixels go by their 565 or 555 masks; anything else is taken
        // as blue, green, red.
        if (!bitmap.palette.empty()) {
            std::vector<ULONG> table;
            for (const ddi::Colour& c : bitmap.palette)
                table.push_back(Colour(c));
            xlate = gdi::Xlate::Table(std::move(table));
        } else if (bitmap.bitsPerPixel == 16) {
            xlate = gdi::Xlate::Between(
                PAL_BITFIELDS, static_cast<USHORT>(palette_.mode),
                bitmap.masks565 ? gdi::Xlate::kMasks565 : gdi::Xlate::kMasks555);
        } else {
            xlate = gdi::Xlate::Between(PAL_BGR, static_cast<USHORT>(palette_.mode));
        }
        std::unique_ptr<gdi::Bitmap> mask =
            bitmap.mask.empty() ? nullptr
                                : gdi::Bitmap::FromRows(bitmap.width, BMF_1BPP, bitmap.mask);
        SURFOBJ* maskObject = mask ? mask->Object() : nullptr;
        std::unique_ptr<gdi::Brush> brush = bitmap.hasBrush ? SolidBrush(bitmap.brush) : nullptr;
        BRUSHOBJ* brushObject = brush ? brush->Object() : nullptr;
        POINTL maskOrigin{0, 0}, brushOrigin{0, 0};
        RECTL target{bitmap.destination.left, bitmap.destination.top, bitmap.destination.right,
                     bitmap.destination.bottom};
        const LONG rows = static_cast<LONG>(bitmap.rows.size());
        SetLastError(0);
        // The bitmap goes to one of four entries, tried from the plainest. A call marked copyBits
        // passes neither mask, brush nor raster operation, so the tests below do not apply to it.
        if (bitmap.copyBits) {
            if (!Hooked(HOOK_COPYBITS, "DrvCopyBits", where)) return;
            POINTL from{0, 0};
            Answer(where, "DrvCopyBits",
                   Entry<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(surfaceObject_, source->Object(),
                                                             clip->Object(), xlate->Object(),
                                                             &target, &from));
            return;
        }
        // Equal sizes need no stretching: a 100x50 bitmap into a 100x50 target goes to DrvBitBlt,
        // into 200x100 to a stretch entry. A target with its edges swapped has a negative size,
        // never equals the bitmap's and is stretched as well.
        if (target.right - target.left == bitmap.width && target.bottom - target.top == rows) {
            if (!Hooked(HOOK_BITBLT, "DrvBitBlt", where)) return;
            POINTL from{0, 0};
            Answer(where, "DrvBitBlt",
                   Entry<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(
                       surfaceObject_, source->Object(), maskObject, clip->Object(),
                       xlate->Object(), &target, &from, maskObject ? &maskOrigin : nullptr,
                       brushObject, brushObject ? &brushOrigin : nullptr, bitmap.rop4));
            return;
        }
        // DrvStretchBlt has no place for a raster operation or a brush, so anything beyond a plain
        // copy, a mask included, needs the ROP form.
        if (bitmap.rop4 != ROP4_SRCCOPY || maskObject || brushObject) {
            if (!Hooked(HOOK_STRETCHBLTROP, "DrvStretchBltROP", where)) return;
            RECTL from{0, 0, bitmap.width, rows};
            POINTL halftoneOrigin{0, 0};
            Answer(where, "DrvStretchBltROP",
                   Entry<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP)(
                       surfaceObject_, source->Object(), maskObject, clip->Object(),
                       xlate->Object(), nullptr, &halftoneOrigin, &target, &from,
                       maskObject ? &maskOrigin : nullptr, COLORONCOLOR, brushObject, bitmap.rop4));
            return;
        }
        if (!Hooked(HOOK_STRETCHBLT, "DrvStretchBlt", where)) return;
        // The source is always the whole bitmap; cropping is left to the clip. The target
        // rectangle keeps the order of its edges.
        RECTL from{0, 0, bitmap.width, rows};
        POINTL halftoneOrigin{0, 0};
        Answer(where, "DrvStretchBlt",
               Entry<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(
                   surfaceObject_, source->Object(), nullptr, clip->Object(), xlate->Object(),
                   nullptr, &halftoneOrigin, &target, &from, nullptr, COLORONCOLOR));
    }

    void Draw(const TextCall& text, gdi::Clip* clip, const std::string& where) {
        if (!Hooked(HOOK_TEXTOUT, "DrvTextOut", where)) return;
        // A driver that reports no vertical resolution gets the fallback, so that fonts are never
        // sized with zero dots per inch.
        const LONG dpi =
            gdiInfo_.ulLogPixelsY ? static_cast<LONG>(gdiInfo_.ulLogPixelsY) : kFallbackDpi;
        std::unique_ptr<gdi::Font> font;
        std::vector<HGLYPH> handles;
        std::vector<LONG> advances;
        TextCall shown;
        const TextCall* placed = &text;
        // There are two sources of glyphs. A device face takes its handles and widths from the
        // driver, any other from a TrueType file on the machine, and both leave one handle and one
        // advance in whole pixels for each glyph for PlaceRun.
        if (text.deviceFace) {
            std::string why;
            std::u16string characters;
            if (!DeviceRun(text, dpi, &font, &handles, &advances, &characters, &why)) {
                Step(where + why + "; the call is left out");
                return;
            }
            // The text in the run must match its glyphs. When default characters were put in, the
            // call is copied and given the text as drawn; otherwise the copy is spared and the
            // original is used.
            if (characters != text.text) {
                shown = text;
                shown.text = std::move(characters);
                placed = &shown;
            }
        } else {
            std::string file;
            int member = 0;
            std::u16string servedAs;
            std::shared_ptr<gdi::FaceFont> face;
            if (gdi::FindFaceFile(text.family, text.bold, text.italic, &file, &member, &servedAs))
                face = gdi::FaceFont::Open(file, member);
            if (!face) {
                Step(where +
                     "the machine has no TrueType face for the family; the call is left "
                     "out");
                return;
            }
            font = gdi::Font::OfFace(face, text.height, dpi, StyleOf(text), servedAs);
            // The engine's glyph handles of a TrueType face are its glyph indices, and glyphs
            // advance by their hinted widths (a pixel more for simulated bold, as GDI does).
            const bool simBold = font->Object()->flFontType & FO_SIM_BOLD;
            face->Lay(text.text, text.height, &handles, &advances);
            for (LONG& advance : advances) {
                // The advance comes in 1/64 pixel, is stretched and then rounded to the nearest
                // pixel. An advance of 650 at 150 percent is 975, and (975 + 32) >> 6 gives 15.
                const int64_t width = int64_t{advance} * text.scalePercent / 100;
                advance = static_cast<LONG>((width + 32) >> 6) + (simBold ? 1 : 0);
            }
        }
        // A fixed spacing replaces every advance, including the stretching and the extra bold
        // pixel worked out above.
        if (text.spacing) advances.assign(advances.size(), text.spacing);
        auto run = PlaceRun(*placed, std::move(handles), advances);
        if (!run) {
            Step(where + "the run cannot be placed; the call is left out");
            return;
        }
        gdi::Brush foreground(Colour(text.colour)), opaque(Colour(text.opaqueColour));
        RECTL opaqueRect{text.opaqueRect.left, text.opaqueRect.top, text.opaqueRect.right,
                         text.opaqueRect.bottom};
        std::vector<RECTL> extra;
        for (const Rect& r : text.extra)
            extra.push_back({r.left, r.top, r.right, r.bottom});
        // The driver gets no count of the extra rectangles; it reads until it meets an empty one
        // of all zeros. Without any, it gets a null pointer instead.
        if (!extra.empty()) extra.push_back({0, 0, 0, 0});
        POINTL origin{0, 0};
        SetLastError(0);
        Answer(where, "DrvTextOut",
               Entry<PFN_DrvTextOut>(INDEX_DrvTextOut)(
                   surfaceObject_, run->Object(), font->Object(), clip->Object(),
                   extra.empty() ? nullptr : extra.data(), text.opaque ? &opaqueRect : nullptr,
                   foreground.Object(), opaque.Object(), &origin, kCopyPenMix));
    }

  public:
    // The face the driver offers under `family` (its face or family name, case ignored), from
    // 1; 0 when it offers none such. A printer's context realises a font of that name as the
    // driver's own, as GDI's font mapper takes a device font whose name the application asked.
    ULONG FaceNamed(const std::u16string& family) {
        // 0 is free to mean "none" because the driver numbers its faces from 1.
        if (family.empty() || !pdev_) return 0;
        if (!faceNamesKnown_) {
            // A context asks at every run it measures or draws: the PDEV's names are read once.
            faceNames_.clear();
            for (ULONG face = 1; face <= devInfo_.cFonts; ++face) {
                // A face whose metrics the driver does not give is left out of the list, and the
                // faces after it keep their own numbers.
                const IFIMETRICS* metrics = FaceMetrics(face);
                if (!metrics) continue;
                const BYTE* base = reinterpret_cast<const BYTE*>(metrics);
                // The name fields are byte offsets from the start of the metrics, not pointers.
                // Both names are stored with the same number, so either finds the face.
                for (PTRDIFF at : {metrics->dpwszFamilyName, metrics->dpwszFaceName})
                    faceNames_.emplace_back(reinterpret_cast<const WCHAR*>(base + at), face);
            }
            faceNamesKnown_ = true;
        }
        // When several faces share a family name, the one with the lowest number is answered, as
        // the list is in face order.
        for (const auto& [name, face] : faceNames_)
            if (plat::CompareNoCase(name, family) == 0) return face;
        return 0;
    }

    const IFIMETRICS* FaceMetrics(ULONG face) {
        auto query = Entry<PFN_DrvQueryFont>(INDEX_DrvQueryFont);
        ULONG_PTR id = 0;
        // Face 0 must not reach the driver: DrvQueryFont takes file 0 and face 0 as a question for
        // the number of fonts, and its answer would then be used as a pointer.
        return query && pdev_ && face ? query(pdev_, 0, face, &id) : nullptr;
    }

    // How far each character of the run advances in its device face, as the driver answers;
    // the same answers the run is drawn with, so that what a context measures is what prints.
    bool DeviceAdvances(const TextCall& text, std::vector<LONG>* advances) {
        const LONG dpi =
            gdiInfo_.ulLogPixelsY ? static_cast<LONG>(gdiInfo_.ulLogPixelsY) : kFallbackDpi;
        std::unique_ptr<gdi::Font> font;
        std::vector<HGLYPH> handles;
        std::u16string characters;
        std::string why;
        // Runs the whole preparation for drawing and keeps only the advances. A fixed spacing is
        // not applied here, as that happens in Draw; on failure the reason is dropped and false
        // returned.
        return DeviceRun(text, dpi, &font, &handles, advances, &characters, &why);
    }

  private:
    // The engine learns the face's em from its metrics, asks which glyph stands for each
    // character and how far each glyph advances. `characters` is the run's text as drawn: the
    // run's default character stands where the face lacks one.
    bool DeviceRun(const TextCall& text, LONG dpi, std::unique_ptr<gdi::Font>* font,
                   std::vector<HGLYPH>* handles, std::vector<LONG>* advances,
                   std::u16string* characters, std::string* why) {
        handles->clear();
        advances->clear();
        *characters = text.text;
        const IFIMETRICS* metrics = FaceMetrics(text.deviceFace);
        if (!metrics) {
            *why = Format("the driver has no metrics for device face %u", text.deviceFace);
            return false;
        }
        auto tree = Entry<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree);
        ULONG_PTR id = 0;
        auto* set = tree ? static_cast<const FD_GLYPHSET*>(
                               tree(pdev_, 0, text.deviceFace, QFT_GLYPHSET, &id))
                         : nullptr;
        if (!set) {
            *why = Format("the driver has no glyph set for device face %u", text.deviceFace);
            return false;
        }
        char16_t missing = 0;
        // Each round replaces one character the face lacks, everywhere in the run, and maps the
        // run again from the start. The rounds come to an end because each removes one such
        // character, and because a default character that is itself lacking, or none at all, ends
        // in failure.
        while (!MapThroughGlyphSet(set, *characters, handles, &missing)) {
            handles->clear();
            if (!text.defaultChar || missing == text.defaultChar) {
                *why = Format("device face %u has no glyph for U+%04X", text.deviceFace,
                              static_cast<unsigned>(missing));
                return false;
            }
            std::replace(characters->begin(), characters->end(), missing, text.defaultChar);
        }
        *font = gdi::Font::Device(text.deviceFace, text.height, dpi);
        // GDI hands the driver its own metrics of a device font back through FONTOBJ_pifi.
        (*font)->SetMetrics(const_cast<IFIMETRICS*>(metrics));
        (*font)->ApplyStyle(StyleOf(text), metrics->fwdUnitsPerEm, false, false);
        auto widthsOf = Entry<PFN_DrvQueryAdvanceWidths>(INDEX_DrvQueryAdvanceWidths);
        // An empty run asks for no widths and succeeds with no advances, though the driver must
        // still have the entry.
        std::vector<USHORT> widths(handles->size());
        if (!widthsOf || (!handles->empty() &&
                          !widthsOf(pdev_, (*font)->Object(), QAW_GETWIDTHS, handles->data(),
                                    widths.data(), static_cast<ULONG>(handles->size())))) {
            *why = Format("the driver answers no widths for device face %u", text.deviceFace);
            return false;
        }
        // The widths come in 28.4; glyphs sit on whole pixels.
        for (USHORT w : widths)
            advances->push_back((LONG{w} + 8) >> 4);
        return true;
    }

    static gdi::FontStyle StyleOf(const TextCall& text) {
        gdi::FontStyle style;
        style.bold = text.bold;
        style.italic = text.italic;
        // The call holds whole degrees and the style wants tenths, so 90 becomes 900. Percentages
        // become factors below: 250 percent is 2.5.
        style.angle = text.angle * 10;
        style.scaleX = static_cast<FLOATL>(text.scalePercent) / 100;
        style.shear = static_cast<FLOATL>(text.shearPercent) / 100;
        style.raster = text.bitmapFont;
        return style;
    }

    // Glyph positions along the baseline, turned by the line's angle. A run at a right angle
    // with a fixed spacing tells the driver its increment and direction, as GDI does.
    static std::unique_ptr<gdi::Text> PlaceRun(const TextCall& text, std::vector<HGLYPH> handles,
                                               const std::vector<LONG>& advances) {
        const double a = text.angle * 3.14159265358979323846 / 180.0;
        // The vertical part is negated because y grows downwards on the surface while angles turn
        // anticlockwise. At 90 degrees dx is 0 and dy is -1, so the run climbs the page.
        const double dx = std::cos(a), dy = -std::sin(a);
        std::vector<POINTL> positions;
        positions.reserve(handles.size());
        double along = 0;
        if (text.angle == 0) {
            // On a level baseline every position is a whole number already: nothing to round.
            int64_t x = text.origin.x;
            for (size_t i = 0; i < handles.size(); ++i) {
                positions.push_back({static_cast<LONG>(x), static_cast<LONG>(text.origin.y)});
                x += advances[i];
            }
            along = static_cast<double>(x - text.origin.x);
        } else {
            for (size_t i = 0; i < handles.size(); ++i) {
                // Each position is rounded from the exact distance along the line, so rounding
                // errors do not add up. From (100, 500) at 90 degrees with advances of 10, the
                // glyphs stand at (100, 500), (100, 490) and (100, 480).
                positions.push_back({static_cast<LONG>(std::lround(text.origin.x + along * dx)),
                                     static_cast<LONG>(std::lround(text.origin.y + along * dy))});
                along += advances[i];
            }
        }
        // The background box holds the baseline from the origin to the end of the last advance
        // and the em above it.
        const double corners[4][2] = {
            {0, 0},
            {along * dx, along * dy},
            {-dy * text.height, -dx * text.height},
            {along * dx - dy * text.height, along * dy - dx * text.height}};
        double left = 0, top = 0, right = 0, bottom = 0;
        for (const auto& c : corners) {
            left = std::min(left, c[0]), right = std::max(right, c[0]);
            top = std::min(top, c[1]), bottom = std::max(bottom, c[1]);
        }
        const RECTL box{static_cast<LONG>(std::lround(text.origin.x + left)),
                        static_cast<LONG>(std::lround(text.origin.y + top)),
                        static_cast<LONG>(std::lround(text.origin.x + right)),
                        static_cast<LONG>(std::lround(text.origin.y + bottom))};
        // These flags promise the driver a run along one axis and are given for exactly these four
        // angles. Any other value, such as 45, 360 or -90, gets none, and the driver goes by the
        // positions alone.
        FLONG accel = 0;
        ULONG increment = 0;
        switch (text.angle) {
            case 0:
                accel = SO_HORIZONTAL;
                break;
            case 90:
                accel = SO_VERTICAL | SO_REVERSED;
                break;
            case 180:
                accel = SO_HORIZONTAL | SO_REVERSED;
                break;
            case 270:
                accel = SO_VERTICAL;
                break;
            default:
                break;
        }
        // An increment says that all glyphs are equally far apart, which is true only with a fixed
        // spacing. Zero tells the driver to read each position.
        if (accel && text.spacing) increment = static_cast<ULONG>(text.spacing);
        return gdi::Text::Place(text.text, std::move(handles), std::move(positions), accel,
                                increment, box, kGlyphBatch);
    }

    // Runs once, from the destructor, and does not clear the members as it goes, so a second call
    // would release everything twice. The document has to end first, while its surface still
    // stands.
    void TearDown() {
        if (documentStarted_) EndDocument(kEndDocAbort);
        if (spooling_) {
            // A job the driver completed ends; any other is taken back from the spooler.
            if (completed_)
                EndDocPrinter(printer_);
            else
                AbortPrinter(printer_);
        }
        if (surface_) {
            // The driver finds the surface through its PDEV, so the PDEV must still be enabled
            // here.
            Entry<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev_);
            Step("DrvDisableSurface");
        }
        if (pdev_) {
            Entry<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev_);
            Step("DrvDisablePDEV");
        }
        // Deleted only after DrvDisablePDEV, because the driver was given this handle and may use
        // it until then.
        if (device_) DeleteEngineDevice(device_);
        if (driverEnabled_ && disableDriver_) {
            disableDriver_();
            Step("DrvDisableDriver");
        }
        // Every driver pointer, those in entries_ and disableDriver_ alike, leads into this
        // library, so no driver call may follow.
        if (module_) {
            FreeLibrary(module_);
            Step("unloaded the driver");
        }
        // The printer is closed last because the driver was handed this handle with its PDEV.
        if (printer_) ClosePrinter(printer_);
    }

    DeviceSetup setup_;
    Device& owner_;
    HANDLE printer_ = nullptr;
    std::u16string port_;
    HMODULE module_ = nullptr;
    bool driverEnabled_ = false;
    PFN_DrvDisableDriver disableDriver_ = nullptr;
    // The driver's functions by index; null where the driver supplied none.
    PFN entries_[INDEX_LAST] = {};
    HDEV device_ = nullptr;
    DHPDEV pdev_ = nullptr;
    // Filled by DrvEnablePDEV and renewed with each PDEV, so values read from it should not be
    // kept across a reset.
    GDIINFO gdiInfo_{};
    DEVINFO devInfo_{};
    // The device fonts' family and face names with their numbers, of this PDEV.
    bool faceNamesKnown_ = false;
    std::vector<std::pair<std::u16string, ULONG>> faceNames_;
    PaletteInfo palette_;
    HSURF surface_ = nullptr;
    SurfaceInfo surfaceInfo_;
    SURFOBJ* surfaceObject_ = nullptr;
    // True from the moment the spooler accepts a job until that job is ended or aborted. It
    // becomes true before documentStarted_, and a refused DrvStartDoc leaves it set alone, so the
    // two are undone separately.
    bool spooling_ = false;
    bool documentStarted_ = false;
    bool completed_ = false;  // the driver ended the last document unaborted
    DWORD spoolJob_ = 0;
    std::vector<BYTE> devmode_;
    std::u16string document_;
    std::string failure_;
};

Device::Device() = default;
// Defined here, where Session is a complete type, because the unique_ptr that holds it must be
// able to delete it.
Device::~Device() = default;

std::unique_ptr<Device> Device::Open(DeviceSetup setup, std::string* failure) {
    std::unique_ptr<Device> device(new Device);
    // The session keeps a reference to the device for the hooks, which get it as their argument.
    // The device therefore lives on the heap at a fixed address, and session_ is set before Open
    // runs.
    device->session_ = std::make_unique<Session>(std::move(setup), *device);
    if (!device->session_->Open()) {
        // The text is copied out first, since returning null destroys the device and its session,
        // and with them the string. That same destruction takes down whatever had been opened.
        if (failure) *failure = device->session_->Failure();
        return nullptr;
    }
    return device;
}

bool Device::StartDoc(const std::u16string& document, DWORD* job) {
    if (!session_->BeginDocument(document)) return false;
    // The job number is written only on success; after a failure the caller's variable is
    // unchanged.
    if (job) *job = session_->SpoolJob();
    return true;
}
bool Device::StartPage(int number) {
    return session_->BeginPage(number);
}
bool Device::EndPage(int number) {
    return session_->FinishPage(number);
}
bool Device::EndDoc(bool abort) {
    // True means that the document ended normally. After an abort the answer is false even though
    // the abort went through.
    return session_->FinishDocument(abort);
}
bool Device::InDocument() const {
    return session_->DocumentStarted();
}
bool Device::Reset(std::vector<BYTE> devmode) {
    return session_->Reset(std::move(devmode));
}
ULONG Device::Escape(ULONG code, size_t inSize, const void* in, size_t outSize, void* out) {
    return session_->Escape(code, inSize, in, outSize, out);
}
void Device::Play(const DrawCall& call, const std::string& where) {
    session_->PlayCall(call, where);
}
const GDIINFO& Device::Info() const {
    return session_->Info();
}
ULONG Device::DeviceFace(const std::u16string& name) {
    return session_->FaceNamed(name);
}
const IFIMETRICS* Device::DeviceFaceMetrics(ULONG face) {
    return session_->FaceMetrics(face);
}
bool Device::DeviceAdvances(const TextCall& text, std::vector<LONG>* advances) {
    return session_->DeviceAdvances(text, advances);
}
SIZEL Device::SurfaceSize() const {
    return session_->SurfaceSize();
}
const std::string& Device::Failure() const {
    // The reference points at the session's own string, so a later failure changes it and the
    // device must outlive its use.
    return session_->Failure();
}

}  // namespace plat::ddi
