// The spooler forms of the model's papers. Model sizes are in tenths of a millimetre, forms in
// thousandths, hence the factor 100. A user-defined paper has no fixed size, so its form stands
// at A4 until the user gives it one.
#include "ui/library/model_forms.h"

#include "core/model/model_file.h"
#include "core/model/model_format.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/spooler_forms.h"
#include "core/services/sys_text.h"
#include "core/settings/settings_access.h"

namespace {

constexpr WORD kUserSizeCode = 256;
constexpr LONG kFormUnitsPerModelUnit = 100;
constexpr LONG kUserFormWidth = 210000;
constexpr LONG kUserFormHeight = 297000;
// Sys_FormatCustomPaperName writes a base of up to 32 characters and the slot number.
constexpr int kCustomNameChars = 64;

// 1 only when the spooler says that no form of this name exists; any other failure (the form
// exists and our empty buffer is too short, or the spooler cannot answer) adds nothing.
bool FormIsMissing(HANDLE printer, const WCHAR* name) {
    DWORD needed = 0;
    SetLastError(ERROR_SUCCESS);
    if (GetFormW(printer, const_cast<WCHAR*>(name), 1, nullptr, 0, &needed)) return false;
    return GetLastError() == ERROR_INVALID_FORM_NAME;
}

}  // namespace

int Ui_AddModelForm(HANDLE printer, const WCHAR* name, WORD code, const ModelRecord* paper) {
    if (!name || !paper) return 0;
    SizePairValue leftTop, rightBottom;
    if (Ddd_GetPaperMargins(paper, &leftTop, &rightBottom) != kDddOk) return 0;
    LONG width = kUserFormWidth, height = kUserFormHeight;
    if (!Ddm_IsUserPaperCode(code)) {
        const SizePairValue* size = Ddd_GetPaperMinSize(paper);
        if (!size) return 0;
        width = size->width * kFormUnitsPerModelUnit;
        height = size->height * kFormUnitsPerModelUnit;
    }
    FORM_INFO_1W form{};
    form.Flags = FORM_PRINTER;
    form.pName = const_cast<WCHAR*>(name);
    form.Size = SIZEL{width, height};
    // Each pair holds the margins of one corner: left and top, then right and bottom.
    form.ImageableArea.left = leftTop.width * kFormUnitsPerModelUnit;
    form.ImageableArea.top = leftTop.height * kFormUnitsPerModelUnit;
    form.ImageableArea.right = width - rightBottom.width * kFormUnitsPerModelUnit;
    form.ImageableArea.bottom = height - rightBottom.height * kFormUnitsPerModelUnit;
    return AddFormW(printer, 1, reinterpret_cast<BYTE*>(&form)) ? 1 : 0;
}

int Ui_RegisterModelForms(HANDLE printer, ModelHandle* model) {
    if (!printer || !model) return 0;
    int result = 1;
    for (WORD n = 1;; ++n) {
        ModelRecord* raw = nullptr;
        if (Ddd_GetRecordByIndex(1, model->model, model->base, ddd::kKindPaper, n, &raw) !=
                kDddOk ||
            !raw)
            break;
        const RecordPtr paper(raw);
        const WORD code = paper->key;
        if (code == kUserSizeCode || Prd_IsBuiltinForm(printer, code)) continue;
        WCHAR custom[kCustomNameChars] = {};
        const WCHAR* name = nullptr;
        if (Ddm_IsUserPaperCode(code)) {
            if (!Sys_FormatCustomPaperName(Ddm_CustomPaperSlot(code), custom)) continue;
            name = custom;
        } else {
            const ModelText* text = Ddd_GetRecordName(paper.get());
            if (!text || !*text) continue;
            name = reinterpret_cast<const WCHAR*>((*text)->c_str());
        }
        if (FormIsMissing(printer, name) && !Ui_AddModelForm(printer, name, code, paper.get()))
            result = 0;
    }
    return result;
}
