// Feature handlers: the settings whose default, check or option list needs more than the
// printer model's data get a handler that answers up to five operations. A setting without a
// handler takes all of these from the model. Several settings share one handler.
#pragma once

#include <windows.h>

#include "core/settings/option_list.h"

struct ModelHandle;

// Operations, also the handler's flag bits that say which of them it serves.
enum FeatureOperation : WORD {
    kOpDefault = 1,
    kOpCheck = 2,
    kOpListHeader = 4,
    kOpListItem = 8,
    kOpLooseCheck = 16,
};
inline constexpr DWORD kServesAll = 0xFFFF;

// What one operation takes and gives; each operation uses only its own fields.
struct HandlerBlock {
    // Default (1): the records and printer name in; type, value slot and byte size out.
    // List item (8): type, value slot and `text` out.
    void* printerRecord = nullptr;  // may be absent
    const WCHAR* printerName = nullptr;
    WORD type = 0;
    ULONGLONG value = 0;
    LONG size = 0;
    // Checks (2, 16): the current value in its slot with its type, and the records.
    const void* current = nullptr;
    WORD currentType = 0;
    void* container = nullptr;
    // List header (4) and list item (8).
    HMODULE resources = nullptr;
    OptionList* list = nullptr;
    WORD requesterValue = 0;
    const WCHAR* const* names = nullptr;  // the requester's array of names
    const void* requesterData = nullptr;  // for the stamp name: a double-zero list of names
    WCHAR* text = nullptr;                // kItemTextChars characters of the list builder's
    int item = 0;                         // 0-based
};

// 1 success or valid, 0 failure or invalid; operations a handler does not serve answer 0.
using HandlerCallback = int (*)(ModelHandle* model, WORD operation, WORD ddmid,
                                HandlerBlock* block);

// A built-in default; a text default is `text`, any other one `number`.
inline constexpr WORD kBuiltInPresent = 1;
struct StaticDefault {
    WORD flags;
    WORD type;
    LONG size;  // -1: by type
    ULONGLONG number;
    const WCHAR* text;
};

struct FeatureHandler {
    const StaticDefault* builtIn;  // or none
    HandlerCallback callback;      // or none: the model answers every operation but 1
    DWORD flags;                   // FeatureOperation bits
};

// The handler of a DDMID, or null.
const FeatureHandler* Dft_FindHandler(WORD ddmid);

// Within one default fill, answers a handler takes from the model alone (the A4 size every
// custom-paper slot starts with) are looked up once; the scope is the fill, on its thread.
class HandlerFillScope {
  public:
    HandlerFillScope();
    ~HandlerFillScope();
    HandlerFillScope(const HandlerFillScope&) = delete;
    HandlerFillScope& operator=(const HandlerFillScope&) = delete;
};
