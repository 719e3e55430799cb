// The model reader: loads a model data file and its chained base file into memory, serves
// bounded reads from the copy and decodes stored strings (bit-inverted ANSI inline, or a string
// of a resource library loaded as data). Base and library names must be bare file names in the
// driver folder, and a library that cannot be loaded gives an empty text with result 2.
#include <cstring>

#include "core/model/model_data.h"
#include "core/model/model_internal.h"
#include "core/model/model_platform.h"

struct ModelStringCache {
    struct Scratch {
        std::vector<BYTE> bytes;
        bool inUse = false;
    };
    Scratch scratch[4];
    int available = 1;
    HMODULE primary = nullptr;
};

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

int AcquireScratch(ModelStringCache* cache, DWORD n) {
    for (int i = 0; i < 4; ++i) {
        auto& s = cache->scratch[i];
        if (s.inUse) continue;
        const DWORD need = n > kScratchMin ? n : kScratchMin;
        if (s.bytes.size() < need) {
            s.bytes.clear();
            s.bytes.shrink_to_fit();
            s.bytes.resize(need);
        }
        s.inUse = true;
        return i;
    }
    return -1;
}

// Reads string n of attribute 35 of a file as a bare library name; inline form only, so a
// hostile model cannot make the name lookup recurse into itself.
bool LibraryName(ModelFile* file, WORD n, std::u16string* name);

// Loads the text of a resource reference; false when the library cannot be had.
bool LoadResourceString(ModelFile* file, WORD library, WORD id, std::u16string* text) {
    ModelStringCache* cache = file->cache;
    ModelFile* owner = file->owner ? file->owner : file;
    std::u16string folder;
    auto loadLibrary = [&](ModelFile* from, WORD n) -> HMODULE {
        std::u16string name;
        if (!LibraryName(from, n, &name)) return nullptr;
        if (!mdlp::GetDriverFolder(&folder)) return nullptr;
        if (!folder.empty() && folder.back() != u'\\') folder.push_back(u'\\');
        const std::u16string path = folder + name;
        if (path.size() >= kMaxPath) return nullptr;
        return mdlp::LoadDataLibrary(path);
    };
    if (library == 1) {
        if (!cache->primary) {
            if (!cache->available) return false;
            cache->primary = loadLibrary(owner, 0);
            if (!cache->primary) {
                cache->available = 0;
                return false;
            }
        }
        mdlp::LoadResourceText(cache->primary, id, text);
        return true;
    }
    HMODULE module = loadLibrary(file, static_cast<WORD>(library - 1));
    if (!module) return false;
    mdlp::LoadResourceText(module, id, text);
    mdlp::FreeDataLibrary(module);
    return true;
}

int ReadStringImpl(ModelFile* file, DWORD n, std::u16string* text, bool allowResource) {
    text->clear();
    if (!file || !file->cache) return kDddBad;
    ModelStringCache* cache = file->cache;
    const int slot = AcquireScratch(cache, n);
    if (slot < 0) return kDddNoMemory;
    auto& scratch = cache->scratch[slot];
    int result = n == 0 ? kDddOk : Ddd_Read(file, scratch.bytes.data(), n);
    if (result == kDddOk && n > 0) {
        const BYTE* b = scratch.bytes.data();
        bool resourceForm = false;
        if (allowResource && b[n - 1] == 0 && n >= mdl::kResourceFormMin) {
            const WORD library = static_cast<WORD>(b[n - 5] | b[n - 4] << 8);
            const WORD id = static_cast<WORD>(b[n - 3] | b[n - 2] << 8);
            if (library != 0 && id != 0) {
                resourceForm = true;
                if (!LoadResourceString(file, library, id, text)) {
                    text->clear();
                    result = kDddNotFound;
                }
            }
        }
        if (!resourceForm) {
            for (DWORD i = 0; i < n; ++i)
                scratch.bytes[i] = static_cast<BYTE>(~b[i]);
            if (!mdlp::AnsiToWide(reinterpret_cast<const char*>(scratch.bytes.data()), n, text))
                result = kDddNoMemory;
        }
    }
    scratch.inUse = false;
    return result;
}

bool LibraryName(ModelFile* file, WORD n, std::u16string* name) {
    ModelFile copy = *file;
    if (mdli::FindAttribute(&copy, mdl::kAttrResourceLibraries) != kDddOk) return false;
    WORD count = 0;
    if (mdli::ReadU16(&copy, &count) != kDddOk || n >= count) return false;
    for (WORD i = 0;; ++i) {
        WORD size = 0;
        if (mdli::ReadU16(&copy, &size) != kDddOk) return false;
        if (i == n) {
            if (ReadStringImpl(&copy, size, name, false) != kDddOk) return false;
            return IsBareFileName(*name);
        }
        if (mdli::Skip(&copy, size) != kDddOk) return false;
    }
}

void ReleaseCache(ModelStringCache* cache) {
    if (cache->primary) mdlp::FreeDataLibrary(cache->primary);
    delete cache;
}

int ReleaseFile(ModelFile* file) {
    if (!file) return kDddBad;
    int result = kDddBad;
    if (file->loaded) {
        mdlp::Free(file->data);
        file->data = nullptr;
        file->length = 0;
        file->loaded = 0;
        result = kDddOk;
    }
    if (!file->owner && file->cache) ReleaseCache(file->cache);
    file->cache = nullptr;
    return result;
}

int AttachCache(ModelFile* file, ModelFile* owner) {
    file->owner = owner;
    if (owner) {
        file->cache = owner->cache;
        return kDddOk;
    }
    file->cache = new (std::nothrow) ModelStringCache;
    return file->cache ? kDddOk : kDddNoMemory;
}

int AdoptBytes(ModelFile* file, const BYTE* bytes, DWORD length) {
    file->data = static_cast<BYTE*>(mdlp::Alloc(length));
    if (!file->data) return kDddNoMemory;
    if (length) std::memcpy(file->data, bytes, length);
    file->length = length;
    file->position = 0;
    file->loaded = 1;
    return kDddOk;
}

int LoadFile(ModelFile* file, const std::u16string& path, ModelFile* owner) {
    if (path.empty()) return kDddBad;
    int result = AttachCache(file, owner);
    if (result != kDddOk) return result;
    std::vector<BYTE> copy;
    mdlp::EnterModelLock();
    result = mdlp::LoadFileCopy(path, &copy);
    if (result == kDddOk) result = AdoptBytes(file, copy.data(), static_cast<DWORD>(copy.size()));
    mdlp::LeaveModelLock();
    if (result != kDddOk) ReleaseFile(file);
    return result;
}

// Reads the header of a loaded file into its packed and format versions.
int TakeHeader(ModelFile* file) {
    HeaderRecord* header = nullptr;
    const int result = Ddd_ReadHeader(file, &header);
    if (result != kDddOk) return result;
    file->packedVersion = Ddd_PackVersion(header->a, header->b, header->c);
    file->formatVersion = header->formatVersion;
    delete header;
    return kDddOk;
}

int BaseName(ModelFile* model, std::u16string* name) {
    ModelFile copy = *model;
    char raw[mdl::kBaseNameSize];
    if (Ddd_Seek(&copy, 0, mdl::kBaseNameOffset) != kDddOk ||
        Ddd_Read(&copy, raw, sizeof raw) != kDddOk)
        return kDddBad;
    return mdlp::AnsiToWide(raw, sizeof raw, name) ? kDddOk : kDddNoMemory;
}

// Steps 3 to 6 of opening, once the model file's bytes are in place.
int OpenChain(ModelHandle* h, const std::u16string& modelPath, const BYTE* baseBytes,
              DWORD baseLength, bool fromMemory) {
    h->model->role = 2;
    int result = TakeHeader(h->model);
    std::u16string name;
    if (result == kDddOk) result = BaseName(h->model, &name);
    h->base->role = 1;
    if (result == kDddOk && !name.empty()) {
        if (!IsBareFileName(name)) {
            result = kDddBad;
        } else if (fromMemory) {
            result = baseBytes ? AttachCache(h->base, h->model) : kDddBad;
            if (result == kDddOk) result = AdoptBytes(h->base, baseBytes, baseLength);
            if (result != kDddOk) ReleaseFile(h->base);
        } else {
            const auto cut = modelPath.find_last_of(u'\\');
            const std::u16string dir =
                cut == std::u16string::npos ? std::u16string() : modelPath.substr(0, cut + 1);
            result = LoadFile(h->base, dir + name, h->model);
        }
        if (result == kDddOk) result = TakeHeader(h->base);
    }
    if (result != kDddOk) {
        ReleaseFile(h->base);
        ReleaseFile(h->model);
    }
    return result;
}

ModelHandle* NewHandle() {
    auto* h = new (std::nothrow) ModelHandle;
    if (!h) return nullptr;
    h->model = new (std::nothrow) ModelFile;
    h->base = new (std::nothrow) ModelFile;
    if (!h->model || !h->base) {
        delete h->model;
        delete h->base;
        delete h;
        return nullptr;
    }
    return h;
}

void DeleteHandle(ModelHandle* h) {
    delete h->model;
    delete h->base;
    delete h;
}

}  // namespace

namespace mdli {

int ReadU8(ModelFile* f, BYTE* v) {
    return Ddd_Read(f, v, 1);
}
int ReadU16(ModelFile* f, WORD* v) {
    BYTE b[2];
    const int r = Ddd_Read(f, b, 2);
    if (r == kDddOk) *v = static_cast<WORD>(b[0] | b[1] << 8);
    return r;
}
int ReadU32(ModelFile* f, DWORD* v) {
    BYTE b[4];
    const int r = Ddd_Read(f, b, 4);
    if (r == kDddOk) *v = b[0] | b[1] << 8 | b[2] << 16 | static_cast<DWORD>(b[3]) << 24;
    return r;
}
int Skip(ModelFile* f, DWORD count) {
    if (!f || !f->loaded || count > f->length - f->position) return kDddBad;
    f->position += count;
    return kDddOk;
}

int ReadStringField(ModelFile* f, ModelText* text, bool* missing) {
    WORD n = 0;
    int r = ReadU16(f, &n);
    if (r != kDddOk) return r;
    text->reset();
    if (n == 0) return kDddOk;
    std::u16string s;
    r = Ddd_ReadString(f, n, &s);
    if (r == kDddNotFound) {
        *missing = true;
        r = kDddOk;
    }
    if (r != kDddOk) return r;
    *text = std::move(s);
    return kDddOk;
}

int FindAttribute(ModelFile* f, WORD id) {
    if (id >= mdl::kAttributeEnd) return kDddNotFound;
    if (Ddd_Seek(f, 0, mdl::kAttributeOffset) != kDddOk) return kDddBad;
    for (WORD i = 0; i < id; ++i) {
        const auto shape = mdl::kAttributeShapes[i];
        WORD count = shape.count;
        if (count == 0 && ReadU16(f, &count) != kDddOk) return kDddBad;
        for (WORD e = 0; e < count; ++e) {
            WORD size = shape.size;
            if (size == 0 && ReadU16(f, &size) != kDddOk) return kDddBad;
            if (Skip(f, size) != kDddOk) return kDddBad;
        }
    }
    return kDddOk;
}

int FindEntry(ModelFile* f, WORD kind, bool byKey, WORD keyOrNumber, BYTE* location, DWORD* offset,
              WORD* key) {
    const int slot = mdl::SlotOfKind(kind);
    if (!f || !f->loaded || slot < 0) return kDddBad;
    ModelFile c = *f;
    DWORD attrLength = 0, table = 0;
    WORD count = 0;
    if (Ddd_Seek(&c, 0, mdl::kAttributeOffset) != kDddOk || ReadU32(&c, &attrLength) != kDddOk)
        return kDddBad;
    const unsigned long long slotAt =
        0ull + mdl::kDirectoryBase + attrLength + mdl::kDirectoryHeadSize +
        static_cast<unsigned>(slot) * mdl::kSlotSize + mdl::kSlotOffsetField;
    if (slotAt > f->length) return kDddBad;
    if (Ddd_Seek(&c, 0, static_cast<LONG>(slotAt)) != kDddOk || ReadU32(&c, &table) != kDddOk)
        return kDddBad;
    if (table > f->length || Ddd_Seek(&c, 0, static_cast<LONG>(table)) != kDddOk ||
        Skip(&c, 4) != kDddOk || ReadU16(&c, &count) != kDddOk)
        return kDddBad;
    if (!byKey && (keyOrNumber == 0)) return kDddBad;
    if (!byKey && keyOrNumber > count) return kDddNotFound;
    for (WORD i = 0; i < count; ++i) {
        BYTE loc = 0;
        WORD k = 0;
        DWORD off = 0;
        if (ReadU8(&c, &loc) != kDddOk || ReadU16(&c, &k) != kDddOk || ReadU32(&c, &off) != kDddOk)
            return kDddBad;
        if (byKey ? k == keyOrNumber : i + 1 == keyOrNumber) {
            *location = loc;
            *offset = off;
            if (key) *key = k;
            return kDddOk;
        }
    }
    return kDddNotFound;
}

WCHAR* CopyText(const std::u16string& text) {
    auto* out = static_cast<WCHAR*>(mdlp::Alloc((text.size() + 1) * sizeof(WCHAR)));
    if (out) std::memcpy(out, text.data(), text.size() * sizeof(WCHAR));
    return out;
}
WCHAR* CopyText(const ModelText& text) {
    return text ? CopyText(*text) : nullptr;
}

}  // namespace mdli

void Ddd_FreeBlock(void* block) {
    mdlp::Free(block);
}

DWORD Ddd_PackVersion(DWORD a, DWORD b, DWORD c) {
    return (a << 24) + (b << 16) + c;
}

int Ddd_Seek(ModelFile* file, int mode, LONG offset) {
    if (!file || !file->loaded) return kDddBad;
    // A position outside the copy is kept out of range, so that the next read fails.
    long long target = mode == 1 ? static_cast<long long>(file->position) + offset : offset;
    if (target < 0 || target > file->length) target = file->length + 1ll;
    file->position = static_cast<DWORD>(target > 0xFFFFFFFFll ? 0xFFFFFFFFll : target);
    return kDddOk;
}

int Ddd_Read(ModelFile* file, void* buffer, DWORD count) {
    if (!file || !file->loaded || !buffer || count == 0) return kDddBad;
    if (file->position > file->length || count > file->length - file->position) return kDddBad;
    std::memcpy(buffer, file->data + file->position, count);
    file->position += count;
    return kDddOk;
}

int Ddd_ReadString(ModelFile* file, DWORD n, std::u16string* text) {
    if (!text) return kDddBad;
    return ReadStringImpl(file, n, text, true);
}

int Ddd_ResourceStringsAvailable(const ModelFile* file) {
    return file && file->cache ? file->cache->available : 0;
}

int Ddd_ReadHeader(ModelFile* file, HeaderRecord** header) {
    if (!file || !header || !file->loaded) return kDddBad;
    *header = nullptr;
    ModelFile c = *file;
    char first[mdl::kFirstNameSize], version[mdl::kVersionTextSize + 1] = {};
    BYTE formatBytes[4];
    char model[mdl::kModelNameSize], baseName[mdl::kBaseNameSize];
    if (Ddd_Seek(&c, 0, 0) != kDddOk || Ddd_Read(&c, first, sizeof first) != kDddOk ||
        Ddd_Read(&c, version, mdl::kVersionTextSize) != kDddOk || mdli::Skip(&c, 4) != kDddOk ||
        Ddd_Read(&c, formatBytes, 4) != kDddOk || Ddd_Read(&c, model, sizeof model) != kDddOk ||
        Ddd_Read(&c, baseName, sizeof baseName) != kDddOk)
        return kDddBad;

    // Version text: a prefix up to the first colon, then a, b and c.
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

    auto* h = new (std::nothrow) HeaderRecord;
    if (!h) return kDddNoMemory;
    h->kind = mdl::kKindHeader;
    h->file = file;
    h->a = numbers[0];
    h->b = numbers[1];
    h->c = numbers[2];
    long long format = 0;
    for (BYTE b : formatBytes)
        format = format * 256 + static_cast<signed char>(b);
    h->formatVersion = static_cast<LONG>(format);
    std::u16string s;
    if (!mdlp::AnsiToWide(first, sizeof first, &s)) return delete h, kDddNoMemory;
    h->firstName = s;
    if (!mdlp::AnsiToWide(model, sizeof model, &s)) return delete h, kDddNoMemory;
    h->modelName = s;
    if (!mdlp::AnsiToWide(baseName, sizeof baseName, &s)) return delete h, kDddNoMemory;
    h->baseName = s;
    *header = h;
    return kDddOk;
}

int Ddd_OpenModelFiles(ModelHandle* h, const WCHAR* dataFilePath) {
    if (!h || !dataFilePath || !EndsWithDdd(dataFilePath)) return kDddBad;
    const std::u16string path(dataFilePath);
    if (LoadFile(h->model, path, nullptr) != kDddOk) return kDddBad;
    return OpenChain(h, path, nullptr, 0, false);
}

ModelHandle* Ddd_OpenModelAtPath(const WCHAR* dataFilePath) {
    ModelHandle* h = NewHandle();
    if (!h) return nullptr;
    if (Ddd_OpenModelFiles(h, dataFilePath) != kDddOk) {
        DeleteHandle(h);
        return nullptr;
    }
    return h;
}

ModelHandle* Ddd_OpenModel(HANDLE printer) {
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
    ModelHandle* h = NewHandle();
    if (!h) return nullptr;
    int r = AttachCache(h->model, nullptr);
    if (r == kDddOk) r = AdoptBytes(h->model, model, modelLength);
    if (r != kDddOk) ReleaseFile(h->model);
    if (r == kDddOk) r = OpenChain(h, u"", base, baseLength, true);
    if (r != kDddOk) {
        DeleteHandle(h);
        return nullptr;
    }
    return h;
}

int Ddd_CloseModel(ModelHandle* h) {
    if (!h) return 0;
    const int baseResult = ReleaseFile(h->base);
    const int modelResult = ReleaseFile(h->model);
    mdlp::ReleaseModelConfig(h);
    DeleteHandle(h);
    return baseResult == kDddOk && modelResult == kDddOk ? 1 : 0;
}
