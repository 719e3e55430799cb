// The output channel: buffering, delivery by mode, file output and the folders of the form
// file. A destination that takes only part of a write has failed it: the caller gets -1, so
// nothing later in the job counts on bytes that never left.
#include "render/output/output_channel.h"

#include <cstdint>
#include <cstring>

#include "render/output/file_primitives.h"
#include "render/output/spool_jobs.h"

namespace {

constexpr int kShortWriteCaptionChars = 32;
constexpr int kShortWriteTextChars = 512;
constexpr int kFolderTextChars = 256;
constexpr WCHAR kYenSign = 0x00A5;

bool IsSeparator(WCHAR c) {
    return c == u'\\' || c == u'/' || c == kYenSign;
}

// OK retries the write; anything else gives it up.
bool AskShortWrite(const OutputChannel* channel) {
    WCHAR caption[kShortWriteCaptionChars] = {};
    WCHAR text[kShortWriteTextChars] = {};
    LoadStringW(channel->resourceModule, kOutCaptionTextId, caption, kShortWriteCaptionChars);
    if (channel->messageId != 0) {
        LoadStringW(channel->resourceModule, channel->messageId, text, kShortWriteTextChars);
    }
    return MessageBoxW(GetActiveWindow(), text, caption,
                       MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND) == IDOK;
}

// Writes all of the bytes to the output file or fails; the user decides whether a failed or
// short write is tried again from where it stopped, and with nobody to answer it is given up
// after a few tries.
bool WriteOutputFile(const OutputChannel* channel, const BYTE* bytes, DWORD length) {
    DWORD total = 0;
    int unattendedRetries = 0;
    while (total < length) {
        DWORD written = 0;
        BOOL ok = WriteFile(channel->outputFile, bytes + total, length - total, &written, nullptr);
        total += written;
        if (ok && total == length) break;
        const bool retry = GetActiveWindow() ? AskShortWrite(channel)
                                             : Rdr_RetryUnattendedWrite(&unattendedRetries);
        if (!retry) return false;
    }
    return true;
}

// Hands bytes to the destination of the current mode, whole or not at all.
bool DeliverByMode(OutputChannel* channel, const BYTE* bytes, DWORD length) {
    switch (channel->mode) {
        case kOutPrinter: {
            DWORD written = 0;
            return Rdr_SpoolWrite(channel->spoolJob, bytes, length, &written) && written == length;
        }
        case kOutPageStore:
            return Out_PageStoreAppend(channel, length, bytes) == static_cast<LONG>(length);
        case kOutFile:
            return WriteOutputFile(channel, bytes, length);
        default:
            return false;
    }
}

// The encoder's writes are mostly a few bytes: two overlapping moves from each end copy up to
// sixteen without a call.
inline void CopyIntoBuffer(BYTE* to, const BYTE* from, DWORD length) {
    if (length > 16) {
        std::memcpy(to, from, length);
    } else if (length >= 8) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + length - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + length - 8, &tail, 8);
    } else if (length >= 4) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + length - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + length - 4, &tail, 4);
    } else {
        // One to three bytes: the first, the middle and the last.
        to[0] = from[0];
        to[length / 2] = from[length / 2];
        to[length - 1] = from[length - 1];
    }
}

// Once bytes are lost the channel delivers nothing more: a later byte would follow the hole.
bool Deliver(OutputChannel* channel, const BYTE* bytes, DWORD length) {
    if (channel->failed) return false;
    if (DeliverByMode(channel, bytes, length)) return true;
    channel->failed = 1;
    return false;
}

// Deletes the page-store file of the channel's previous job, which its groups kept for reuse.
void DropStoreFile(OutputChannel* channel) {
    if (channel->storeFile.file != INVALID_HANDLE_VALUE || channel->storeFile.path[0]) {
        Out_TempFileDelete(&channel->storeFile);
    }
}

}  // namespace

OutputChannel* Out_CreateChannel(HMODULE resourceModule) {
    auto* channel = static_cast<OutputChannel*>(GlobalAlloc(GPTR, sizeof(OutputChannel)));
    if (!channel) return nullptr;
    channel->mode = kOutClosed;
    channel->spoolJob = nullptr;
    channel->resourceModule = resourceModule;
    channel->outputFile = INVALID_HANDLE_VALUE;
    channel->messageId = 0;
    channel->storeFile.resourceModule = resourceModule;
    if (Out_PageStoreReset(channel) != 0) {
        GlobalFree(channel);
        return nullptr;
    }
    return channel;
}

int Out_DestroyChannel(OutputChannel* channel) {
    if (!channel) return -1;
    if (channel->spoolJob) Out_Close(channel);
    if (channel->outputFile != INVALID_HANDLE_VALUE) {
        Rdr_CloseFile(channel->outputFile);
        channel->outputFile = INVALID_HANDLE_VALUE;
    }
    // Also deletes the page-store file, which the job's groups kept for one another.
    int result = Out_PageStoreRelease(channel);
    GlobalFree(channel);
    return result;
}

int Out_OpenOnPrinter(OutputChannel* channel, HANDLE printer) {
    if (!channel) return -1;
    if (!printer) {
        channel->mode = kOutClosed;
        return -1;
    }
    DropStoreFile(channel);
    Out_TempFileInit(&channel->storeFile, 1, channel->resourceModule);
    channel->spoolJob = printer;
    channel->mode = kOutPrinter;
    channel->fill = 0;
    channel->failed = 0;
    return 0;
}

int Out_OpenRawJob(OutputChannel* channel, HANDLE printer, const WCHAR* documentName) {
    if (!channel) return -1;
    HANDLE raw = Rdr_SpoolOpenRaw(printer, documentName);
    if (!raw) {
        channel->mode = kOutClosed;
        return -1;
    }
    channel->spoolJob = raw;
    channel->mode = kOutPrinter;
    channel->fill = 0;
    channel->failed = 0;
    return 0;
}

int Out_HasSpoolJob(const OutputChannel* channel) {
    if (!channel) return -1;
    return channel->spoolJob ? 1 : 0;
}

namespace {

// A write the buffer has no room for, off the road of the small writes. Large data (image bands)
// is never copied: the buffer goes first, then the bytes directly.
[[gnu::noinline]] LONG WriteThrough(OutputChannel* channel, DWORD length, const void* bytes) {
    int flushed = Out_Flush(channel);
    bool delivered = Deliver(channel, static_cast<const BYTE*>(bytes), length);
    return flushed == 0 && delivered ? static_cast<LONG>(length) : -1;
}

}  // namespace

LONG Out_Write(OutputChannel* channel, DWORD length, const void* bytes) {
    if (!channel) return -1;
    if (length == 0) return 0;
    if (channel->mode == kOutClosed || !bytes || channel->failed) return -1;
    if (length <= kOutBufferSize - channel->fill) {
        CopyIntoBuffer(channel->buffer + channel->fill, static_cast<const BYTE*>(bytes), length);
        channel->fill += length;
        return static_cast<LONG>(length);
    }
    return WriteThrough(channel, length, bytes);
}

int Out_Flush(OutputChannel* channel) {
    if (!channel) return -1;
    DWORD fill = channel->fill;
    channel->fill = 0;
    if (channel->mode == kOutClosed) return -1;
    if (fill == 0) return 0;
    return Deliver(channel, channel->buffer, fill) ? 0 : -1;
}

int Out_SetMode(OutputChannel* channel, WORD mode) {
    if (!channel) return -1;
    int flushed = Out_Flush(channel);
    channel->mode = mode;
    return flushed;
}

namespace {

int BeginFile(OutputChannel* channel, HANDLE file, DWORD* position) {
    if (file == INVALID_HANDLE_VALUE) {
        channel->outputFile = INVALID_HANDLE_VALUE;
        return -1;
    }
    LONG end = Rdr_SeekFileEnd(file, 0);
    if (end < 0) {
        Rdr_CloseFile(file);
        channel->outputFile = INVALID_HANDLE_VALUE;
        return -1;
    }
    if (position) *position = static_cast<DWORD>(end);
    // The switch flushes what was buffered for the old destination; losing that fails the call,
    // though the file is open and the channel in file mode.
    int switched = Out_SetMode(channel, kOutFile);
    channel->outputFile = file;
    return switched;
}

}  // namespace

int Out_BeginFileOutput(OutputChannel* channel, const WCHAR* path, DWORD* position, BOOL create) {
    if (!channel) return -1;
    return BeginFile(channel, Rdr_OpenFile(path, create ? kRdrFileCreate : 0), position);
}

int Out_EndFileOutput(OutputChannel* channel, DWORD* position) {
    if (!channel) return -1;
    int result = Out_Flush(channel);
    LONG end = Rdr_SeekFileEnd(channel->outputFile, 0);
    if (end < 0) {
        result = -1;
    } else if (position) {
        *position = static_cast<DWORD>(end);
    }
    result |= Out_SetMode(channel, kOutPrinter);
    if (!Rdr_CloseFile(channel->outputFile)) result = -1;
    channel->outputFile = INVALID_HANDLE_VALUE;
    return result;
}

int Out_BeginFormFile(OutputChannel* channel, const WCHAR* path) {
    if (!channel || channel->mode != kOutPrinter) return -1;
    // Made anew: a file of the same name that is already there is never overwritten.
    return BeginFile(channel, Rdr_OpenFile(path, kRdrFileCreateNew), nullptr);
}

int Out_ReturnToPrinter(OutputChannel* channel) {
    if (!channel) return -1;
    int result = Out_Flush(channel);
    result |= Out_SetMode(channel, kOutPrinter);
    result |= Out_EndFileOutput(channel, nullptr);
    return result;
}

int Out_Close(OutputChannel* channel) {
    if (!channel) return -1;
    int result = 0;
    if (channel->mode == kOutFile) result |= Out_EndFileOutput(channel, nullptr);
    if (!channel->spoolJob) return -1;
    // The primary job stays open: ending it is the spooler's business.
    result |= Out_Flush(channel);
    channel->spoolJob = nullptr;
    channel->mode = kOutClosed;
    return result;
}

int Out_CloseRawJob(OutputChannel* channel) {
    if (!channel || !channel->spoolJob) return -1;
    int result = Out_Flush(channel);
    if (!Rdr_SpoolCloseRaw(channel->spoolJob)) result = -1;
    channel->spoolJob = nullptr;
    channel->mode = kOutClosed;
    return result;
}

int Out_CreateFolderPath(HMODULE resourceModule, const WCHAR* path) {
    if (!path) return -1;
    int length = lstrlenW(path);
    if (length == 0) return 0;
    auto* work = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
    if (!work) return Out_CreateFolder(resourceModule, path);
    std::memcpy(work, path, (length + 1) * sizeof(WCHAR));

    // Where the walk starts: a drive and a UNC server with its share are not folders to make.
    int start = 0;
    if (length >= 2 && work[1] == u':') {
        start = (length >= 3 && IsSeparator(work[2])) ? 3 : 2;
    } else if (length >= 2 && IsSeparator(work[0]) && IsSeparator(work[1])) {
        int names = 0;
        start = 2;
        while (start < length && names < 2) {
            if (IsSeparator(work[start])) ++names;
            ++start;
        }
    }
    int result = 0;
    for (int i = start; i < length && result == 0; ++i) {
        if (!IsSeparator(work[i]) || i == 0) continue;
        WCHAR separator = work[i];
        work[i] = 0;
        result = Out_CreateFolder(resourceModule, work);
        work[i] = separator;
    }
    if (result == 0 && !IsSeparator(work[length - 1]))
        result = Out_CreateFolder(resourceModule, work);
    GlobalFree(work);
    return result;
}

int Out_CreateFolder(HMODULE resourceModule, const WCHAR* path) {
    if (CreateDirectoryW(path, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return 0;
    WCHAR text[kFolderTextChars] = {};
    WCHAR caption[kFolderTextChars] = {};
    LoadStringW(resourceModule, kOutFolderFailureTextId, text, kFolderTextChars);
    LoadStringW(resourceModule, kOutCaptionTextId, caption, kFolderTextChars);
    return Out_AskFolderFailure(text, caption);
}

int Out_AskFolderFailure(const WCHAR* text, const WCHAR* caption) {
    int answer = MessageBoxW(GetActiveWindow(), text, caption,
                             MB_OKCANCEL | MB_ICONWARNING | MB_SETFOREGROUND);
    return answer == IDOK ? kFolderFailureContinue : kFolderFailureStop;
}
