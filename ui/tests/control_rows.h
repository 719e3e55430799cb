// The rows a combo box or a list box of a dialog offers, as the tests read them.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

namespace ctl {

// Room for any row the tests' dialogs show: the messages copy a whole row.
inline constexpr int kRowChars = 256;

inline std::vector<std::u16string> ComboRows(HWND combo) {
    std::vector<std::u16string> rows;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT n = 0; n < count; ++n) {
        WCHAR text[kRowChars] = {};
        SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}

inline std::vector<std::u16string> ListRows(HWND list) {
    std::vector<std::u16string> rows;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT n = 0; n < count; ++n) {
        WCHAR text[kRowChars] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}

}  // namespace ctl
