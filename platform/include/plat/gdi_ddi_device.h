// GDI's side of the driver interface for one printer: the driver named by the printer's driver
// information loaded, enabled, its PDEV and surface enabled, then driven one GDI step at a time
// (the spool job and DrvStartDoc, pages, ResetDC, escapes) with each drawing call played to the
// driver's entries as engine objects. Nothing is pushed to the driver but what the caller
// sends. Each step and each answer of the driver goes to the caller's step sink as it happens.
// The destructor ends an open document as aborted, disables everything and unloads the driver.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plat/draw_calls.h"
#include "win/gdi_engine.h"

namespace plat::ddi {

class Device;

struct DeviceSetup {
    std::u16string printer;
    // The DEVMODE handed to DrvEnablePDEV; none when empty.
    std::vector<BYTE> devmode;
    ULONG engineVersion = DDI_DRIVER_VERSION_NT5_01;
    std::function<void(const std::string& step)> onStep;
    // What an interface library does around the start of a document, for a caller that speaks
    // for it: called with the spool job started, before DrvStartDoc; and after every
    // DrvStartDoc the driver accepted (also the one that follows a ResetDC in a document).
    std::function<void(Device&)> beforeStartDoc;
    std::function<void(Device&)> afterStartDoc;
};

class Device {
  public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Null with the reason when the printer, its driver, the PDEV or the surface fails.
    static std::unique_ptr<Device> Open(DeviceSetup setup, std::string* failure);
    // The spool job and DrvStartDoc; the job's number into *job.
    bool StartDoc(const std::u16string& document, DWORD* job);
    bool StartPage(int number);
    // DrvSendPage and the spooler's page end.
    bool EndPage(int number);
    // DrvEndDoc; the spool job ends, or is taken back when aborted or refused.
    bool EndDoc(bool abort);
    bool InDocument() const;
    // A new PDEV of the DEVMODE, inside or outside a document.
    bool Reset(std::vector<BYTE> devmode);
    ULONG Escape(ULONG code, size_t inSize, const void* in, size_t outSize, void* out);
    // One drawing call in device pixels of the surface, clipped as its clip says. Its
    // coordinates lie within 1,000,000 pixels of the origin, so that 28.4 fixed point holds
    // them.
    void Play(const DrawCall& call, const std::string& where);
    const GDIINFO& Info() const;
    // The device font the driver offers under `name` (its face or family name, case ignored),
    // numbered from 1; 0 when it offers none such.
    ULONG DeviceFace(const std::u16string& name);
    // The driver's metrics of a device font; null when it has none.
    const IFIMETRICS* DeviceFaceMetrics(ULONG face);
    // How far each character of a run in a device font (`deviceFace` set) advances, in whole
    // pixels, as the run would be drawn; false when the driver cannot say.
    bool DeviceAdvances(const TextCall& text, std::vector<LONG>* advances);
    SIZEL SurfaceSize() const;
    // Why the last step that failed did.
    const std::string& Failure() const;

  private:
    Device();
    class Session;
    std::unique_ptr<Session> session_;
};

}  // namespace plat::ddi
