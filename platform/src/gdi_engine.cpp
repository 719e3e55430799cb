// The engine's objects that a driver creates (palettes, device surfaces, bitmaps) and the devices
// the host creates for it, in one table of handles apart from kernel handles; and the record of the
// driver's calls into the engine, which tests read and can make fail.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <variant>

#include "gdi_engine_internal.h"
#include "plat/engine.h"
#include "plat/gdi_objects.h"
#include "plat/machine.h"
#include "win/errors.h"
#include "win/kernel_base.h"

namespace plat {
namespace {

// GDI objects have values of their own, far from kernel handles and device contexts.
constexpr uintptr_t kFirstObject = 0x02000000;
// Handles count up from the first value, 0x02000000, then 0x02000004 and so on. Deleting an object
// does not give its value back, so until a reset a stale handle finds nothing rather than a newer
// object.
constexpr uintptr_t kObjectStep = 4;
// Larger palettes cannot come from a real caller; refusing them keeps a bad count harmless.
constexpr ULONG kMaxPaletteColours = 65536;
// Calls recorded since the last clear; later ones are not, so that a job of any length keeps
// the record's size, while a test still sees every call it makes.
constexpr size_t kMaxRecordedCalls = 1024;
// Negative because 0 is a real slot, the first call in the record. Answer and EndEngineCall both
// skip a slot below 0.
constexpr LONG_PTR kNotRecorded = -1;

struct Palette {
    PaletteInfo info;
};
// The SURFOBJ sits on the heap so that its address stays the same when the Surface is moved into
// the table; drivers hold that address. Moving the vector likewise keeps its buffer, so pointers
// into the bits stay good.
struct Surface {
    SurfaceInfo info;
    std::unique_ptr<SURFOBJ> object = std::make_unique<SURFOBJ>();
    std::vector<BYTE> bits;  // an engine bitmap's own bits
};
// Starts with both members null; the setters below fill them in once the handle exists.
struct Device {
    DHPDEV pdev = nullptr;
    PFN_DrvCopyBits copyBits = nullptr;
};
using Object = std::variant<Palette, Surface, Device>;

// Guards all the state below. It is not recursive: the helpers in this namespace expect the caller
// to hold it, while the plat functions further down take it themselves and must not be called with
// it held.
std::mutex g_mutex;
std::map<uintptr_t, Object> g_objects;
uintptr_t g_next = kFirstObject;
std::vector<EngineCall> g_calls;
// The transparent comparison lets find take a string_view or a C string without building a
// std::string.
std::set<std::string, std::less<>> g_failing;

// Numbering starts again too, so a handle kept from before a reset may name a new object
// afterwards. Clearing the table also frees the SURFOBJs and the bits the engine owns.
void Reset() {
    std::lock_guard lock(g_mutex);
    g_objects.clear();
    g_next = kFirstObject;
    g_calls.clear();
    g_failing.clear();
}
// Registers Reset during static initialization. It must stay below the tables, since objects in
// one source file are constructed in order of definition and Reset uses them.
struct Registrar {
    Registrar() { RegisterReset(Reset); }
} g_registrar;

// Gives null both for an unknown handle and for one of another kind. Map entries do not move when
// others are added, but the pointer is good only until the entry is erased, so use it under the
// lock.
template <class T>
T* Find(HANDLE handle) {
    auto it = g_objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == g_objects.end() ? nullptr : std::get_if<T>(&it->second);
}

HANDLE Insert(Object object) {
    const uintptr_t value = g_next;
    g_next += kObjectStep;
    g_objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// The kind is checked before erasing, so a palette's handle passed to EngDeleteSurface fails and
// leaves the palette in place.
template <class T>
bool Erase(HANDLE handle) {
    auto it = g_objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == g_objects.end() || !std::holds_alternative<T>(it->second)) return false;
    g_objects.erase(it);
    return true;
}

// Under the lock: records the call and tells whether the test made the service fail.
bool RecordCall(const char* name, std::vector<LONG_PTR> args, LONG_PTR* resultSlot) {
    *resultSlot = kNotRecorded;
    // With the record full the slot stays kNotRecorded, but the failure check below still runs, so
    // a forced failure works after call 1024 too.
    if (g_calls.size() < kMaxRecordedCalls) {
        // The result reads 0 until Answer or EndEngineCall fills it in, and stays 0 for a call
        // that never reports one.
        g_calls.push_back({name, std::move(args), 0});
        *resultSlot = static_cast<LONG_PTR>(g_calls.size() - 1);
    }
    return g_failing.find(name) == g_failing.end();
}
// Stores the result in the call's record and hands it back, so a service can record and return in
// one statement on every path.
template <class R>
R Answer(LONG_PTR slot, R result) {
    if (slot < 0 || static_cast<size_t>(slot) >= g_calls.size()) return result;
    // Pointers need reinterpret_cast and integers static_cast; the branch for the other kind would
    // not compile, hence the constexpr.
    if constexpr (std::is_pointer_v<R>)
        g_calls[slot].result = reinterpret_cast<LONG_PTR>(result);
    else
        g_calls[slot].result = static_cast<LONG_PTR>(result);
    return result;
}

LONG_PTR Value(const void* handle) {
    return reinterpret_cast<LONG_PTR>(handle);
}

bool IsBitmapFormat(ULONG format) {
    return format >= BMF_1BPP && format <= BMF_32BPP;
}

}  // namespace

std::vector<EngineCall> EngineCalls() {
    std::lock_guard lock(g_mutex);
    return g_calls;
}

void ClearEngineCalls() {
    std::lock_guard lock(g_mutex);
    g_calls.clear();
}

void SetEngineFailure(std::string_view service, bool fails) {
    std::lock_guard lock(g_mutex);
    if (fails)
        g_failing.emplace(service);
    else if (auto it = g_failing.find(service); it != g_failing.end())
        g_failing.erase(it);
}

// For services that cannot hold the lock while they work: a blt looks up its device through
// functions that lock again, and then calls the driver. A false return means the service should
// fail; the blts then return without EndEngineCall, leaving the recorded result 0.
bool BeginEngineCall(const char* name, std::vector<LONG_PTR> args, LONG_PTR* slot) {
    std::lock_guard lock(g_mutex);
    return RecordCall(name, std::move(args), slot);
}

void EndEngineCall(LONG_PTR slot, LONG_PTR result) {
    std::lock_guard lock(g_mutex);
    // The lock was free since BeginEngineCall, so the record may have been cleared meanwhile; a
    // slot past its end is dropped.
    if (slot >= 0 && static_cast<size_t>(slot) < g_calls.size()) g_calls[slot].result = result;
}

HDEV CreateEngineDevice() {
    std::lock_guard lock(g_mutex);
    return Insert(Device{});
}

// EngAssociateSurface copies this value into the surface's SURFOBJ, so a later change here does
// not reach surfaces already associated.
void SetEngineDevicePdev(HDEV device, DHPDEV pdev) {
    std::lock_guard lock(g_mutex);
    if (Device* d = Find<Device>(device)) d->pdev = pdev;
}

void SetEngineDeviceCopyBits(HDEV device, PFN_DrvCopyBits copyBits) {
    std::lock_guard lock(g_mutex);
    if (Device* d = Find<Device>(device)) d->copyBits = copyBits;
}

PFN_DrvCopyBits DeviceCopyBits(HDEV device) {
    std::lock_guard lock(g_mutex);
    const Device* d = Find<Device>(device);
    return d ? d->copyBits : nullptr;
}

// Surfaces associated with the device keep its handle. DeviceCopyBits then returns null for it,
// and a blt onto such a surface fails with ERROR_NOT_SUPPORTED.
void DeleteEngineDevice(HDEV device) {
    std::lock_guard lock(g_mutex);
    Erase<Device>(device);
}

bool GetSurfaceInfo(HSURF surface, SurfaceInfo* info) {
    std::lock_guard lock(g_mutex);
    const Surface* s = Find<Surface>(surface);
    if (!s || !info) return false;
    *info = s->info;
    return true;
}

// Unlike EngLockSurface this neither records a call nor raises the lock count. It answers for
// engine bitmaps as well as device surfaces, and the pointer lasts until the surface is deleted.
SURFOBJ* DeviceSurfaceObject(HSURF surface) {
    std::lock_guard lock(g_mutex);
    Surface* s = Find<Surface>(surface);
    return s ? s->object.get() : nullptr;
}

bool GetPaletteInfo(HPALETTE palette, PaletteInfo* info) {
    std::lock_guard lock(g_mutex);
    const Palette* p = Find<Palette>(palette);
    if (!p || !info) return false;
    *info = p->info;
    return true;
}

EngineObjectCounts LiveEngineObjects() {
    std::lock_guard lock(g_mutex);
    EngineObjectCounts counts;
    for (const auto& [value, object] : g_objects) {
        if (std::holds_alternative<Palette>(object)) ++counts.palettes;
        if (std::holds_alternative<Surface>(object)) ++counts.surfaces;
        if (std::holds_alternative<Device>(object)) ++counts.devices;
    }
    return counts;
}

}  // namespace plat

using plat::Value;

extern "C" {

HPALETTE WINAPI EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                 FLONG flGreen, FLONG flBlue) {
    std::lock_guard lock(plat::g_mutex);
    LONG_PTR slot = 0;
    if (!plat::RecordCall("EngCreatePalette",
                          {static_cast<LONG_PTR>(iMode), static_cast<LONG_PTR>(cColors),
                           Value(pulColors), static_cast<LONG_PTR>(flRed),
                           static_cast<LONG_PTR>(flGreen), static_cast<LONG_PTR>(flBlue)},
                          &slot)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return plat::Answer<HPALETTE>(slot, nullptr);
    }
    const bool indexed = iMode == PAL_INDEXED;
    const bool known = indexed || iMode == PAL_BITFIELDS || iMode == PAL_RGB || iMode == PAL_BGR;
    // The colour count matters only to an indexed palette: 65536 passes, 0 and 65537 are refused.
    // The other modes ignore both the count and the colour array.
    if (!known || (indexed && (cColors == 0 || cColors > plat::kMaxPaletteColours))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return plat::Answer<HPALETTE>(slot, nullptr);
    }
    plat::Palette palette;
    palette.info.mode = iMode;
    if (indexed) {
        // Without a colour array the palette still gets its full count of entries, all 0.
        palette.info.colours.assign(cColors, 0);
        if (pulColors) std::copy(pulColors, pulColors + cColors, palette.info.colours.begin());
    } else if (iMode == PAL_BITFIELDS) {
        palette.info.red = flRed;
        palette.info.green = flGreen;
        palette.info.blue = flBlue;
    }
    return plat::Answer(slot, static_cast<HPALETTE>(plat::Insert(std::move(palette))));
}

BOOL WINAPI EngDeletePalette(HPALETTE hpal) {
    std::lock_guard lock(plat::g_mutex);
    LONG_PTR slot = 0;
    // The answer is ignored, so SetEngineFailure has no effect on deletion; the call is recorded
    // and carried out regardless.
    plat::RecordCall("EngDeletePalette", {Value(hpal)}, &slot);
    return plat::Answer<BOOL>(slot, plat::Erase<plat::Palette>(hpal) ? TRUE : FALSE);
}

HSURF WINAPI EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
    std::lock_guard lock(plat::g_mutex);
    LONG_PTR slot = 0;
    if (!plat::RecordCall("EngCreateDeviceSurface",
                          {Value(dhsurf), sizl.cx, sizl.cy, static_cast<LONG_PTR>(iFormatCompat)},
                          &slot)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return plat::Answer<HSURF>(slot, nullptr);
    }
    if (sizl.cx <= 0 || sizl.cy <= 0 || !plat::IsBitmapFormat(iFormatCompat)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return plat::Answer<HSURF>(slot, nullptr);
    }
    plat::Surface surface;
    surface.info.dhsurf = dhsurf;
    surface.info.size = sizl;
    surface.info.format = iFormatCompat;
    // Taken before the surface is moved into the table, and still valid after it: the handle is
    // known only once Insert returns, and is then written through this pointer.
    SURFOBJ* so = surface.object.get();
    *so = SURFOBJ{};
    so->dhsurf = dhsurf;
    so->sizlBitmap = sizl;
    so->iBitmapFormat = iFormatCompat;
    // DrawBlt chooses by this type: a device surface goes to the driver's DrvCopyBits, while a
    // bitmap is written directly.
    so->iType = STYPE_DEVICE;
    HSURF handle = plat::Insert(std::move(surface));
    so->hsurf = handle;
    return plat::Answer(slot, handle);
}

BOOL WINAPI EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    std::lock_guard lock(plat::g_mutex);
    LONG_PTR slot = 0;
    if (!plat::RecordCall("EngAssociateSurface",
                          {Value(hsurf), Value(hdev), static_cast<LONG_PTR>(flHooks)}, &slot)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return plat::Answer<BOOL>(slot, FALSE);
    }
    plat::Surface* surface = plat::Find<plat::Surface>(hsurf);
    const plat::Device* device = plat::Find<plat::Device>(hdev);
    if (!surface || !device) {
        SetLastError(ERROR_INVALID_HANDLE);
        return plat::Answer<BOOL>(slot, FALSE);
    }
    surface->info.device = hdev;
    // A blt onto this surface needs HOOK_COPYBITS among these flags, besides a DrvCopyBits
    // function on the device.
    surface->info.hooks = flHooks;
    surface->object->hdev = hdev;
    surface->object->dhpdev = device->pdev;
    return plat::Answer<BOOL>(slot, TRUE);
}

BOOL WINAPI EngDeleteSurface(HSURF hsurf) {
    std::lock_guard lock(plat::g_mutex);
    LONG_PTR slot = 0;
    plat::RecordCall("EngDeleteSurface", {Value(hsurf)}, &slot);
    return plat::Answer<BOOL>(slot, plat::Erase<plat::Surface>(hsurf) ? TRUE : FALSE);
}

HBITMAP WINAPI EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
    std::lock_guard lock(plat::g_mutex);
    LONG_PTR slot = 0;
    if (!plat::RecordCall("EngCreateBitmap",
                          {sizl.cx, sizl.cy, lWidth, static_cast<LONG_PTR>(iFormat),
                           static_cast<LONG_PTR>(fl), Value(pvBits)},
                          &slot)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return plat::Answer<HBITMAP>(slot, nullptr);
    }
    const size_t rowBytes = plat::gdi::Bitmap::RowBytes(sizl.cx, iFormat);
    // Rows are padded to four bytes when the caller gives no stride: a 30-byte row takes 32.
    const size_t aligned = (rowBytes + 3) & ~size_t{3};
    // A stride shorter than a row, or bits beyond 32-bit sizes, cannot be a real bitmap.
    const size_t stride = lWidth == 0 ? aligned : static_cast<size_t>(lWidth < 0 ? 0 : lWidth);
    // The order matters: a negative width became stride 0 and fails against rowBytes, so the
    // division never sees 0. The limits let the stride fit lDelta with either sign and the total
    // fit cjBits; with stride 4000, at most 1073741 rows pass.
    if (rowBytes == 0 || sizl.cy <= 0 || stride < rowBytes || stride > 0x7FFFFFFF ||
        static_cast<size_t>(sizl.cy) > 0xFFFFFFFFu / stride) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return plat::Answer<HBITMAP>(slot, nullptr);
    }
    const size_t total = stride * static_cast<size_t>(sizl.cy);
    plat::Surface surface;
    // Bits the caller supplies are used in place, not copied or freed here, so they must hold
    // stride times height bytes and outlive the surface.
    BYTE* base = static_cast<BYTE*>(pvBits);
    if (!base) {
        surface.bits.assign(total, 0);  // zeroed whether or not the caller asked
        base = surface.bits.data();
    }
    surface.info.size = sizl;
    surface.info.format = iFormat;
    SURFOBJ* so = surface.object.get();
    *so = SURFOBJ{};
    so->sizlBitmap = sizl;
    so->cjBits = static_cast<ULONG>(total);
    so->pvBits = base;
    const bool topDown = (fl & BMF_TOPDOWN) != 0;
    // A bottom-up bitmap has its top row last in memory and steps backwards. With stride 32 and 10
    // rows, pvScan0 is base + 288, and row 9 lies at 288 - 9 * 32 = 0, the start of the bits.
    so->lDelta = topDown ? static_cast<LONG>(stride) : -static_cast<LONG>(stride);
    so->pvScan0 = topDown ? base : base + total - stride;
    so->iBitmapFormat = iFormat;
    so->iType = STYPE_BITMAP;
    so->fjBitmap = topDown ? BMF_TOPDOWN : 0;
    HSURF handle = plat::Insert(std::move(surface));
    so->hsurf = handle;
    so->iUniq = static_cast<ULONG>(reinterpret_cast<uintptr_t>(handle));
    return plat::Answer(slot, static_cast<HBITMAP>(handle));
}

SURFOBJ* WINAPI EngLockSurface(HSURF hsurf) {
    std::lock_guard lock(plat::g_mutex);
    LONG_PTR slot = 0;
    if (!plat::RecordCall("EngLockSurface", {Value(hsurf)}, &slot))
        return plat::Answer<SURFOBJ*>(slot, nullptr);
    plat::Surface* surface = plat::Find<plat::Surface>(hsurf);
    if (!surface) return plat::Answer<SURFOBJ*>(slot, nullptr);
    // Locks are counted, not exclusive: a second lock succeeds and returns the same pointer.
    ++surface->info.locks;
    return plat::Answer(slot, surface->object.get());
}

void WINAPI EngUnlockSurface(SURFOBJ* pso) {
    std::lock_guard lock(plat::g_mutex);
    LONG_PTR slot = 0;
    plat::RecordCall("EngUnlockSurface", {Value(pso)}, &slot);
    if (!pso) return;
    plat::Surface* surface = plat::Find<plat::Surface>(pso->hsurf);
    // The address must match too, so a copy of a SURFOBJ carrying the same handle does not release
    // a lock. Surplus unlocks stop at 0.
    if (surface && surface->object.get() == pso && surface->info.locks > 0) --surface->info.locks;
}
}
