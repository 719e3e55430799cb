// The application escapes: the versioned feature table, the control, colour-mode, layout and
// data-block escapes, the JPEG pass-through, and the overrides they leave for the next job.
#pragma once

#include <windows.h>

#include "protocol/renderer_escape.h"
#include "render/escapes/app_escape_records.h"

struct Pdev;

inline constexpr SHORT kNoOverride = -1;
inline constexpr WORD kColourModeUnset = 0xFFFF;
inline constexpr int kSavedSettingCount = 7;

// The features an application asks for by number through the query escape.
inline constexpr WORD kAppFeatureControl = 4353;
inline constexpr WORD kAppFeatureJpeg = 4354;
inline constexpr WORD kAppFeatureColour = 4355;
inline constexpr WORD kAppFeatureLayout = 4356;

struct AppEscapeState {
    DWORD enabled;
    DWORD interfaceVersion;
    DWORD option4103;
    DWORD colourAllowed;
    WORD lastTransferId;
    WORD currentTransferId;
    DWORD transferTotal;
    DWORD transferReceived;
    SHORT nupOverride;
    SHORT nupOrderOverride;
    SHORT nupOrientationOverride;
    SHORT layoutOverride;  // poster or booklet
    SHORT posterGridOverride;
    SHORT duplexOverride;
    WORD colourMode;
    DWORD colourSwitch;
    DWORD overridesApplied;
    SHORT saved[kSavedSettingCount];
    // Per document: the destination owners and destination info that the interface library
    // pushed.
    DestinationOwnerRecord* owners;
    DWORD ownerCount;
    DWORD destinationInfo[2];
    // The page rotation of the running JPEG transfer, set back at its end.
    LONG jpegRotation;
};

// The state of the Pdev, made on first use; null when memory is short.
AppEscapeState* Rdr_AppEscapeState(Pdev* pdev);
// At PDEV creation; -1 when the model's colour attribute cannot be read.
int Rdr_InitOptionTracking(Pdev* pdev);
// 0 granted (the row copied out), -1 refused.
struct AppFeatureRow {
    WORD feature;
    WORD escape;
    DWORD minimumVersion;
    DWORD flags;
    DWORD valueA;
    DWORD valueB;
};
int Rdr_CheckAppFeature(Pdev* pdev, WORD feature, AppFeatureRow* row);

// The handlers; query is set while QUERYESCSUPPORT asks about the code.
LONG Rdr_AppControl(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out, int query);
LONG Rdr_AppColourMode(Pdev* pdev, ULONG inSize, const void* in, int query);
LONG Rdr_AppLayout(Pdev* pdev, ULONG inSize, const void* in, ULONG outSize, void* out, int query);
LONG Rdr_AppSetBlob(Pdev* pdev, ULONG inSize, const void* in, int query);
LONG Rdr_AppJpegPassThrough(Pdev* pdev, ULONG inSize, const void* in, int query);

// The id of the transfer, or 0 when the piece is out of sequence.
WORD Rdr_CollectJpegPiece(Pdev* pdev, const JpegTransferRecord* record);
// The component count of the JPEG's first frame, or -1 when the data holds none.
int Rdr_ScanJpeg(const BYTE* data, DWORD size);
// Replaces the application blob; 0, or -1 when memory is short.
int Rdr_ReplaceAppBlob(Pdev* pdev, const void* bytes, DWORD size);
// Frees what the escapes keep for the PDEV.
void Rdr_FreeEscapeState(Pdev* pdev);
