// The script mode of vqdialog. Every action goes through the messages Windows sends for a user:
// a click is a button press and release on the control, typing is a key's characters, a choice
// is a click on the entry's row; after each line the queue is pumped until idle and the
// dialog's controls are printed as the window table holds them.
#include "vqdialog_script.h"

#include <windows.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "plat/gdi_dc_paint.h"
#include "plat/machine.h"
#include "plat/script.h"
#include "plat/windows_script.h"
#include "plat/windows_view.h"
#include "win/commctrl.h"
#include "win/user_controls.h"
#include "win/user_dialogs.h"

namespace {

// At turns it into a click position: the tab with index n starts at x = n * 80.
constexpr int kTabWidth = 80;  // the tab control's fixed tab width

// Packs a client position as mouse messages carry it, x in the low word and y in the high one:
// At(81, 1) gives 0x00010051.
LPARAM At(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// SendMessageW returns once the control has handled the message, so both halves of the click are
// done on return. The default (1, 1) lies just inside the control's top left corner.
void Click(HWND control, int x = 1, int y = 1) {
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
    SendMessageW(control, WM_LBUTTONUP, 0, At(x, y));
}

struct KeyName {
    const char* name;
    UINT key;
};
// The names must be in lower case, since KeyOf lowers the word before it compares; "return" and
// "enter" give the same key.
constexpr KeyName kKeys[] = {{"back", VK_BACK},    {"tab", VK_TAB},       {"return", VK_RETURN},
                             {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"space", VK_SPACE},
                             {"prior", VK_PRIOR},  {"next", VK_NEXT},     {"end", VK_END},
                             {"home", VK_HOME},    {"left", VK_LEFT},     {"up", VK_UP},
                             {"right", VK_RIGHT},  {"down", VK_DOWN},     {"delete", VK_DELETE}};

// Takes a name from the table, with or without "vk_", or a number: "VK_TAB" becomes "tab" and then
// VK_TAB, and "0x41" gives 65. On failure *key is left as it was.
bool KeyOf(std::string word, UINT* key) {
    for (char& c : word)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Stripped after the lowering, so that "VK_" and "vk_" both go.
    if (word.rfind("vk_", 0) == 0) word.erase(0, 3);
    for (const KeyName& k : kKeys)
        if (word == k.name) return *key = k.key, true;
    char* end = nullptr;
    // Base 0 lets the prefix choose: "65" is decimal, "0x41" hexadecimal, and a leading 0 means
    // octal.
    const unsigned long value = std::strtoul(word.c_str(), &end, 0);
    // A character left after the number fails the word ("12x"), as does a value outside 1 to 0xFE.
    // A word without digits ends here too.
    if (word.empty() || *end || value == 0 || value > 0xFE) return false;
    *key = static_cast<UINT>(value);
    return true;
}

// Keeps a text on one line of the output: a quote or backslash gets a backslash before it, and a
// line break is written as the two characters \n. Going byte by byte is sound because no byte of a
// multi-byte UTF-8 character equals one of these.
std::string Quoted(const std::u16string& text) {
    std::string out = "\"";
    for (char c : plat::ToUtf8(text)) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        // Dropped so that CR LF prints as a single \n.
        if (c == '\r') continue;
        out += c;
    }
    return out + "\"";
}

// A control's value as its class keeps it.
std::string ValueOf(const plat::WindowView& v) {
    // Window class names are compared without case, as Windows itself does.
    const auto is = [&](std::u16string_view name) {
        return plat::CompareNoCase(v.className, name) == 0;
    };
    if (is(u"Button")) {
        // The kind of button is a number in the low style bits, not a flag of its own, so it is
        // masked out and compared whole. Push buttons, group boxes and owner-drawn buttons have no
        // check state to print.
        const DWORD type = v.style & BS_TYPEMASK;
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_GROUPBOX ||
            type == BS_OWNERDRAW)
            return "";
        return " check=" + std::to_string(v.check);
    }
    if (is(u"ListBox") || is(u"ComboBox") || is(WC_TABCONTROLW)) {
        // A selection outside the entries, such as -1, prints as the bare number with no text
        // after it.
        std::string out = " selected=" + std::to_string(v.selection);
        if (v.selection >= 0 && static_cast<size_t>(v.selection) < v.entries.size())
            out += " " + Quoted(v.entries[static_cast<size_t>(v.selection)].text);
        return out + " entries=" + std::to_string(v.entries.size());
    }
    if (is(u"ScrollBar") || is(TRACKBAR_CLASSW) || is(UPDOWN_CLASSW))
        return " position=" + std::to_string(v.position) + " range=" + std::to_string(v.rangeMin) +
               ".." + std::to_string(v.rangeMax);
    if (is(WC_TREEVIEWW)) {
        // The first item marked selected is the one printed; a tree without one prints "none".
        for (const plat::TreeItemView& item : v.treeItems)
            if (item.selected) return " selected=" + Quoted(item.text);
        return " selected=none";
    }
    return "";
}

void PrintControls(HWND dialog, std::FILE* out) {
    const std::vector<plat::WindowView> tree = plat::ViewWindowTree(dialog);
    // Entry 0 is taken to be the dialog itself, so the listing starts at 1.
    for (size_t i = 1; i < tree.size(); ++i) {
        const plat::WindowView& v = tree[i];
        std::string state = v.enabled ? "enabled" : "disabled";
        if (!v.visible) state += ",hidden";
        if (v.focused) state += ",focused";
        // A password box prints its mask once for each character held, as on screen: "abc" with
        // the mask * shows "***". The length can be checked without the text appearing in the
        // output.
        const std::u16string text =
            v.passwordChar ? std::u16string(v.text.size(), v.passwordChar) : v.text;
        std::fprintf(out, "  %d %s %s %s%s\n", v.id, plat::ToUtf8(v.className).c_str(),
                     Quoted(text).c_str(), state.c_str(), ValueOf(v).c_str());
    }
}

// A modal dialog or sheet that ended stays a window, hidden, until its call returns.
bool Open(HWND dialog) {
    // IsWindow comes first because the handle may already be destroyed when a line has closed the
    // dialog.
    return IsWindow(dialog) && IsWindowVisible(dialog);
}

// Applies script lines one at a time to a single dialog. It keeps no control handles between
// lines: each line looks its control up again, so a page created or destroyed by an earlier line
// does no harm.
class Runner {
  public:
    Runner(HWND dialog, std::string* error) : dialog_(dialog), error_(error) {}

    // Applies one line; false with the reason set when it cannot be.
    bool Apply(const std::string& line) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        // Nothing to do here: RunDialogScript pumps after each applied line anyway.
        if (verb == "wait-idle") return true;
        if (verb == "picture") {
            std::string file;
            words >> file;
            if (file.empty()) return Fail("picture needs a file");
            // With a control's id, that control alone (a preview, say).
            HWND window = dialog_;
            // The id is optional. When no number follows the file name, the extraction fails and
            // the whole dialog is drawn.
            if (int id = 0; words >> id) {
                window = FindId(id);
                if (!window) return Fail("no control " + std::to_string(id));
            }
            return plat::WriteWindowPng(window, file) || Fail("cannot write " + file);
        }
        if (verb == "tab") {
            int index = -1;
            if (!(words >> index) || index < 0) return Fail("tab needs a number");
            HWND tabs = FindClass(WC_TABCONTROLW);
            if (!tabs) return Fail("no tab control");
            // Checked before the click, since a position past the last tab would hit nothing and
            // the line would seem to have worked.
            if (index >= SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0))
                return Fail("no tab " + std::to_string(index));
            // One pixel inside the tab: index 2 clicks at x = 161, where the third tab starts at
            // 160.
            Click(tabs, index * kTabWidth + 1, 1);
            return true;
        }
        int id = 0;
        if (!(words >> id)) return Fail(verb.empty() ? "no action" : verb + " needs a control id");
        // GetDlgItem sees direct children only. The controls of a sheet's page lie deeper, so
        // FindId then searches the whole tree.
        HWND control = GetDlgItem(dialog_, id);
        if (!control) control = FindId(id);
        if (!control) return Fail("no control " + std::to_string(id));
        std::string rest;
        std::getline(words, rest);
        // Only the one separating space is removed, so further leading spaces belong to the text:
        // "type 1005 two words" leaves "two words".
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        if (verb == "click") {
            Click(control);
        } else if (verb == "type") {
            if (GetFocus() != control) SetFocus(control);
            // Selects the whole text, so the first character typed replaces it. With nothing to
            // type, the old text stays, selected.
            SendMessageW(control, EM_SETSEL, 0, -1);
            // One WM_CHAR for each UTF-16 unit; a character outside the basic plane arrives as its
            // two surrogates.
            for (char16_t c : plat::FromUtf8(rest))
                SendMessageW(control, WM_CHAR, c, 0);
        } else if (verb == "choose") {
            return Choose(control, plat::FromUtf8(rest));
        } else if (verb == "check") {
            const int wanted = std::atoi(rest.c_str());
            if (rest.empty() || wanted < 0 || wanted > 2) return Fail("check takes 0, 1 or 2");
            // A user clicks until the box shows what is wanted: at most three states.
            for (int i = 0; i < 3 && SendMessageW(control, BM_GETCHECK, 0, 0) != wanted; ++i) {
                Click(control);
                // Whatever the click posted must be handled before the state is read again.
                plat::PumpUntilIdle();
            }
            // A two-state box asked for 2 ends here: from 0 the three clicks give 1, 0, 1.
            if (SendMessageW(control, BM_GETCHECK, 0, 0) != wanted)
                return Fail("control " + std::to_string(id) + " does not take check " + rest);
        } else if (verb == "key") {
            UINT key = 0;
            if (!KeyOf(rest, &key)) return Fail("no virtual key \"" + rest + "\"");
            if (GetFocus() != control) SetFocus(control);
            // The message is built by hand and offered to the dialog first, because Tab, Enter,
            // Escape and the arrows are handled by the dialog manager, not by the control.
            MSG msg{control, WM_KEYDOWN, key, 0, 0, {}};
            // Sent to the control only if the dialog did not take it; otherwise the key would act
            // twice.
            if (!IsDialogMessageW(dialog_, &msg)) SendMessageW(control, WM_KEYDOWN, key, 0);
            SendMessageW(control, WM_KEYUP, key, 0);
        } else {
            return Fail("no action \"" + verb + "\"");
        }
        return true;
    }

  private:
    // Returns false so that callers can write "return Fail(...)". The reason has no line number
    // yet; RunDialogScript puts it in front.
    bool Fail(const std::string& why) {
        *error_ = why;
        return false;
    }

    HWND FindClass(std::u16string_view name) const {
        for (const plat::WindowView& v : plat::ViewWindowTree(dialog_))
            if (v.handle != dialog_ && plat::CompareNoCase(v.className, name) == 0) return v.handle;
        return nullptr;
    }
    // A control anywhere below the dialog (a sheet's page holds its own).
    HWND FindId(int id) const {
        // Hidden controls are passed over, so an id used on several pages finds the one on the
        // page being shown.
        for (const plat::WindowView& v : plat::ViewWindowTree(dialog_))
            if (v.handle != dialog_ && v.id == id && v.visible) return v.handle;
        return nullptr;
    }

    // Finds the entry by its full text, then works out where its row lies and clicks there, so the
    // control sends its parent the notifications a user's choice would cause.
    bool Choose(HWND control, const std::u16string& text) {
        const bool combo =
            plat::CompareNoCase(plat::ViewWindow(control)->className, u"ComboBox") == 0;
        // A start of -1 makes the search begin at the first entry. Both messages return a negative
        // value when nothing matches.
        const LRESULT index =
            SendMessageW(control, combo ? CB_FINDSTRINGEXACT : LB_FINDSTRINGEXACT,
                         static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str()));
        if (index < 0) return Fail("no entry " + Quoted(text));
        RECT client{};
        GetClientRect(control, &client);
        if (combo) {
            const int height = static_cast<int>(SendMessageW(control, CB_GETITEMHEIGHT, 0, 0));
            Click(control);  // drops the list
            // The row is addressed in the combo box's own client coordinates, with the list
            // beginning at its lower edge: with a client height of 20 and rows of 16, index 2 is
            // clicked at y = 20 + 32 + 1 = 53.
            Click(control, 1, client.bottom + static_cast<int>(index) * height + 1);
            return true;
        }
        const int height = static_cast<int>(SendMessageW(control, LB_GETITEMHEIGHT, 0, 0));
        int top = static_cast<int>(SendMessageW(control, LB_GETTOPINDEX, 0, 0));
        // Scrolls only if the row is above the top or not wholly in view. With 16-pixel rows, a
        // client height of 64 and top 0, index 3 needs exactly 64 and stays; index 4 needs 80 and
        // scrolls.
        if (index < top || (index - top + 1) * height > client.bottom) {
            SendMessageW(control, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
            top = static_cast<int>(index);
        }
        // Rows count from the top one in view: index 3 with top 1 and 16-pixel rows is clicked at
        // y = 33.
        Click(control, 1, (static_cast<int>(index) - top) * height + 1);
        return true;
    }

    HWND dialog_;
    // The caller's string, also used by RunDialogScript for its own messages; neither it nor the
    // window is owned here.
    std::string* error_;
};

// A message box the driver shows is answered with its default button, as a user pressing Enter
// would; the script's reader sees its caption, text and that answer where it came up.
void PrintMessageBoxes(std::FILE* out) {
    // The callback outlives this function, so it captures the stream pointer by value; the stream
    // must stay open as long as boxes can appear.
    plat::SetMessageBoxScript([out](const plat::MessageBoxCall& box) {
        std::string text = plat::ToUtf8(box.text);
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 5))
            text.replace(at, 1, "\n    ");
        // The default button (MB_DEFBUTTONn), the first where the box has fewer.
        const size_t buttons = box.buttons.size() - ((box.type & MB_HELP) ? 1 : 0);
        // MB_DEFBUTTON2 is 0x100, so the shift gives index 1: a Yes, No, Cancel box is answered
        // with No. A Help button is not counted above.
        const size_t chosen = (box.type & MB_DEFMASK) >> 8;
        const std::string answer =
            buttons ? plat::ToUtf8(box.buttons[chosen < buttons ? chosen : 0]) : "";
        std::fprintf(out, "> message \"%s\": %s [%s]\n", plat::ToUtf8(box.caption).c_str(),
                     text.c_str(), answer.c_str());
        return 0;
    });
}

}  // namespace

int RunDialogScript(HWND dialog, std::istream& script, std::FILE* out, std::string* error,
                    bool endsWithDialog) {
    // A nested run happens while an outer one is active and relies on the handler that one
    // installed.
    if (!endsWithDialog) PrintMessageBoxes(out);
    Runner runner(dialog, error);
    plat::PumpUntilIdle();
    std::fprintf(out, "> open\n");
    PrintControls(dialog, out);
    std::string line;
    // Blank lines and comments are counted too, so the number in an error matches the lines read
    // by this call.
    for (int number = 1; std::getline(script, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        line.erase(0, start);
        // Asked only when there is another action to apply, so blank lines and comments may still
        // follow the line that closed the dialog.
        if (!Open(dialog)) {
            *error = "line " + std::to_string(number) + ": the dialog has closed";
            return 1;
        }
        if (!runner.Apply(line)) {
            *error = "line " + std::to_string(number) + ": " + *error;
            return 1;
        }
        plat::PumpUntilIdle();
        // Echoed after the line has run, so message boxes and nested dialogs it brought up are
        // printed above it.
        std::fprintf(out, "> %s\n", line.c_str());
        if (Open(dialog)) {
            PrintControls(dialog, out);
        } else {
            std::fprintf(out, "  (closed)\n");
            // Stops reading at once: the stream is shared, and the next line belongs to the dialog
            // that opened this one.
            if (endsWithDialog) break;
        }
    }
    return 0;
}
