// An opened printer model: the model data file and its chained base file, each read once into
// a block that one ModelFile owns, indexed when it is opened and read through value-type
// cursors, so that no reader moves a position another relies on. Stored strings decode from
// bit-inverted ANSI or from a resource library of the model loaded as data.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "core/model/model_index.h"
#include "ddm/shared/model_vocabulary.h"

// Returns a reader result other than success from the enclosing function.
#define DDD_TRY(expr)                                \
    do {                                             \
        const int tryResult_ = (expr);               \
        if (tryResult_ != kDddOk) return tryResult_; \
    } while (0)

struct ModelStringCache;

// One loaded model data file; it owns its bytes and is never copied.
struct ModelFile {
    ModelFile();
    ~ModelFile();
    ModelFile(const ModelFile&) = delete;
    ModelFile& operator=(const ModelFile&) = delete;

    int loaded = 0;
    WORD role = 0;  // 2 model file, 1 base file
    DWORD packedVersion = 0;
    LONG formatVersion = 0;
    ModelFile* owner = nullptr;           // the base file's model file, whose cache it shares
    ModelStringCache* cache = nullptr;    // its own or its owner's
    DWORD position = 0;                   // the position of Ddd_Seek and Ddd_Read only
    std::shared_ptr<const BYTE[]> bytes;  // the whole file, never written
    DWORD length = 0;
    mdl::ModelIndex index;
    std::unique_ptr<ModelStringCache> ownCache;
};

// One opened model; its two files live and die with it.
struct ModelHandle {
    ModelHandle() = default;
    ModelHandle(const ModelHandle&) = delete;
    ModelHandle& operator=(const ModelHandle&) = delete;

    ModelFile* model = &files_[0];
    ModelFile* base = &files_[1];
    void* specialSettings = nullptr;  // per-model configuration; none until it is built
    void* dmeFieldMap = nullptr;      // DEVMODE field map; none until it is built
    void* paperList = nullptr;        // built and released by the paper list

  private:
    ModelFile files_[2];
};

namespace mdl {

// A read position over the bytes of one file. Copies are independent: a caller that hands a
// cursor on cannot lose its own position. Reads answer 0, or 1 past the end of the bytes.
class ModelCursor {
  public:
    ModelCursor() = default;
    explicit ModelCursor(const ModelFile& file, DWORD at = 0)
        : file_(&file), data_(file.bytes.get()), length_(file.length), at_(at) {}

    int U8(BYTE* v);
    int U16(WORD* v);
    int U32(DWORD* v);
    int Skip(DWORD n);
    int Copy(void* out, DWORD n);
    // Points at the next n bytes and moves past them.
    int Take(DWORD n, const BYTE** bytes);
    void Seek(DWORD at) { at_ = at; }
    DWORD position() const { return at_; }
    const ModelFile& file() const { return *file_; }

  private:
    bool Has(DWORD n) const { return at_ <= length_ && n <= length_ - at_; }
    const ModelFile* file_ = nullptr;
    const BYTE* data_ = nullptr;
    DWORD length_ = 0;
    DWORD at_ = 0;
};

// The three names of a file's header as stored (ANSI, zero-padded), its version numbers and
// its format version: the one reader of the header's layout.
struct HeaderFields {
    const char* firstName = nullptr;
    const char* modelName = nullptr;
    const char* baseName = nullptr;
    DWORD a = 0, b = 0, c = 0;
    LONG formatVersion = 0;
};
// 1 when the file is too short or its version text is invalid.
int ReadHeaderFields(const ModelFile& file, HeaderFields* fields);

// Decodes the n string-field bytes at offset: the resource form, or bit-inverted ANSI. 2: a
// resource text that cannot be loaded (the text is then empty); 4 no scratch buffer or memory.
int ReadString(const ModelFile& file, DWORD offset, DWORD n, std::u16string* text);

}  // namespace mdl

// Blocks handed to callers (texts, values, bitmaps) are freed with this.
void Ddd_FreeBlock(void* block);

ModelHandle* Ddd_OpenModel(HANDLE printer);
// Releases the base file, then the model file; 1 when both had been loaded, else 0.
int Ddd_CloseModel(ModelHandle* handle);
// Opens the model data files at a data file path (the spooler's answer) into the handle.
int Ddd_OpenModelFiles(ModelHandle* handle, const WCHAR* dataFilePath);
// Opens the model at a data file path without asking the spooler (tools and benchmarks).
ModelHandle* Ddd_OpenModelAtPath(const WCHAR* dataFilePath);
// Loads a model file from bytes already in memory (tools, tests and the fuzz target); base may
// be null.
ModelHandle* Ddd_OpenModelFromMemory(const BYTE* model, DWORD modelLength, const BYTE* base,
                                     DWORD baseLength);
DWORD Ddd_PackVersion(DWORD a, DWORD b, DWORD c);
int Ddd_Seek(ModelFile* file, int mode, LONG offset);
int Ddd_Read(ModelFile* file, void* buffer, DWORD count);
// Reads an n-byte string field body at the file's position: resource or inline form. 2:
// resource text not loadable (the text is then empty).
int Ddd_ReadString(ModelFile* file, DWORD n, std::u16string* text);
// 1 while resource texts of the model can be loaded.
int Ddd_ResourceStringsAvailable(const ModelFile* file);
