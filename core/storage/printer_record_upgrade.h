// Upgrade of a stored PrinterDataRecord: from its layout id, version, size and model code the
// record is copied, brought to the current layout step by step (versions from 0x5000; earlier
// ones through an intermediate record of version 0x5000 first) or replaced by defaults built
// for "DummyName". Only the bytes actually read from the store are ever looked at.
#pragma once

#include <windows.h>

struct ModelHandle;

inline constexpr WORD kCurrentRecordVersion = 0x5110;
inline constexpr WORD kCurrentRecordLayoutId = 0x218C;
inline constexpr WORD kIntermediateRecordVersion = 0x5000;

struct PrinterVersionInfo {
    WORD layoutId;
    WORD version;
    WORD size;
    WORD modelCode;
};

// Results as for the DEVMODE upgrade: 0 by steps, 1 copied, 2 defaults, -1 failure.
int Dmv_UpgradePrinterData(const BYTE* stored, DWORD storedLength, void* destination,
                           ModelHandle* model);

// Steps of the upgrade; `stored` and `source` are whole 4744-byte records.
int Dmv_ReadPrinterDataVersions(const void* stored, PrinterVersionInfo* storedInfo,
                                PrinterVersionInfo* currentInfo, ModelHandle* model);
int Dmv_CopyPrinterDataPrefix(const PrinterVersionInfo& storedInfo, const void* source,
                              const PrinterVersionInfo& currentInfo, void* destination,
                              DWORD readLength);
int Dmv_UpgradePrinterDataSteps(const PrinterVersionInfo& storedInfo, const void* source,
                                DWORD readLength, const PrinterVersionInfo& currentInfo,
                                void* destination, ModelHandle* model);
int Dmv_ConvertEarlyPrinterData(const PrinterVersionInfo& storedInfo, const BYTE* stored,
                                DWORD readLength, const PrinterVersionInfo& intermediateInfo,
                                void* scratch, ModelHandle* model);
