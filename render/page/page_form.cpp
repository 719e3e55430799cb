// Form files. A form file is named by a bare file name that the forms folder resolves: a name
// that could reach another folder or drive is refused, so a job's settings never make the
// renderer read, delete or write a file elsewhere. Form creation makes its file anew and never
// truncates one it did not make in this job; the overlay deletes only a file it opened and
// found empty. The overlay's stream is defined once, at the job's first output, so that every
// page, held and replayed in any order or from any copy, finds it defined; a booklet's sides,
// imposed from held pages, define it at each side's replay instead.
#include "render/page/page_form.h"

#include <cstring>

#include "core/services/sys_locks.h"
#include "core/services/sys_text.h"
#include "core/services/trace_log.h"
#include "core/settings/settings_access.h"
#include "render/device/pdev.h"
#include "render/job/job_stream.h"
#include "render/output/output_channel.h"
#include "render/output/page_group.h"
#include "render/page/page_counters.h"
#include "render/page/page_replay.h"
#include "render/xl/xl_encoder.h"
#include "render/xl/xl_page.h"
#include "render/xl/xl_vocabulary.h"
#include "setting_ids.h"

namespace {

constexpr UINT kFormExtensionStringId = 451;
constexpr int kFormExtensionChars = 3;
constexpr DWORD kFormPiece = 2048;
// The stream's length travels as a u32 and is counted in a LONG.
constexpr DWORD kMaxFormBytes = 0x7FFFFFFF;

bool BareFileName(const WCHAR* name) {
    if (!name || !name[0]) return false;
    for (const WCHAR* c = name; *c; ++c) {
        if (*c == u'\\' || *c == u'/' || *c == u':') return false;
        if (c[0] == u'.' && c[1] == u'.') return false;
    }
    return true;
}

const WCHAR* FormName(Pdev* pdev) {
    return Ddm_GetTypedText(pdev->jobSettings, pdev->printerData, setting::kFormsFolder);
}

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// The bytes of an open file counted by reading it; -1 when a read fails or it is too long.
LONG CountBytes(HANDLE file) {
    BYTE piece[kFormPiece];
    DWORD total = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, piece, sizeof piece, &got, nullptr)) return -1;
        if (got == 0) return static_cast<LONG>(total);
        if (got > kMaxFormBytes - total) return -1;
        total += got;
    }
}

// The stream definition: exactly `size` bytes of the file, which must still hold them.
int DefineStream(Pdev* pdev, HANDLE file, DWORD size) {
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0) return -1;
    if (Xl_BeginStream(&pdev->xl, kFormStreamName) != 0 || Xl_ReadStream(&pdev->xl, size) != 0 ||
        Xl_PutDataLength(&pdev->xl, size) != 0)
        return -1;
    BYTE piece[kFormPiece];
    for (DWORD left = size; left > 0;) {
        const DWORD want = left < sizeof piece ? left : static_cast<DWORD>(sizeof piece);
        DWORD got = 0;
        // A file that shrank since it was counted would leave the stream short of its length.
        if (!ReadFile(file, piece, want, &got, nullptr) || got != want) return -1;
        if (Xl_WriteBytes(&pdev->xl, got, piece) != 0) return -1;
        left -= got;
    }
    return Xl_PutOperator(&pdev->xl, xlop::EndStream);
}

}  // namespace

WCHAR* Rdr_BuildFormPath(const WCHAR* name) {
    if (!BareFileName(name)) return nullptr;
    WCHAR extension[kFormExtensionChars + 2] = {};
    if (LoadStringW(Sys_GetResourceModule(), kFormExtensionStringId, extension,
                    kFormExtensionChars + 2) > kFormExtensionChars)
        return nullptr;
    WCHAR* folder = Sys_GetFormsFolder();
    if (!folder) return nullptr;
    const int folderLength = lstrlenW(folder);
    const bool separated = folderLength > 0 && folder[folderLength - 1] == u'\\';
    const int length =
        folderLength + (separated ? 0 : 1) + lstrlenW(name) + 1 + lstrlenW(extension);
    WCHAR* path = nullptr;
    if (length <= MAX_PATH)
        path = static_cast<WCHAR*>(GlobalAlloc(GPTR, (MAX_PATH + 1) * sizeof(WCHAR)));
    if (path) {
        lstrcpyW(path, folder);
        if (!separated) lstrcatW(path, u"\\");
        lstrcatW(path, name);
        lstrcatW(path, u".");
        lstrcatW(path, extension);
    }
    GlobalFree(folder);
    return path;
}

namespace {

int DefineFromFile(Pdev* pdev) {
    pdev->formOverlaySize = 0;
    const WCHAR* name = FormName(pdev);
    // No form named is no form to lay over, as a missing file is; only a name that would
    // reach past the forms folder is refused.
    if (!name || !name[0]) {
        Trc_Printf(u"No form file is named: the pages go without overlay");
        return 0;
    }
    WCHAR* path = Rdr_BuildFormPath(name);
    if (!path) {
        Trc_Printf(u"The form file's name is not a file name of the forms folder");
        return -1;
    }
    int result = 0;
    {
        Handle file;
        file.h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        // A form file that cannot be read leaves the pages without overlay.
        const LONG size = file.h == INVALID_HANDLE_VALUE ? -1 : CountBytes(file.h);
        if (size > 0) {
            result = DefineStream(pdev, file.h, static_cast<DWORD>(size));
            if (result == 0) pdev->formOverlaySize = static_cast<DWORD>(size);
        } else if (size == 0) {
            CloseHandle(file.h);
            file.h = INVALID_HANDLE_VALUE;
            DeleteFileW(path);
        }
    }
    GlobalFree(path);
    return result;
}

int ExecuteStream(Pdev* pdev) {
    if (Xl_PushGS(&pdev->xl) != 0 || Xl_ExecStream(&pdev->xl, kFormStreamName) != 0) return -1;
    return Xl_PopGS(&pdev->xl);
}

}  // namespace

int Rdr_DefineFormOverlay(Pdev* pdev) {
    const JobOptions& o = pdev->jobOptions;
    if (!o.formOverlay || o.booklet || o.formCreation) {
        pdev->formOverlaySize = 0;
        return 0;
    }
    return DefineFromFile(pdev);
}

int Rdr_ExecuteFormOverlay(Pdev* pdev) {
    const JobOptions& o = pdev->jobOptions;
    if (!o.formOverlay || o.booklet || pdev->formOverlaySize == 0 ||
        (pdev->jobState.storeFlags & kGroupBlankPage))
        return 0;
    return ExecuteStream(pdev);
}

int Rdr_DefineBookletSideForm(Pdev* pdev) {
    const JobOptions& o = pdev->jobOptions;
    if (!o.formOverlay || !o.booklet) return 0;
    return DefineFromFile(pdev);
}

int Rdr_ExecuteBookletSideForm(Pdev* pdev) {
    const JobOptions& o = pdev->jobOptions;
    constexpr LONG kReportBlank = 0;
    if (!o.formOverlay || !o.booklet || pdev->formOverlaySize == 0 ||
        pdev->pageColourReport == kReportBlank)
        return 0;
    return ExecuteStream(pdev);
}

int Rdr_OpenFormFile(Pdev* pdev, WCHAR** madePath) {
    *madePath = nullptr;
    WCHAR* path = Rdr_BuildFormPath(FormName(pdev));
    if (!path) {
        Trc_Printf(u"The form file's name is not a file name of the forms folder");
        return -1;
    }
    WCHAR folder[MAX_PATH + 1] = {};
    lstrcpynW(folder, path, MAX_PATH + 1);
    WCHAR* last = folder;
    for (WCHAR* c = folder; *c; ++c)
        if (*c == u'\\') last = c;
    *last = 0;
    OutputChannel* channel = pdev->xl.output;
    // Without its folder the form has nowhere to go: the job stops rather than sending the
    // printer a stream without a session.
    if (Out_CreateFolderPath(channel->resourceModule, folder) != 0 ||
        Out_BeginFormFile(channel, path) != 0) {
        GlobalFree(path);
        return -1;
    }
    channel->messageId = kOutFormFileWriteTextId;
    *madePath = path;
    return 0;
}

int Rdr_FinishFormCreation(Pdev* pdev) {
    int result = 0;
    if (pdev->jobState.storeFlags & kGroupStoringPage) result |= Rdr_EndStoredSheet(pdev);
    const bool confirmed = pdev->jobOptions.jobConfirmed != 0;
    WCHAR* path = nullptr;
    if (!confirmed && Rdr_OpenFormFile(pdev, &path) != 0) return -1;
    result |= Rdr_WriteJobStart(pdev, 0);
    result |= Rdr_ReplayStoredPage(pdev, pdev->jobState.groupStart, kReplayBeginPage, nullptr,
                                   kNoPartnerPage, pdev->jobOptions.colourMode, kNoTrayOverride);
    result |= Rdr_EndJob(pdev);
    if (path) {
        result |= Out_ReturnToPrinter(pdev->xl.output);
        pdev->xl.output->messageId = 0;
        // The file was made by this job: a form that did not come out whole goes with it.
        if (result != 0) DeleteFileW(path);
        GlobalFree(path);
    }
    return result == 0 ? 0 : -1;
}
