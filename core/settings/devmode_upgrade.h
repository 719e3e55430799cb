// Upgrade of stored DEVMODEs and settings containers: from a few version fields a stored
// DEVMODE is used as stored, brought to the current layout step by step (private versions
// from 0x5003 on; earlier layouts through early_layouts.h first) or replaced by the printer's
// defaults. Every read of a stored DEVMODE stays inside its dmSize + dmDriverExtra bytes.
#pragma once

#include <windows.h>

struct ModelHandle;

inline constexpr WORD kCurrentPrivateVersion = 0x5110;
inline constexpr WORD kCurrentLayoutId = 0x218C;
inline constexpr WORD kFirstSteppedVersion = 0x5003;
inline constexpr int kModelNameChars = 31;

// Results of Dmv_UpgradeDevmode and Dmv_UpgradeStoredContainer.
inline constexpr int kDmUpgradedBySteps = 0;
inline constexpr int kDmUsedAsStored = 1;
inline constexpr int kDmReplacedByDefaults = 2;
inline constexpr int kDmUpgradeFailed = -1;

struct DevmodeVersionInfo {
    WORD dmSize;
    WORD dmSpecVersion;
    WORD dmDriverExtra;
    WORD privateVersion;
    WORD layoutId;
    WCHAR modelName[kModelNameChars + 1];
};

// What the upgrade needs of the printer-level store: by default the printer's own stores; a
// test or fuzz target may stand in its own (null restores the default).
struct UpgradePrinterStore {
    // 1 with the printer's PrinterDataRecord (4744 bytes).
    int (*loadPrinterData)(HANDLE printer, ModelHandle* model, void* record);
    // 1 with the printer's stored device record (3884 bytes).
    int (*loadDeviceRecord)(HANDLE printer, ModelHandle* model, void* deviceRecord);
    // 1 when the device record was stored as the printer's, its fax send list and TMBINFO kept.
    int (*saveDeviceRecord)(HANDLE printer, ModelHandle* model, const void* deviceRecord);
};
// The printer's own stores, the default: a port that the stores of printer data answer
// (core/storage/settings_port_answers.cpp).
extern const UpgradePrinterStore kPrinterUpgradeStore;
void Dmv_SetUpgradePrinterStore(const UpgradePrinterStore* store);
const UpgradePrinterStore* Dmv_GetUpgradePrinterStore();

// The printer opened by name: with full access when it may be written, else for reading.
// Closes on destruction.
class UpgradePrinter {
  public:
    explicit UpgradePrinter(const WCHAR* printerName);
    ~UpgradePrinter();
    UpgradePrinter(const UpgradePrinter&) = delete;
    UpgradePrinter& operator=(const UpgradePrinter&) = delete;
    HANDLE handle() const { return handle_; }
    bool writable() const { return writable_; }

  private:
    HANDLE handle_ = nullptr;
    bool writable_ = false;
};

// Stored DEVMODE → destination container's DriverDevmode part (1556 bytes).
int Dmv_UpgradeDevmode(const DEVMODEW* stored, void* destination, const WCHAR* printerName,
                       ModelHandle* model);
// A favourite's stored container (its stored length) → destination container (5440 bytes).
int Dmv_UpgradeStoredContainer(HANDLE printer, const void* stored, WORD storedLength,
                               void* destination);

// Steps of the upgrade. `source` is a DEVMODE readable as a whole container.
int Dmv_ReadDevmodeVersions(ModelHandle* model, const void* stored, DevmodeVersionInfo* storedInfo,
                            DevmodeVersionInfo* currentInfo);
int Dmv_CopyDevmodeParts(const void* source, void* destination);
int Dmv_UpgradeDevmodeSteps(const WCHAR* printerName, ModelHandle* model,
                            const DevmodeVersionInfo& storedInfo, const void* source,
                            const DevmodeVersionInfo& currentInfo, void* destination);
int Dmv_PackFlags454(const DevmodeVersionInfo& info, const void* source, void* destination);
int Dmv_PackFlags455(const DevmodeVersionInfo& info, const void* source, void* destination);
int Dmv_UpgradeFlag1328(ModelHandle* model, const DevmodeVersionInfo& info, const void* source,
                        void* destination);
int Dmv_MoveFromPrinterData(const WCHAR* printerName, ModelHandle* model,
                            const DevmodeVersionInfo& info, void* destination);
