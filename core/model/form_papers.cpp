// Forms and the model's papers. Every call enumerates the forms, and opens the model anew unless
// the caller hands over one it holds open (a job's page event asks at every page, and an open of
// the model cost more than the rest of the page event), so nothing here is cached and calls from
// several threads are independent. A form's paper code is
// its number only when it is built in and the model lists that number; otherwise the form's
// name must equal a model paper's display name exactly (case matters).
#include "core/model/form_papers.h"

#include <memory>

#include "core/model/model_file.h"
#include "core/model/model_owners.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/spooler_forms.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/le_bytes.h"
#include "setting_ids.h"

namespace {

// An item's value as the 16-bit number paper codes are.
bool ItemWord(const ModelRecord* record, WORD* word) {
    if (!record || (record->kind != 13 && record->kind != 14)) return false;
    const ModelValue& v = static_cast<const ItemRecord*>(record)->value;
    if (!v.count || !v.data || v.size == 0 || v.type == 6) return false;
    const auto* bytes = static_cast<const BYTE*>(v.data);
    *word = v.size == 1 ? bytes[0] : le::Load16(bytes);
    return true;
}

// Item n (from 1) of the paper-size setting; the reader's result.
int PaperItem(ModelHandle* model, WORD n, RecordPtr* item) {
    ModelRecord* raw = nullptr;
    const int result =
        Ddd_GetSettingItem(0, model->model, model->base, setting::kPaperSize, n, &raw);
    item->reset(raw);
    return result;
}

}  // namespace

int Prd_ModelHasPaperCode(HANDLE printer, WORD code) {
    const ModelPtr model(Ddd_OpenModel(printer));
    return Prd_OpenModelHasPaperCode(model.get(), code);
}

int Prd_OpenModelHasPaperCode(ModelHandle* model, WORD code) {
    if (!model) return 0;
    for (WORD n = 1; n != 0; ++n) {
        RecordPtr item;
        if (PaperItem(model, n, &item) != kDddOk) return 0;
        WORD value = 0;
        if (ItemWord(item.get(), &value) && value == code) return 1;
    }
    return 0;
}

int Prd_FormToPaperCode(HANDLE printer, DWORD n, LONG* code) {
    if (!code) return kPrdBadArgument;
    *code = 0;
    const ModelPtr model(Ddd_OpenModel(printer));
    return Prd_FormToOpenModelPaperCode(printer, model.get(), n, code);
}

int Prd_FormToOpenModelPaperCode(HANDLE printer, ModelHandle* model, DWORD n, LONG* code) {
    if (!code) return kPrdBadArgument;
    *code = 0;
    if (n <= 0xFFFF && Prd_IsBuiltinForm(printer, n) &&
        Prd_OpenModelHasPaperCode(model, static_cast<WORD>(n))) {
        *code = static_cast<LONG>(n);
        return kPrdOk;
    }
    WCHAR* rawName = nullptr;
    if (Prd_GetFormNameAlloc(printer, n, &rawName) != kPrdOk) return kPrdBadArgument;
    const std::unique_ptr<WCHAR, decltype(&GlobalFree)> name(rawName, &GlobalFree);
    if (!model) return kPrdBadArgument;
    for (WORD item = 1; item != 0; ++item) {
        RecordPtr record;
        const int found = PaperItem(model, item, &record);
        if (found != kDddOk) return found;
        ModelRecord* rawTarget = nullptr;
        WORD kind = 0;
        // An item whose paper cannot be had has no name to compare.
        Ddd_FollowItem(0, model->model, model->base, record.get(), &kind, &rawTarget);
        const RecordPtr target(rawTarget);
        const ModelText* targetName = Ddd_GetRecordName(target.get());
        if (!targetName || !*targetName) return 0;
        WORD value = 0;
        if (**targetName == name.get() && ItemWord(record.get(), &value)) {
            *code = static_cast<SHORT>(value);
            return kPrdOk;
        }
    }
    return kDddNotFound;
}
