// Helpers shared by the model reader, record parsers and queries: bounded little-endian reads
// at the file cursor, attribute and directory lookups, and text copies for callers.
#pragma once

#include <string>

#include "core/model/model_data.h"

// Returns a reader result other than success from the enclosing function.
#define TRY(expr)                                    \
    do {                                             \
        const int tryResult_ = (expr);               \
        if (tryResult_ != kDddOk) return tryResult_; \
    } while (0)

namespace mdli {

int ReadU8(ModelFile* f, BYTE* v);
int ReadU16(ModelFile* f, WORD* v);
int ReadU32(ModelFile* f, DWORD* v);
int Skip(ModelFile* f, DWORD count);
// Reads a string field (u16 count, then its bytes); an empty count leaves the text absent.
// 2 from a resource text that cannot be loaded leaves it present and empty.
int ReadStringField(ModelFile* f, ModelText* text, bool* missing);
// Positions a copy of the file at attribute id; 2 when the table has no such id.
int FindAttribute(ModelFile* f, WORD id);
// Finds a directory entry of a kind by key or by 1-based number in file f's directory.
int FindEntry(ModelFile* f, WORD kind, bool byKey, WORD keyOrNumber, BYTE* location, DWORD* offset,
              WORD* key);
// Directory entry of the record of a kind and key, or with item m > 0 (kinds 3 and 4 only) of
// the feature's m-th item; found is the kind of the record located.
int LocateRecord(ModelFile* model, ModelFile* base, WORD kind, WORD key, WORD item, WORD* found,
                 BYTE* location, DWORD* offset);
// Fills an ItemCopy from a feature, tray, paper or item record: its name, its value (a tray's
// or paper's key, an item's value) and its item picture.
int MakeItemCopy(ModelFile* model, ModelFile* base, const ModelRecord* rec, ItemCopy* copy);
void ClearItemCopy(ItemCopy* copy);
WCHAR* CopyText(const std::u16string& text);
WCHAR* CopyText(const ModelText& text);
// The file a directory entry's location byte names.
inline ModelFile* FileOfLocation(BYTE location, ModelFile* model, ModelFile* base) {
    return location == mdl::kLocationModel ? model : base;
}

}  // namespace mdli
