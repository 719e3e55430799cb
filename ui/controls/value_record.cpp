#include "ui/controls/value_record.h"

int Utl_CopyValueRecord(const ModelValueRecord* record, LONG value, ModelValueRecord** copy) {
    if (!record || !copy || record->form != kValueFormNumber) return 0;
    // A global block, as the model reader's own records, so one release frees either.
    auto* made = static_cast<ModelValueRecord*>(GlobalAlloc(GPTR, sizeof(ModelValueRecord)));
    if (!made) return 0;
    *made = *record;
    made->value = static_cast<ULONGLONG>(static_cast<LONGLONG>(value));
    *copy = made;
    return 1;
}
