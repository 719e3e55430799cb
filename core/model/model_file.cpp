// The model reader: reads a model data file and its chained base file once each into the block
// their ModelFile owns, indexes both, refuses models whose item numbers and keys disagree, and
// decodes stored strings (bit-inverted ANSI inline, or a string of a resource library loaded
// as data). Base and library names must be bare file names in the driver folder, and a library
// that cannot be loaded gives an empty text with result 2.
#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "core/model/model_index.h"
#include "ddm/shared/model_vocabulary.h"

#include <cstring>
#include <new>

#include "core/model/model_platform.h"
#include "core/services/folder_epoch.h"
#include "plat/le_bytes.h"

struct ModelStringCache {
    struct Scratch {
        std::unique_ptr<BYTE[]> bytes;
        DWORD size = 0;
        bool inUse = false;
    };
    Scratch scratch[4];
    int available = 1;
    HMODULE primary = nullptr;
    ~ModelStringCache() {
        if (primary) mdlp::FreeDataLibrary(primary);
    }
};

ModelFile::ModelFile() = default;
ModelFile::~ModelFile() = default;

namespace mdl {

int ModelCursor::U8(BYTE* v) {
    if (!Has(1)) return kDddBad;
    *v = data_[at_++];
    return kDddOk;
}
int ModelCursor::U16(WORD* v) {
    if (!Has(2)) return kDddBad;
    *v = le::Load16(data_ + at_);
    at_ += 2;
    return kDddOk;
}
int ModelCursor::U32(DWORD* v) {
    if (!Has(4)) return kDddBad;
    *v = le::Load32(data_ + at_);
    at_ += 4;
    return kDddOk;
}
int ModelCursor::Skip(DWORD n) {
    if (!Has(n)) return kDddBad;
    at_ += n;
    return kDddOk;
}
int ModelCursor::Copy(void* out, DWORD n) {
    if (!Has(n)) return kDddBad;
    if (n) std::memcpy(out, data_ + at_, n);
    at_ += n;
    return kDddOk;
}
int ModelCursor::Take(DWORD n, const BYTE** bytes) {
    if (!Has(n)) return kDddBad;
    *bytes = data_ + at_;
    at_ += n;
    return kDddOk;
}

int ReadHeaderFields(const ModelFile& file, HeaderFields* fields) {
    if (!file.loaded || file.length < ddd::kAttributeOffset) return kDddBad;
    const BYTE* data = file.bytes.get();
    fields->firstName = reinterpret_cast<const char*>(data + ddd::kFirstNameOffset);
    fields->modelName = reinterpret_cast<const char*>(data + ddd::kModelNameOffset);
    fields->baseName = reinterpret_cast<const char*>(data + ddd::kBaseNameOffset);

    // Version text: a prefix up to the first colon, then a, b and c.
    char version[ddd::kVersionTextSize + 1] = {};
    std::memcpy(version, data + ddd::kVersionTextOffset, ddd::kVersionTextSize);
    const char* p = std::strchr(version, ':');
    if (!p) return kDddBad;
    ++p;
    DWORD numbers[3] = {0, 0, 0};
    for (int part = 0; part < 3; ++part) {
        while (*p >= '0' && *p <= '9') {
            numbers[part] = numbers[part] * 10 + static_cast<DWORD>(*p - '0');
            if (numbers[part] > 65535) return kDddBad;
            ++p;
        }
        if (part < 2) {
            if (*p == 0) return kDddBad;
            ++p;
        }
    }
    if (numbers[0] > 255 || numbers[1] > 255) return kDddBad;
    fields->a = numbers[0];
    fields->b = numbers[1];
    fields->c = numbers[2];
    // The format version is big-endian, its bytes added as signed values.
    long long format = 0;
    for (DWORD i = 0; i < 4; ++i)
        format = format * 256 + static_cast<signed char>(data[ddd::kFormatVersionOffset + i]);
    fields->formatVersion = static_cast<LONG>(format);
    return kDddOk;
}

}  // namespace mdl

namespace {

constexpr DWORD kScratchMin = 1024;
constexpr std::size_t kMaxPath = 260;

bool IsBareFileName(const std::u16string& name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    for (char16_t c : name) {
        if (c == u'\\' || c == u'/' || c == u':' || c < 0x20) return false;
    }
    return true;
}

bool EndsWithDdd(const WCHAR* path) {
    const WCHAR* dot = nullptr;
    for (const WCHAR* p = path; *p; ++p) {
        if (*p == u'.') dot = p;
    }
    if (!dot) return false;
    const WCHAR* ext = dot + 1;
    static const char16_t kExt[] = u"ddd";
    for (int i = 0; i < 3; ++i) {
        WCHAR c = ext[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c + 32);
        if (c != kExt[i]) return false;
    }
    return ext[3] == 0;
}

// A scratch buffer of the cache, in use for the lifetime of the guard.
class Scratch {
  public:
    Scratch(ModelStringCache* cache, DWORD n) {
        const DWORD need = n > kScratchMin ? n : kScratchMin;
        for (auto& s : cache->scratch) {
            if (s.inUse) continue;
            if (s.size < need) {
                s.bytes.reset(new (std::nothrow) BYTE[need]);
                s.size = s.bytes ? need : 0;
                if (!s.bytes) return;
            }
            s.inUse = true;
            slot_ = &s;
            return;
        }
    }
    ~Scratch() {
        if (slot_) slot_->inUse = false;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    BYTE* get() const { return slot_ ? slot_->bytes.get() : nullptr; }

  private:
    ModelStringCache::Scratch* slot_ = nullptr;
};

int DecodeString(const ModelFile& file, DWORD offset, DWORD n, std::u16string* text,
                 bool allowResource);

// Reads string n of attribute 35 of a file as a bare library name; inline form only, so a
// hostile model cannot make the name lookup recurse into itself.
bool LibraryName(const ModelFile& file, WORD n, std::u16string* name) {
    DWORD at = 0;
    if (file.index.AttributeAt(ddd::kAttrResourceLibraries, &at) != kDddOk) return false;
    mdl::ModelCursor c(file, at);
    WORD count = 0;
    if (c.U16(&count) != kDddOk || n >= count) return false;
    for (WORD i = 0;; ++i) {
        WORD size = 0;
        if (c.U16(&size) != kDddOk) return false;
        if (i == n) {
            if (DecodeString(file, c.position(), size, name, false) != kDddOk) return false;
            return IsBareFileName(*name);
        }
        if (c.Skip(size) != kDddOk) return false;
    }
}

HMODULE LoadLibraryOf(const ModelFile& file, WORD n) {
    std::u16string name, folder;
    if (!LibraryName(file, n, &name) || !mdlp::GetDriverFolder(&folder)) return nullptr;
    if (!folder.empty() && folder.back() != u'\\') folder.push_back(u'\\');
    const std::u16string path = folder + name;
    if (path.size() >= kMaxPath) return nullptr;
    return mdlp::LoadDataLibrary(path);
}

// Loads the text of a resource reference; false when the library cannot be had. Library 1 is
// named by the model file and stays loaded; the others are named by the file that holds the
// string and are loaded for this one text.
bool LoadResourceString(const ModelFile& file, WORD library, WORD id, std::u16string* text) {
    ModelStringCache* cache = file.cache;
    if (library == 1) {
        if (!cache->primary) {
            if (!cache->available) return false;
            cache->primary = LoadLibraryOf(file.owner ? *file.owner : file, 0);
            if (!cache->primary) {
                cache->available = 0;
                return false;
            }
        }
        mdlp::LoadResourceText(cache->primary, id, text);
        return true;
    }
    HMODULE module = LoadLibraryOf(file, static_cast<WORD>(library - 1));
    if (!module) return false;
    mdlp::LoadResourceText(module, id, text);
    mdlp::FreeDataLibrary(module);
    return true;
}

int DecodeString(const ModelFile& file, DWORD offset, DWORD n, std::u16string* text,
                 bool allowResource) {
    text->clear();
    if (!file.loaded || !file.cache) return kDddBad;
    if (offset > file.length || n > file.length - offset) return kDddBad;
    if (n == 0) return kDddOk;
    const BYTE* b = file.bytes.get() + offset;
    if (allowResource && b[n - 1] == 0 && n >= ddd::kResourceFormMin) {
        const WORD library = le::Load16(b + n - 5);
        const WORD id = le::Load16(b + n - 3);
        if (library != 0 && id != 0) {
            if (LoadResourceString(file, library, id, text)) return kDddOk;
            text->clear();
            return kDddNotFound;
        }
    }
    Scratch scratch(file.cache, n);
    BYTE* inverted = scratch.get();
    if (!inverted) return kDddNoMemory;
    for (DWORD i = 0; i < n; ++i)
        inverted[i] = static_cast<BYTE>(~b[i]);
    return mdlp::AnsiToWide(reinterpret_cast<const char*>(inverted), n, text) ? kDddOk
                                                                              : kDddNoMemory;
}

void Release(ModelFile* file) {
    file->bytes.reset();
    file->length = 0;
    file->loaded = 0;
    file->position = 0;
    file->index.Build(nullptr, 0);
    file->cache = nullptr;
    file->ownCache.reset();
    file->owner = nullptr;
}

int AttachCache(ModelFile* file, ModelFile* owner) {
    file->owner = owner;
    if (owner) {
        file->cache = owner->cache;
        return kDddOk;
    }
    file->ownCache.reset(new (std::nothrow) ModelStringCache);
    file->cache = file->ownCache.get();
    return file->cache ? kDddOk : kDddNoMemory;
}

// The bytes become the file's; its index is of them already.
void TakeIndexedBytes(ModelFile* file, std::shared_ptr<const BYTE[]> bytes, DWORD length) {
    file->bytes = std::move(bytes);
    file->length = length;
    file->position = 0;
    file->loaded = 1;
}

int TakeBytes(ModelFile* file, std::unique_ptr<BYTE[]> bytes, DWORD length) {
    std::shared_ptr<const BYTE[]> shared;
    try {
        shared = std::move(bytes);
    } catch (const std::bad_alloc&) {
        return kDddNoMemory;
    }
    file->index.Build(shared.get(), length);
    TakeIndexedBytes(file, std::move(shared), length);
    return kDddOk;
}

int LoadPath(ModelFile* file, const WCHAR* path, ModelFile* owner) {
    if (!path || !*path) return kDddBad;
    int result = AttachCache(file, owner);
    std::shared_ptr<const BYTE[]> bytes;
    DWORD length = 0;
    if (result == kDddOk) {
        result = mdlp::ReadWholeFile(path, ddd::kMaxFileBytes, &bytes, &length, &file->index);
    }
    if (result == kDddOk) TakeIndexedBytes(file, std::move(bytes), length);
    if (result != kDddOk) Release(file);
    return result;
}

int LoadBytes(ModelFile* file, const BYTE* source, DWORD length, ModelFile* owner) {
    if (!source || length > ddd::kMaxFileBytes) return kDddBad;
    int result = AttachCache(file, owner);
    std::unique_ptr<BYTE[]> bytes;
    if (result == kDddOk) {
        bytes.reset(new (std::nothrow) BYTE[length == 0 ? 1 : length]);
        if (!bytes) result = kDddNoMemory;
    }
    if (result == kDddOk) {
        if (length) std::memcpy(bytes.get(), source, length);
        result = TakeBytes(file, std::move(bytes), length);
    }
    if (result != kDddOk) Release(file);
    return result;
}

int TakeHeader(ModelFile* file) {
    mdl::HeaderFields header;
    const int result = mdl::ReadHeaderFields(*file, &header);
    if (result != kDddOk) return result;
    file->packedVersion = Ddd_PackVersion(header.a, header.b, header.c);
    file->formatVersion = header.formatVersion;
    return kDddOk;
}

// The record a directory entry names, as a file and an offset: both files' directories read a
// location of 2 as the model file and any other as the base file.
bool SameRecord(const mdl::DirectoryEntry& a, const mdl::DirectoryEntry& b) {
    return (a.location == ddd::kLocationModel) == (b.location == ddd::kLocationModel) &&
           a.offset == b.offset;
}

// Lookups take a feature's listed items sometimes by position in the model file's item table
// and sometimes by key, in the directory of the file that holds the feature. They agree only
// where each item of the model file's tables sits at the position its key names and each item
// entry of the base file names the record at that position of the model file; a model where
// they differ is refused, so that no lookup can answer from another record than the one listed.
int CheckItemNumbers(const ModelFile& model, const ModelFile& base) {
    for (WORD kind : {ddd::kKindDeviceItem, ddd::kKindItem}) {
        if (!model.index.KeysArePositions(kind)) return kDddBad;
        if (!base.loaded) continue;
        bool agree = true;
        base.index.ForEach(kind, [&](const mdl::DirectoryEntry& entry) {
            mdl::DirectoryEntry inModel;
            agree = agree && model.index.ByNumber(kind, entry.key, &inModel) == kDddOk &&
                    SameRecord(entry, inModel);
        });
        if (!agree) return kDddBad;
    }
    return kDddOk;
}

// Steps 3 to 6 of opening, once the model file's bytes are in place; then the item check.
int OpenChain(ModelHandle* h, const WCHAR* modelPath, const BYTE* baseBytes, DWORD baseLength,
              bool fromMemory) {
    h->model->role = 2;
    h->base->role = 1;
    int result = TakeHeader(h->model);
    std::u16string name;
    if (result == kDddOk) {
        const char* raw =
            reinterpret_cast<const char*>(h->model->bytes.get() + ddd::kBaseNameOffset);
        if (!mdlp::AnsiToWide(raw, ddd::kBaseNameSize, &name)) result = kDddNoMemory;
    }
    if (result == kDddOk && !name.empty()) {
        if (!IsBareFileName(name)) {
            result = kDddBad;
        } else if (fromMemory) {
            result = LoadBytes(h->base, baseBytes, baseLength, h->model);
        } else {
            const std::u16string_view path(modelPath);
            const auto cut = path.find_last_of(u'\\');
            std::u16string basePath(cut == path.npos ? std::u16string_view()
                                                     : path.substr(0, cut + 1));
            basePath += name;
            result = LoadPath(h->base, basePath.c_str(), h->model);
        }
        if (result == kDddOk) result = TakeHeader(h->base);
    }
    if (result == kDddOk) result = CheckItemNumbers(*h->model, *h->base);
    if (result != kDddOk) {
        Release(h->base);
        Release(h->model);
    }
    return result;
}

}  // namespace

int mdl::ReadString(const ModelFile& file, DWORD offset, DWORD n, std::u16string* text) {
    return DecodeString(file, offset, n, text, true);
}

void Ddd_FreeBlock(void* block) {
    mdlp::Free(block);
}

DWORD Ddd_PackVersion(DWORD a, DWORD b, DWORD c) {
    return (a << 24) + (b << 16) + c;
}

int Ddd_Seek(ModelFile* file, int mode, LONG offset) {
    if (!file || !file->loaded) return kDddBad;
    // A position outside the bytes is kept out of range, so that the next read fails.
    long long target = mode == 1 ? static_cast<long long>(file->position) + offset : offset;
    if (target < 0 || target > file->length) target = file->length + 1ll;
    file->position = static_cast<DWORD>(target > 0xFFFFFFFFll ? 0xFFFFFFFFll : target);
    return kDddOk;
}

int Ddd_Read(ModelFile* file, void* buffer, DWORD count) {
    if (!file || !file->loaded || !buffer || count == 0) return kDddBad;
    mdl::ModelCursor c(*file, file->position);
    const int result = c.Copy(buffer, count);
    if (result == kDddOk) file->position = c.position();
    return result;
}

int Ddd_ReadString(ModelFile* file, DWORD n, std::u16string* text) {
    if (!file || !text) return kDddBad;
    const int result = DecodeString(*file, file->position, n, text, true);
    if (result != kDddBad) file->position += n;
    return result;
}

int Ddd_ResourceStringsAvailable(const ModelFile* file) {
    return file && file->cache ? file->cache->available : 0;
}

int Ddd_OpenModelFiles(ModelHandle* h, const WCHAR* dataFilePath) {
    if (!h || !dataFilePath || !EndsWithDdd(dataFilePath)) return kDddBad;
    if (LoadPath(h->model, dataFilePath, nullptr) != kDddOk) return kDddBad;
    return OpenChain(h, dataFilePath, nullptr, 0, false);
}

ModelHandle* Ddd_OpenModelAtPath(const WCHAR* dataFilePath) {
    std::unique_ptr<ModelHandle> h(new (std::nothrow) ModelHandle);
    if (!h || Ddd_OpenModelFiles(h.get(), dataFilePath) != kDddOk) return nullptr;
    return h.release();
}

ModelHandle* Ddd_OpenModel(HANDLE printer) {
    // The open reads its files and configuration under one look at the driver folder.
    const FolderEpochScope once;
    std::u16string path;
    if (!mdlp::GetDataFilePath(printer, &path)) return nullptr;
    // The DEVMODE field map of the per-model configuration is read here once it exists.
    ModelHandle* h = Ddd_OpenModelAtPath(path.c_str());
    if (h) mdlp::AttachModelConfig(h);
    return h;
}

ModelHandle* Ddd_OpenModelFromMemory(const BYTE* model, DWORD modelLength, const BYTE* base,
                                     DWORD baseLength) {
    if (!model) return nullptr;
    std::unique_ptr<ModelHandle> h(new (std::nothrow) ModelHandle);
    if (!h || LoadBytes(h->model, model, modelLength, nullptr) != kDddOk ||
        OpenChain(h.get(), u"", base, baseLength, true) != kDddOk)
        return nullptr;
    return h.release();
}

int Ddd_CloseModel(ModelHandle* h) {
    if (!h) return 0;
    const bool both = h->base->loaded && h->model->loaded;
    mdlp::ReleaseModelConfig(h);
    delete h;
    return both ? 1 : 0;
}
