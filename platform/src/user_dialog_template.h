// Dialog templates read into plain records: the DIALOGEX form that vqrc writes and the classic
// form, every field bounded by the bytes the template has.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

namespace plat::user {

// A class or a name that is either a number (ordinal) or a text.
struct NameOrOrdinal {
    WORD ordinal = 0;  // used when text is empty
    std::u16string text;
};

struct DialogItem {
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    NameOrOrdinal cls;
    NameOrOrdinal title;
    std::vector<BYTE> creationData;
};

struct DialogTemplate {
    bool extended = false;
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal cls;
    std::u16string title;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    std::u16string face;
    std::vector<DialogItem> items;
};

// Nothing when the bytes do not hold a whole template.
std::optional<DialogTemplate> ParseDialogTemplate(const BYTE* bytes, size_t size);
// A template given by address: read within the block it lies in where the layer knows that
// block (a resource of `instance`, a heap block it starts), else as far as its counts reach.
std::optional<DialogTemplate> ParseDialogTemplateAt(HINSTANCE instance, const void* bytes);

// The class name of a predefined control ordinal (0x80 "Button" … 0x85 "ComboBox").
std::u16string ControlClassName(const NameOrOrdinal& cls);

}  // namespace plat::user
