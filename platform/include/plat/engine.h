// The graphics engine's side that no Windows call shows: the engine devices GDI hands a driver,
// what the engine knows of the surfaces and palettes a driver made, and the record of the
// engine services a driver called, for tests to check sizes, formats and hooks. A test can make
// a service fail as it would when the engine is short of memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win/gdi_engine.h"

namespace plat {

// One call of a driver into the engine: the service's name, its numeric arguments in order
// (handles and pointers as their values) and its result. The record holds the first 1024
// calls since it was cleared, so that it stays small however long a job runs.
struct EngineCall {
    std::string name;
    std::vector<LONG_PTR> args;
    LONG_PTR result = 0;
};
std::vector<EngineCall> EngineCalls();
void ClearEngineCalls();
// While set, every call of the named service fails as it does without memory.
void SetEngineFailure(std::string_view service, bool fails);

// The engine's device behind one PDEV, as GDI passes it to DrvEnablePDEV and DrvCompletePDEV.
HDEV CreateEngineDevice();
// Tells the engine which PDEV the device stands for: its surfaces' SURFOBJs carry it.
void SetEngineDevicePdev(HDEV device, DHPDEV pdev);
void DeleteEngineDevice(HDEV device);
// The driver's DrvCopyBits, by which the engine's own blts reach a device surface that hooked
// it; null when it did not.
void SetEngineDeviceCopyBits(HDEV device, PFN_DrvCopyBits copyBits);
PFN_DrvCopyBits DeviceCopyBits(HDEV device);

struct SurfaceInfo {
    DHSURF dhsurf = nullptr;
    SIZEL size{};
    ULONG format = 0;
    HDEV device = nullptr;  // null until associated
    FLONG hooks = 0;
    ULONG locks = 0;  // EngLockSurface calls not yet unlocked
};
bool GetSurfaceInfo(HSURF surface, SurfaceInfo* info);
// The SURFOBJ GDI hands the driver for a device surface or an engine bitmap; it lives as long
// as the surface.
SURFOBJ* DeviceSurfaceObject(HSURF surface);

struct PaletteInfo {
    ULONG mode = 0;
    std::vector<ULONG> colours;  // PAL_INDEXED
    FLONG red = 0, green = 0, blue = 0;
};
bool GetPaletteInfo(HPALETTE palette, PaletteInfo* info);

// Objects a driver made and has not deleted, and devices the host has not deleted.
struct EngineObjectCounts {
    size_t palettes = 0;
    size_t surfaces = 0;  // device surfaces and engine bitmaps
    size_t devices = 0;
};
EngineObjectCounts LiveEngineObjects();

}  // namespace plat
