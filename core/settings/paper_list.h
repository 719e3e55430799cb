// The paper list of spooler forms: when the model's field map asks for the form database and
// the printer switches it on (setting 5201), the papers offered are the model's paper records,
// each tied to the spooler form of its name or number, followed by the printer's other forms
// that fit its user-size limits (codes 512 and up). The list lives in the ModelHandle.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

struct ModelHandle;

inline constexpr int kPaperNameChars = 64;
inline constexpr WORD kFirstFormPaperCode = 512;
// The model's paper record whose printable limits bound a paper given by width and length.
inline constexpr WORD kUserSizeRecord = 262;

// One paper; sizes and the printable area (from the top left corner) in 1/1000 mm.
struct PaperListEntry {
    WORD index;  // the spooler form's number, 0 for the model's paper of code 256
    WCHAR name[kPaperNameChars];
    LONG width;
    LONG length;
    WORD code;
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
static_assert(sizeof(PaperListEntry) == 160);
static_assert(offsetof(PaperListEntry, name) == 2 && offsetof(PaperListEntry, width) == 132);
static_assert(offsetof(PaperListEntry, length) == 136 && offsetof(PaperListEntry, code) == 140);
static_assert(offsetof(PaperListEntry, left) == 144 && offsetof(PaperListEntry, top) == 148);
static_assert(offsetof(PaperListEntry, right) == 152 && offsetof(PaperListEntry, bottom) == 156);

struct PaperList {
    std::vector<PaperListEntry> entries;  // model entries, then form entries
    WORD capacity;
    WORD modelCount;
    WORD formCount;
};

// Results.
inline constexpr int kPaperOk = 1;
inline constexpr int kPaperNoModel = -1;
inline constexpr int kPaperNoList = -2;
inline constexpr int kPaperNotFound = -3;
inline constexpr int kPaperFailed = -100;  // missing arguments, other kinds, no memory

// Ddd_CountPapers kinds.
inline constexpr int kCountModel = 1;
inline constexpr int kCountForms = 2;
inline constexpr int kCountAll = 3;
inline constexpr int kCountAllButUserSize = 4;

// Keys and results of the lookups.
inline constexpr int kPaperByCode = 1;       // key: a WORD
inline constexpr int kPaperByIndex = 2;      // key: a WORD
inline constexpr int kPaperByName = 3;       // key: the name; exact
inline constexpr int kPaperResultCode = 1;   // WORD
inline constexpr int kPaperResultIndex = 2;  // WORD
inline constexpr int kPaperResultName = 3;   // const WCHAR*, the entry's own name
inline constexpr int kPaperResultSize = 4;   // ULONGLONG: width low, length high, in 1/10 mm

int Ddd_BuildPaperList(HANDLE printer, ModelHandle* model, void* printerRecord);
int Ddd_FreePaperList(ModelHandle* model);
int Ddd_HasPaperList(const ModelHandle* model);
// The value of setting 5201 when the field map asks for the form database, else 0.
DWORD Ddd_UsesFormPaperList(const ModelHandle* model, void* printerRecord);
int Ddd_CountPapers(const ModelHandle* model, WORD* count, int kind);
int Ddd_FindPaper(const ModelHandle* model, int keyKind, const void* key, int resultKind,
                  void* result);
int Ddd_GetPaperAt(const ModelHandle* model, WORD position, int resultKind, void* result);
// A new global block of every entry's code, index, name (64 characters) or size (two LONGs);
// without index 0 the user-size entry is left out, with it *index0 points at its element.
int Ddd_GetPaperArray(const ModelHandle* model, int resultKind, void** array, DWORD* bytes,
                      int includeIndex0, void** index0);
// In 1/10 mm: size, printable size, (left, bottom) and (right, top) margins.
int Ddd_GetPaperArea(const ModelHandle* model, WORD code, SIZE* size, SIZE* printable,
                     POINT* leftBottom, POINT* rightTop);

// The smallest and largest paper of a model paper record's printable limits and margins.
int Dmv_GetUserSizeLimits(ModelHandle* model, WORD recordKey, LONG* minWidth, LONG* minLength,
                          LONG* maxWidth, LONG* maxLength);
