// The file choice of open- and save-file buttons: where the common file dialog starts, what
// it shows, the checks a chosen path must pass, and the settings that receive folder, name and
// path. A refused choice is warned about and offered again until the user cancels.
#include <cstring>
#include <new>
#include <string>

#include "core/model/model_data.h"
#include "core/services/sys_locks.h"
#include "core/settings/settings_access.h"
#include "setting_table.h"
#include "ui/base/text_checks.h"
#include "ui/base/ui_utilities.h"
#include "ui/controls/edit_field.h"
#include "ui/controls/push_buttons.h"
#include "ui/sheet/message_dispatch.h"
#include "win/commdlg.h"

namespace {

// The ids and codes below are matched against the resources, the settings table and the button
// data, so a changed number has to change there as well.
constexpr int kFormFolderString = 9378;
constexpr WORD kFormFileSetting = 1829;
// These two message ids name templates that Sht_ShowFileMessage fills with limits or with the
// path; another id is shown as it stands in the resources.
constexpr int kLengthMessage = 448;
constexpr int kPathMessage = 4716;
constexpr int kMessageCaption = 265;
// Means that no message is set: PassesRules and Sht_ShowFileMessage then stay silent. It is also
// passed as the id when an already formatted text is to be shown.
constexpr int kNoMessage = -3;
constexpr int kFileCheckDialog = 17;
constexpr WORD kRuleFlags = 0x102;
constexpr int kMessageChars = 1024;

// The action's data is an untyped pointer, so the cast holds only for buttons whose data really is
// a FileDialogAction. Callers test for null, which covers both a missing action and missing data.
const FileDialogAction* DataOf(const ButtonAction* action) {
    return action ? static_cast<const FileDialogAction*>(action->data) : nullptr;
}

// Appends `text` after the `length` characters of `buffer` of `capacity`: 0 when it does not fit.
bool Append(WCHAR* buffer, int* length, int capacity, const WCHAR* text) {
    // The length excludes the terminator, and the 1 reserves room for it: with a capacity of 10
    // and 4 characters used, a text of 5 fits (4 + 5 + 1 = 10) and one of 6 is refused with the
    // buffer and length unchanged.
    const int n = lstrlenW(text);
    if (*length + n + 1 > capacity) return false;
    // Copying n + 1 characters brings the terminator along, so the buffer is a complete string
    // after a successful append and the next one overwrites that terminator.
    std::memcpy(buffer + *length, text, (n + 1) * sizeof(WCHAR));
    *length += n;
    return true;
}

// A folder that exists, asked of its attributes: changing the process's current folder to try
// it would move every other thread's relative paths for that moment.
bool IsFolder(const WCHAR* path) {
    const DWORD attributes = GetFileAttributesW(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so a missing path
    // would pass as a folder without the first comparison.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Returns the characters loaded without the terminator, 0 for no string. With kNoStringId the
// buffer is not touched, so callers rely on it being zeroed beforehand.
int LoadText(int id, WCHAR* buffer, int capacity) {
    if (id == kNoStringId) return 0;
    return LoadStringW(Sys_GetResourceInstance(), static_cast<UINT>(id), buffer, capacity);
}

// The setting's text into the buffer; false when it cannot be read as a text that fits.
bool ReadText(MessageContext* context, WORD ddmid, WCHAR* buffer, int capacity) {
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    if (Ddm_GetValue(ddmid, context->settings, context->printerData, &type, &length, &slot) !=
            kDdmOk ||
        type != kDdmText)
        return false;
    // For a text setting the slot carries the address of the string, not the characters. A null
    // address reads as an empty text and still counts as success.
    const auto* text = reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(slot));
    buffer[0] = 0;
    if (text) lstrcpynW(buffer, text, capacity);
    return true;
}

// A setting id of 0 or a limit that is not positive means there is nothing to store and counts as
// success, so an action can leave out settings it does not need.
bool WriteText(MessageContext* context, WORD ddmid, const WCHAR* text, int limit) {
    if (!ddmid || limit <= 0) return true;
    // The setting holds at most its limit; a longer text was refused by the length checks or
    // is cut here, never written past the setting's room.
    WCHAR* copy =
        static_cast<WCHAR*>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(limit) + 1) * sizeof(WCHAR)));
    if (!copy) return false;
    lstrcpynW(copy, text, limit + 1);
    const WCHAR* value = copy;
    // The value is handed over as the address of the string pointer, with the size in bytes
    // including the terminator: a text of 5 characters gives (5 + 1) * 2 = 12.
    const bool ok =
        Ddm_SetValue(ddmid, context->settings, context->printerData, kDdmText,
                     (lstrlenW(copy) + 1) * static_cast<LONG>(sizeof(WCHAR)), &value) == kDdmOk;
    GlobalFree(copy);
    return ok;
}

// The ANSI length of a text; -1 when it has no exact ANSI form.
int AnsiLength(const WCHAR* text) {
    // The conversion is run only for its length and its success; the converted text is released at
    // once. A failed conversion gives -1, which the length checks treat like a text that is too
    // long.
    char* ansi = nullptr;
    int length = 0;
    if (!Utl_WideToAnsiStrict(text, &ansi, &length) || !ansi) return -1;
    GlobalFree(ansi);
    return length;
}

// Tests a name or folder against the four lists of its rules and shows the rules' own message on
// refusal. Without a message id the refusal is silent, but the result is still false.
bool PassesRules(const EditTextRules* rules, const WCHAR* text, int limit, HWND dialog) {
    const EditTextRules& view = *rules;
    // The maximum is passed as a WORD, so a limit outside 1 to 65534 becomes 0xFFFF instead of
    // being cut to its low 16 bits; 65546 would otherwise turn into 10.
    const WORD maximum = static_cast<WORD>(limit > 0 && limit < 0xFFFF ? limit : 0xFFFF);
    if (Utl_ValidateText(text, view.lists[0], view.lists[1], view.lists[2], view.lists[3],
                         kRuleFlags, maximum))
        return true;
    if (view.messageId != kNoMessage)
        Utl_MessageBoxFromResources(dialog, kMessageCaption, nullptr, MB_ICONWARNING,
                                    view.messageId, nullptr);
    return false;
}

}  // namespace

// Builds the forms folder from the drive letter of the Windows folder and a path from the
// resources. Returns 0 for a null buffer, for one smaller than kFilePathChars, or when no folder
// can be named.
int Sht_GetFormFolder(WCHAR* buffer, int capacity) {
    if (!buffer || capacity < kFilePathChars) return 0;
    WCHAR windows[MAX_PATH + 1] = {};
    WCHAR tail[kFilePathChars + 1] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    buffer[0] = 0;
    // GetWindowsDirectoryW returns 0 on failure and the size it needs when the buffer is too
    // small, so both results mean that the windows buffer holds no usable path.
    if (length == 0 || length > MAX_PATH) {
        // Without the Windows folder the forms are looked for in the user's own folder, never
        // in a folder at a drive root that anyone could have made.
        for (int folder : {CSIDL_PERSONAL, CSIDL_PROFILE}) {
            // The personal folder is tried first and the profile folder only if that cannot be
            // had; the first one found decides the result, even when it does not fit the buffer.
            WCHAR own[MAX_PATH] = {};
            if (SHGetFolderPathW(nullptr, folder, nullptr, 0, own) != S_OK) continue;
            int used = 0;
            return Append(buffer, &used, capacity, own) ? 1 : 0;
        }
        return 0;
    }
    if (LoadText(kFormFolderString, tail, kFilePathChars) <= 0) return 0;
    // Only the drive letter is taken from the Windows folder. The resource text follows it
    // directly from index 1, so it has to supply everything after the letter.
    buffer[0] = windows[0];
    buffer[1] = 0;
    int used = 1;
    if (!Append(buffer, &used, capacity, tail)) buffer[1] = 0;
    return 1;
}

// Expands the first %NAME% in a folder text into a new string that the caller releases with
// GlobalFree. A text without a percent sign is copied unchanged; on failure *expanded stays null
// once both arguments were given.
int Sht_ExpandFolderPath(const WCHAR* text, WCHAR** expanded) {
    if (!text || !expanded) return 0;
    *expanded = nullptr;
    WCHAR result[kFolderExpansionChars] = {};
    int used = 0;
    const WCHAR* open = text;
    while (*open && *open != u'%')
        ++open;
    const int prefix = static_cast<int>(open - text);
    if (prefix + 1 > kFolderExpansionChars) return 0;
    std::memcpy(result, text, prefix * sizeof(WCHAR));
    used = prefix;
    result[used] = 0;
    if (*open == u'%') {
        const WCHAR* name = open + 1;
        const WCHAR* close = name;
        while (*close && *close != u'%')
            ++close;
        // A percent sign without a partner and an empty name between two of them are refused, so a
        // text with a literal percent sign cannot pass through here.
        if (!*close || close == name) return 0;
        const std::u16string variable(name, close);
        WCHAR value[MAX_PATH + 1] = {};
        const WCHAR* tail = nullptr;
        // The names are compared exactly, including upper case, and an unknown one fails the whole
        // expansion. With the system folder C:\Windows\system32, %ICM% becomes
        // C:\Windows\system32\Spool\Drivers\Color.
        if (variable == u"SYSTEM") {
            tail = u"";
        } else if (variable == u"ICM") {
            tail = u"\\Spool\\Drivers\\Color";
        } else if (variable == u"DRIVER") {
            tail = u"\\Spool\\Drivers\\x64\\3";
        } else {
            return 0;
        }
        {
            const UINT n = GetSystemDirectoryW(value, MAX_PATH + 1);
            // A result above MAX_PATH is the size the call would have needed, and the buffer then
            // has no valid path, so it is refused just like 0.
            if (n == 0 || n > MAX_PATH) return 0;
        }
        // The text ends with the variable's expansion; anything after it is dropped.
        if (!Append(result, &used, kFolderExpansionChars, value) ||
            !Append(result, &used, kFolderExpansionChars, tail))
            return 0;
    }
    auto* copy =
        static_cast<WCHAR*>(GlobalAlloc(GPTR, (static_cast<SIZE_T>(used) + 1) * sizeof(WCHAR)));
    if (!copy) return 0;
    std::memcpy(copy, result, (used + 1) * sizeof(WCHAR));
    *expanded = copy;
    return 1;
}

// Fills a zeroed state with start folder, file name, texts and the dialog structure. On 0 the
// state may already own initialFolder, which the caller releases in either case.
int Sht_PrepareFileDialog(HWND dialog, MessageContext* context, const DialogItem*,
                          const ButtonAction* action, FileDialogState* state) {
    const FileDialogAction* data = DataOf(action);
    if (!context || !data || !state) return 0;
    bool haveFolder = false;
    if (data->folderDdmid) {
        if (!ReadText(context, data->folderDdmid, state->path, kFilePathChars)) return 0;
        // The forms folder replaces the text just read from the setting, so this has to come
        // before the folder test below.
        if (data->folderFeature == kFormFolderFeature)
            Sht_GetFormFolder(state->path, kFilePathChars);
        // This setting holds the path of a file, so the last part is cut off to get its folder:
        // C:\forms\a.x becomes C:\forms.
        if (data->folderDdmid == kFormFileSetting) {
            WCHAR* slash = nullptr;
            for (WCHAR* p = state->path; *p; ++p)
                if (*p == u'\\') slash = p;
            if (slash) *slash = 0;
        }
        // The setting's folder is used only if it exists now. Otherwise the path is cleared and
        // the start folder comes from a resource string or, without one, from the model's feature.
        if (state->path[0] && IsFolder(state->path)) {
            const int n = lstrlenW(state->path);
            state->initialFolder = static_cast<WCHAR*>(GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR)));
            if (!state->initialFolder) return 0;
            std::memcpy(state->initialFolder, state->path, (n + 1) * sizeof(WCHAR));
            haveFolder = true;
        }
    }
    if (!haveFolder) {
        state->path[0] = 0;
        bool expand = false;
        if (data->folderStringId != kNoStringId) {
            expand = LoadText(data->folderStringId, state->path, kFilePathChars) > 0;
            if (expand && data->folderFeature == kFormFolderFeature)
                Sht_GetFormFolder(state->path, kFilePathChars);
        } else if (data->folderFeature) {
            DWORD_PTR value = 0;
            WORD type = 0;
            int error = 0;
            // A model without the folder feature still has its dialog, opened where the system
            // opens it (or in the forms folder).
            if (Ddd_GetFeatureDefault(context->model, static_cast<WORD>(data->folderFeature),
                                      &value, &type, &error)) {
                if (type == kDdmText && value)
                    lstrcpynW(state->path, reinterpret_cast<const WCHAR*>(value), kFilePathChars);
                // The feature's value is released only after its text was copied into the path,
                // and also when it is of another type and was not used.
                Ddd_FreeFeatureDefault(value, type);
            }
            if (data->folderFeature == kFormFolderFeature)
                Sht_GetFormFolder(state->path, kFilePathChars);
            expand = state->path[0] != 0;
        }
        // Expansion runs only when some text was found. Without it initialFolder stays null and
        // the system picks the start folder; a text that cannot be expanded stops the dialog from
        // opening.
        if (expand && !Sht_ExpandFolderPath(state->path, &state->initialFolder)) return 0;
    }
    if (data->initialNameDdmid &&
        !ReadText(context, data->initialNameDdmid, state->file, kFilePathChars))
        return 0;
    LoadText(data->titleId, state->title, kFileShortTextChars);
    LoadText(data->defaultExtensionId, state->defaultExtension, kFileShortTextChars);
    bool haveFilter = false;
    if (data->filterTextId != kNoStringId) {
        // Text, terminator, pattern, two terminators, in 128 characters.
        const int text = LoadText(data->filterTextId, state->filter, kFileShortTextChars - 3);
        if (text > 0) {
            const int pattern = LoadText(data->filterPatternId, state->filter + text + 1,
                                         kFileShortTextChars - text - 2);
            haveFilter = pattern > 0;
            // The dialog reads the filter as pairs of strings ended by an empty one. With a text
            // of 10 and a pattern of 5 characters the pattern fills 11 to 15, its terminator is at
            // 16 and the closing one at 17.
            if (haveFilter) state->filter[text + 1 + pattern + 1] = 0;
        }
        // A text without a pattern is half a pair, so the buffer is wiped and the dialog opens
        // without a filter.
        if (!haveFilter) std::memset(state->filter, 0, sizeof state->filter);
    }
    OPENFILENAMEW& ofn = state->dialog;
    ofn = {};
    ofn.lStructSize = sizeof(OPENFILENAMEW);
    ofn.hwndOwner = dialog;
    ofn.hInstance = Sys_GetResourceInstance();
    ofn.nFilterIndex = static_cast<DWORD>(data->filterIndex);
    // The structure points into the state's own buffers, so the state must stay in place until the
    // dialog has closed and its result has been stored.
    ofn.lpstrFile = state->file;
    ofn.nMaxFile = kFilePathChars;
    ofn.Flags =
        data->dialogFlags == -1 ? kDefaultFileDialogFlags : static_cast<DWORD>(data->dialogFlags);
    if (state->title[0]) ofn.lpstrTitle = state->title;
    if (haveFilter) ofn.lpstrFilter = state->filter;
    if (state->defaultExtension[0]) ofn.lpstrDefExt = state->defaultExtension;
    if (state->initialFolder) ofn.lpstrInitialDir = state->initialFolder;
    return 1;
}

// Returns 1 if a message box was shown, 0 if not. The two template messages are formatted first,
// and if that yields no text nothing is shown, since a bare template would display its
// placeholders.
int Sht_ShowFileMessage(MessageContext* context, const FileDialogAction* action, HWND dialog,
                        int messageId, const WCHAR* path) {
    if (messageId == kNoMessage || !action) return 0;
    WCHAR* text = nullptr;
    const int folder = action->folderLimit;
    const int name = action->nameLimit;
    if (messageId == kLengthMessage) {
        // The template takes four numbers, and for this dialog the name limit comes second instead
        // of last, so the arguments must keep the order of the text that is shown.
        if (Sht_GetDialogIndex(context) == kFileCheckDialog)
            Utl_FormatResourceString(nullptr, &text, kMessageChars, kLengthMessage, 1, folder, name,
                                     folder, folder / 2);
        else
            Utl_FormatResourceString(nullptr, &text, kMessageChars, kLengthMessage, 1, folder,
                                     folder, folder / 2, name);
    } else if (messageId == kPathMessage) {
        Utl_FormatResourceString(nullptr, &text, kMessageChars, kPathMessage, path ? path : u"");
    }
    int shown = 0;
    if (text) {
        shown = Utl_MessageBoxFromResources(dialog, kMessageCaption, nullptr, MB_ICONWARNING,
                                            kNoMessage, text);
        GlobalFree(text);
    } else if (messageId != kLengthMessage && messageId != kPathMessage) {
        shown = Utl_MessageBoxFromResources(dialog, kMessageCaption, nullptr, MB_ICONWARNING,
                                            messageId, nullptr);
    }
    return shown > 0 ? 1 : 0;
}

// Checks the chosen path and writes it to the settings. 0 means stored, 1 refused by a check, -1 a
// failure such as bad offsets or a failed write.
int Sht_StoreChosenFile(HWND dialog, MessageContext* context, const DialogItem*,
                        const ButtonAction* action, FileDialogState* state) {
    const FileDialogAction* data = DataOf(action);
    if (!context || !data || !state) return -1;
    WCHAR* path = state->file;
    const WORD o = state->dialog.nFileOffset;
    const WORD x = state->dialog.nFileExtension;
    const int pathLength = lstrlenW(path);
    // Both offsets index into the path and are used below for copying and cutting, so values
    // beyond its end are rejected first.
    if (o > pathLength || x > pathLength) return -1;
    if ((data->checkFlags & kFileCutExtension) && x != 0 && path[x] != 0 && x >= 1) path[x - 1] = 0;
    const WCHAR* name = path + o;
    WCHAR folder[kFilePathChars] = {};
    std::memcpy(folder, path, o * sizeof(WCHAR));
    bool tooLong = false;
    if (data->checkFlags & kFileCheckNameLength) {
        const int ansi = AnsiLength(name);
        tooLong = ansi < 0 || lstrlenW(name) > data->nameLimit;
    }
    if (!tooLong && (data->checkFlags & kFileCheckFolderLength)) {
        const int ansi = AnsiLength(folder);
        // The limit is compared with the length of the ANSI form, which in a double-byte code page
        // can exceed the number of wide characters.
        tooLong = ansi < 0 || ansi > data->folderLimit;
    }
    if (!tooLong && (data->checkFlags & kFileCheckPathLength)) {
        const int ansi = AnsiLength(path);
        tooLong = ansi < 0 || ansi > data->pathLimit;
    }
    if (tooLong) {
        Sht_ShowFileMessage(context, data, dialog, data->lengthMessageId, path);
        return 1;
    }
    if ((data->checkFlags & kFileCheckNameRules) && data->nameRules &&
        !PassesRules(data->nameRules, name, data->nameLimit, dialog))
        return 1;
    if ((data->checkFlags & kFileCheckFolderRules) && data->folderRules &&
        !PassesRules(data->folderRules, folder, data->folderLimit, dialog))
        return 1;
    // The action's own check runs after the general ones and receives the offsets the dialog
    // returned, not ones recomputed after an extension was cut. A refusal message id of 0 leaves
    // the message out.
    if (data->check && !data->check(context, path, o, x)) {
        if (data->refusalMessageId != 0)
            Sht_ShowFileMessage(context, data, dialog, data->refusalMessageId, path);
        return 1;
    }
    // A setting never receives more than its limit: a text that does not fit is refused with
    // the length message rather than cut into a different file's name.
    WCHAR folderAndName[kFilePathChars] = {};
    int used = lstrlenW(folder);
    std::memcpy(folderAndName, folder, used * sizeof(WCHAR));
    if (!Append(folderAndName, &used, kFilePathChars, name)) return -1;
    const struct {
        WORD ddmid;
        const WCHAR* text;
        int limit;
    } writes[] = {{data->nameDdmid, name, data->nameLimit},
                  {data->folderDdmid, folderAndName, data->folderLimit},
                  {data->pathDdmid, path, data->pathLimit}};
    // The lengths are tested for all three settings before the first write, so a text that is too
    // long leaves none of them changed.
    for (const auto& write : writes) {
        if (write.ddmid && write.limit > 0 && lstrlenW(write.text) > write.limit) {
            Sht_ShowFileMessage(context, data, dialog, data->lengthMessageId, path);
            return 1;
        }
    }
    for (const auto& write : writes)
        if (!WriteText(context, write.ddmid, write.text, write.limit)) return -1;
    return 0;
}

// Runs the dialog until a file is stored (1), the user cancels (2) or it cannot be prepared or
// shown (-1).
int Sht_ChooseFile(HWND dialog, MessageContext* context, const DialogItem* item,
                   const ButtonAction* action) {
    if (!context || !DataOf(action)) return -1;
    auto* state = static_cast<FileDialogState*>(GlobalAlloc(GPTR, sizeof(FileDialogState)));
    if (!state) return -1;
    int result = -1;
    for (;;) {
        if (state->initialFolder) GlobalFree(state->initialFolder);
        // Every round starts from a zeroed state, because preparation leaves unused fields alone
        // and a refused path or an old filter would otherwise carry over. The folder is released
        // first, as wiping the pointer would lose it.
        std::memset(state, 0, sizeof(FileDialogState));
        if (!Sht_PrepareFileDialog(dialog, context, item, action, state)) break;
        const BOOL chosen = action->kind == kButtonSaveFile ? GetSaveFileNameW(&state->dialog)
                                                            : GetOpenFileNameW(&state->dialog);
        if (state->initialFolder) GlobalFree(state->initialFolder);
        state->initialFolder = nullptr;
        if (!chosen) {
            // The dialog returns FALSE both for a cancel and for an error; only the extended error
            // code, 0 after a cancel, tells them apart.
            result = CommDlgExtendedError() != 0 ? -1 : 2;
            break;
        }
        // Any result other than 0 goes round again, so the dialog is rebuilt from the settings and
        // reopened.
        if (Sht_StoreChosenFile(dialog, context, item, action, state) == 0) {
            result = 1;
            break;
        }
    }
    if (state->initialFolder) GlobalFree(state->initialFolder);
    GlobalFree(state);
    return result;
}
