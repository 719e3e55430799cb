// The eight VUDOVA entries of vqadc. The driver loads vqadc for each call and frees it after,
// so a device holds a reference on the module for as long as it lives; closing hands the
// device to a thread of its own, which destroys it and lets the module go.
#include <cstring>

#include "adc_device.h"
#include "adc_module.h"
#include "win/kernel.h"
#include "win/library.h"

using namespace adc;

namespace {

// Checks the driver's arguments and turns each call into work on an AdcDevice, which is the opaque
// handle the driver holds. Attributes are stored in the device first, and a selection then uses
// them to find a printer. The value reads need the rirHandle of a selected printer and answer "no
// device" without it. Most values come from the RIR library's function table, with its result
// codes mapped to vqadc's own, while the network address and community are served from the device.
constexpr uint32_t kMillisecondsPerSecond = 1000;

// Seconds as the milliseconds the device keeps; an hour-long value cannot wrap.
uint32_t Milliseconds(uint32_t seconds) {
    // Widened before multiplying: 4 gives 4000, while 4294968 gives 4294968000, which is above
    // UINT32_MAX and is held at 4294967295.
    const uint64_t ms = static_cast<uint64_t>(seconds) * kMillisecondsPerSecond;
    return ms > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(ms);
}

DWORD WINAPI CloseThread(LPVOID parameter) {
    // The device goes first, while the module holding its destructor is still loaded.
    delete static_cast<AdcDevice*>(parameter);
    // Freeing and exiting must be one call in the system's code: after a plain FreeLibrary this
    // thread could return into unmapped memory.
    FreeLibraryAndExitThread(ModuleHandle(), 0);
}

AdcDevice* DeviceOf(void* handle) {
    return static_cast<AdcDevice*>(handle);
}

// Shared frame of the three numeric reads. Null arguments are refused before the handle is
// touched, and read runs only with a selected printer. It returns the RIR library's own code,
// which is mapped here, so a lambda must not map it itself; -5, for example, becomes 3.
template <class Read>
int ReadValue(void* handle, const char* name, const void* out, Read read) {
    if (!handle || !name || !out) return kAdcInvalidArgument;
    AdcDevice& device = *DeviceOf(handle);
    if (!device.rirHandle) return kAdcNoDevice;
    return Adc_MapRirResult(read(device));
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    // A false result here makes the load of vqadc fail.
    if (reason == DLL_PROCESS_ATTACH) return ModuleAttach(module);
    if (reason == DLL_PROCESS_DETACH) ModuleDetach();
    return TRUE;
}

void* VUDOVA_OpenDevice(const char* portAddressPath, const char* rirPath) {
    if (!portAddressPath || !rirPath) return nullptr;
    auto* device = new AdcDevice(portAddressPath, rirPath);
    if (!device) return nullptr;
    // The caller frees vqadc after every call; this reference keeps it while the device lives.
    HMODULE self = nullptr;
    {
        // The inner block ends the activation right after the load, so the caller's context is
        // back before the function returns.
        ActivationScope scope;
        // Loading the module by its own path adds a reference to the copy already in memory.
        self = LoadLibraryA(ModulePath());
    }
    // Without the extra reference the code could be unloaded under a living device, so no handle
    // is given out.
    if (!self) {
        delete device;
        return nullptr;
    }
    return device;
}

// Success means the close was accepted, not that it has finished: the thread may still be
// destroying the device. The handle must not be used again in either case.
int VUDOVA_CloseDevice(void* handle) {
    if (!handle) return kAdcInvalidArgument;
    HANDLE thread = CreateThread(nullptr, 0, &CloseThread, handle, 0, nullptr);
    if (thread) {
        // Closing the thread's handle does not stop the thread; nobody waits on it here.
        CloseHandle(thread);
        return kAdcOk;
    }
    // With no thread available the same two steps run on the caller's thread. The driver's own
    // reference from its load keeps this code mapped until the return.
    delete DeviceOf(handle);
    FreeLibrary(ModuleHandle());
    return kAdcOk;
}

int VUDOVA_SetAttribute(void* handle, const char* name, const void* value) {
    if (!handle || !name || !value) return kAdcInvalidArgument;
    AdcDevice& device = *DeviceOf(handle);
    // Each attribute's value is read with its own size only: a text may be shorter than a u32.
    auto u32 = [value] {
        uint32_t number;
        std::memcpy(&number, value, sizeof(number));
        return number;
    };
    auto u16 = [value] {
        uint16_t number;
        std::memcpy(&number, value, sizeof(number));
        return number;
    };
    const auto* text = static_cast<const char*>(value);
    // Names are compared exactly, so "_VUDOVA_mode" ends in the unknown-name answer.
    if (std::strcmp(name, "_VUDOVA_LangId") == 0) {
        device.language.SetLanguage(u16());
    } else if (std::strcmp(name, "_VUDOVA_UiTimeout") == 0) {
        device.uiTimeoutMs = Milliseconds(u32());
    } else if (std::strcmp(name, "_VUDOVA_FindTimeout") == 0) {
        device.findTimeoutMs = Milliseconds(u32());
    } else if (std::strcmp(name, "_VUDOVA_FindRetries") == 0) {
        device.findRetries = u32();
    } else if (std::strcmp(name, "_VUDOVA_RetrTimeout") == 0) {
        device.retrieveTimeoutMs = Milliseconds(u32());
    } else if (std::strcmp(name, "_VUDOVA_RetrRetries") == 0) {
        device.retrieveRetries = u32();
    } else if (std::strcmp(name, "_VUDOVA_Mode") == 0) {
        device.mode = u16();
    } else if (std::strcmp(name, "_VUDOVA_EWSTryAddress") == 0) {
        CopyText(device.ewsTryAddress, sizeof(device.ewsTryAddress), text);
    } else if (std::strcmp(name, "_VUDOVA_CommunityName") == 0) {
        // Two copies are kept: the text as the driver set it, and the working one that reads
        // return and that can differ once the user types another in the wizard.
        CopyText(device.communityAsSet, sizeof(device.communityAsSet), text);
        CopyText(device.workingCommunity, sizeof(device.workingCommunity), text);
        // An empty community is a valid setting, so a flag rather than the text's length records
        // that one was given.
        device.communityGiven = true;
    } else {
        return kAdcUnknownName;
    }
    return kAdcOk;
}

int VUDOVA_SelectDevice(void* handle, HWND parent, const char* portName, const char* printerName,
                        const char* modelOidPrefix) {
    if (!handle || !printerName || !modelOidPrefix) return kAdcInvalidArgument;
    AdcDevice& device = *DeviceOf(handle);
    // A null port name is allowed and stored as empty text, unlike the other two strings, which
    // were checked above.
    CopyText(device.portName, sizeof(device.portName), portName ? portName : "");
    CopyText(device.printerName, sizeof(device.printerName), printerName);
    CopyText(device.modelOidPrefix, sizeof(device.modelOidPrefix), modelOidPrefix);
    return SelectDevice(device, parent);
}

int VUDOVA_GetValueBoolean(void* handle, const char* name, uint16_t index, uint16_t* out) {
    return ReadValue(handle, name, out, [&](AdcDevice& device) {
        int16_t value = 0;
        const int result = device.rir.GetOptionValueBoolean(device.rirHandle, name,
                                                            static_cast<int16_t>(index), &value);
        // On failure the caller's variable keeps its old value.
        if (result == 0) *out = static_cast<uint16_t>(value);
        return result;
    });
}

int VUDOVA_GetValueInteger(void* handle, const char* name, uint16_t index, LONG* out) {
    return ReadValue(handle, name, out, [&](AdcDevice& device) {
        return device.rir.GetOptionValueInteger(device.rirHandle, name, static_cast<int16_t>(index),
                                                out);
    });
}

int VUDOVA_GetValueUInteger(void* handle, const char* name, uint16_t index, ULONG* out) {
    return ReadValue(handle, name, out, [&](AdcDevice& device) {
        return device.rir.GetOptionValueUInteger(device.rirHandle, name,
                                                 static_cast<int16_t>(index), out);
    });
}

int VUDOVA_GetValueString(void* handle, const char* name, uint16_t index, char* out) {
    constexpr size_t kOut = kTextField;
    if (!handle || !name || !out) return kAdcInvalidArgument;
    AdcDevice& device = *DeviceOf(handle);
    // Checked before the names, so even the values held in the device answer "no device" until a
    // printer is selected.
    if (!device.rirHandle) return kAdcNoDevice;
    if (std::strcmp(name, "_VUDOVA_NetworkAddress") == 0) {
        CopyText(out, kOut, device.networkAddress);
        return kAdcOk;
    }
    if (std::strcmp(name, "_VUDOVA_CommunityName") == 0) {
        CopyText(out, kOut, device.workingCommunity);
        return kAdcOk;
    }
    if (std::strcmp(name, "_VUDOVA_HostName") == 0) {
        // The option that holds the host name depends on the transport: SysName over IP, the
        // NetWare name otherwise.
        const char* option = device.transport == kTransportIp ? "SysName" : "NetWareSAPUnitName";
        return Adc_MapRirResult(device.rir.GetOptionValueString(device.rirHandle, option, 0, out));
    }
    if (std::strcmp(name, "_VUDOVA_MediaColor") == 0) {
        int count = 0;
        // A failure of this call ends the read before a tray record is requested.
        int result = device.rir.GetNumberOfInputTrayInfo(device.rirHandle, &count);
        if (result != 0) return Adc_MapRirResult(result);
        unsigned char record[kInputTrayRecordSize] = {};
        result = device.rir.GetInputTrayInfo(device.rirHandle, index, record);
        if (result != 0) return Adc_MapRirResult(result);
        // One byte longer than the field and zeroed, so the text is terminated even when the
        // colour fills its whole field in the record.
        char color[kInputTrayColorSize + 1] = {};
        std::memcpy(color, record + kInputTrayColorOffset, kInputTrayColorSize);
        CopyText(out, kOut, color);
        return kAdcOk;
    }
    // Names not handled above, such as ModelName, are passed to the RIR library as they are, and
    // its mapped code tells whether it knows them.
    return Adc_MapRirResult(
        device.rir.GetOptionValueString(device.rirHandle, name, static_cast<int16_t>(index), out));
}

}  // extern "C"
