// Document-property and one-time files named by settings 0x0176 and 0x0177, and the fax
// address count. The names come from outside, so a file is used only inside the user's own
// driver data folder, C:\Users\<user>\AppData\Local\VQ\Driver (the user GetUserNameW names);
// files are written under a temporary name and renamed, so a failed write leaves no torn file.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ddm/shared/driver_data_path.h"
#include "dma_support.h"
#include "doc_prop_split.h"
#include "plat/le_bytes.h"
#include "plat/owners.h"
#include "vqddm.h"

namespace {

constexpr std::uint64_t kMaxDocPropFile = 64u << 20;  // well above the largest valid file

// The file name setting as text; false when it cannot be read.
bool FileName(DmaContext* context, Ddmid id, std::u16string* name) {
    DmaField f;
    if (!Dma_Locate(context, id, &f) || f.desc->type != kDdmText) return false;
    *name = Dma_ReadWideField(f.place, f.desc->size);
    return true;
}

// The user's driver data folder is ours to create.
void EnsureFolder() {
    const std::u16string folder = Dpf_DriverDataFolder();
    for (std::size_t i = 3; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == u'\\')
            CreateDirectoryW(folder.substr(0, i).c_str(), nullptr);
    }
}

std::uint64_t Ticks(const FILETIME& t) {
    return (std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime;
}

// A writer killed between its temporary file and the rename leaves the file behind. One not
// written for a minute is stale, as a write takes milliseconds; the time of the file just made
// stands for now, so the disk's clock is compared with itself.
void RemoveStaleTemporaries(const std::u16string& dir, const WCHAR* fresh) {
    constexpr std::uint64_t kStaleTicks = 60ull * 10000000;  // 100 ns units
    WIN32_FIND_DATAW found{};
    HANDLE find = FindFirstFileW(fresh, &found);
    if (find == INVALID_HANDLE_VALUE) return;
    FindClose(find);
    const std::uint64_t now = Ticks(found.ftLastWriteTime);
    find = FindFirstFileW((dir + u"\\dpf*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            Ticks(found.ftLastWriteTime) + kStaleTicks < now) {
            DeleteFileW((dir + u"\\" + found.cFileName).c_str());
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// Writes the pieces to a temporary file beside `full` and renames it over `full`.
int WriteReplacing(const std::u16string& full, const DocPropBuffer* const* pieces,
                   std::size_t count, int openError, int writeError) {
    EnsureFolder();
    const std::size_t slash = full.rfind(u'\\');
    const std::u16string dir = full.substr(0, slash);
    WCHAR temp[MAX_PATH] = {};
    if (GetTempFileNameW(dir.c_str(), u"dpf", 0, temp) == 0) return openError;
    RemoveStaleTemporaries(dir, temp);
    bool written = true;
    {
        const FileHandle file(CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            DeleteFileW(temp);
            return openError;
        }
        for (std::size_t i = 0; written && i < count; ++i) {
            const DocPropBuffer& b = *pieces[i];
            if (b.data == nullptr || b.size == 0) continue;
            DWORD done = 0;
            written = WriteFile(file.get(), b.data, b.size, &done, nullptr) && done == b.size;
        }
        written = written && FlushFileBuffers(file.get());
    }
    if (!written) {
        DeleteFileW(temp);
        return writeError;
    }
    if (!MoveFileExW(temp, full.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp);
        return openError;
    }
    return kDmaOk;
}

}  // namespace

extern "C" int WINAPI DMA_ExtractDocPropEx(DmaContext* context, DocPropBuffers* buffers) {
    return Dma_Guarded([&]() -> int {
        if (context == nullptr || buffers == nullptr || buffers->ndev.data == nullptr ||
            buffers->tmbInfo.data == nullptr) {
            return kDmaFailed;
        }
        std::u16string name, full;
        if (!FileName(context, Ddmid{setting::kDocPropFile}, &name)) return kDmaFailed;
        if (name.empty()) return kDmaOk;
        if (!Dpf_AllowedPath(name, &full)) return kDmaFailed;
        const DocPropBuffer* pieces[] = {&buffers->ndev, &buffers->tmbInfo, &buffers->faxSendList};
        return WriteReplacing(full, pieces, 3, kDmaOpenDocProp, kDmaWriteDocProp);
    });
}

extern "C" int WINAPI DMA_ExtractDocProp(DmaContext* context, DocPropBuffers* buffers) {
    return Dma_Guarded([&]() -> int { return DMA_ExtractDocPropEx(context, buffers); });
}

extern "C" int WINAPI DMA_ExtractOneTimeEx(DmaContext* context, DocPropBuffers* buffers) {
    return Dma_Guarded([&]() -> int {
        if (context == nullptr || buffers == nullptr || buffers->faxSendList.data == nullptr)
            return kDmaFailed;
        std::u16string name, full;
        if (!FileName(context, Ddmid{setting::kOneTimeFile}, &name)) return kDmaFailed;
        if (name.empty()) return kDmaOk;
        if (!Dpf_AllowedPath(name, &full)) return kDmaFailed;
        const DocPropBuffer* pieces[] = {&buffers->faxSendList};
        return WriteReplacing(full, pieces, 1, kDmaOpenOneTime, kDmaWriteOneTime);
    });
}

extern "C" int WINAPI DMA_ExtractOneTime(DmaContext* context, DocPropBuffers* buffers) {
    return Dma_Guarded([&]() -> int { return DMA_ExtractOneTimeEx(context, buffers); });
}

extern "C" int WINAPI DMA_ReplaceDocProp(DmaContext* context, DocPropBuffers* buffers) {
    return Dma_Guarded([&]() -> int {
        if (context == nullptr || buffers == nullptr) return kDmaFailed;
        std::u16string name, full;
        if (!FileName(context, Ddmid{setting::kDocPropFile}, &name)) return kDmaFailed;
        if (name.empty()) return kDmaOk;
        if (!Dpf_AllowedPath(name, &full)) return kDmaFailed;
        const FileHandle file(CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) return kDmaOpenDocProp;
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
            static_cast<std::uint64_t>(size.QuadPart) > kMaxDocPropFile) {
            return kDmaReadDocProp;
        }
        const auto length = static_cast<DWORD>(size.QuadPart);
        std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[length + 1]);
        if (!data) return kDmaReadDocProp;
        DWORD done = 0;
        if (length != 0 &&
            (!ReadFile(file.get(), data.get(), length, &done, nullptr) || done != length))
            return kDmaReadDocProp;
        return Dpf_Split(data.get(), length, buffers);
    });
}

extern "C" int WINAPI DMA_GetFaxAddressNum(const BYTE* block, WORD* count) {
    return Dma_Guarded([&]() -> int {
        if (block == nullptr || count == nullptr || !Dpf_HasTag(block, kFaxTag)) return kDmaFailed;
        *count = le::Load16(block + kFaxCountOffset);
        return kDmaOk;
    });
}

extern "C" int WINAPI DMA_SetFaxAddressNum(DmaContext* context, int number, BOOL add) {
    return Dma_Guarded([&]() -> int {
        if (context == nullptr || context->faxSendList == nullptr) return kDmaFailed;
        std::int64_t value = number;
        if (add) {
            std::uint64_t current = 0;
            std::uint32_t width = 0;
            if (!Dma_ReadNumber(context, Ddmid{setting::kFaxDestinationCount}, &current, &width))
                return kDmaFailed;
            value += static_cast<std::int64_t>(current);
        }
        // The count is 16 bits wide in the setting and in the block; a larger list is refused.
        if (value < 0 || value > 0xffff) return kDmaFailed;
        if (!Dma_WriteNumber(context, Ddmid{setting::kFaxDestinationCount},
                             static_cast<std::uint64_t>(value)))
            return kDmaFailed;
        const auto count = static_cast<std::uint16_t>(value);
        le::Store16(context->faxSendList + kFaxCountOffset, count);
        return kDmaOk;
    });
}
