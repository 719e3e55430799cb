// What the constraint engine works on and compares: the RuleContext (model and settings
// records), a ChangeRequest (one setting and the value asked for it), the current value of a
// setting as a change would leave it, and the typed comparison of a rule term's value with a
// setting's value. Texts are compared within the bytes their field holds.
#pragma once

#include <windows.h>

#include <cstddef>

struct ModelHandle;
struct ModelRecord;

struct RuleContext {
    ModelHandle* model;
    void* container;      // SettingsContainer
    void* printerRecord;  // PrinterDataRecord
};

// For a text (type 6) `value` points at the pointer to the string; null: no new value, the
// stored one is tested.
struct ChangeRequest {
    WORD ddmid;
    WORD type;
    const void* value;
};
static_assert(offsetof(ChangeRequest, type) == 2);
static_assert(offsetof(ChangeRequest, value) == sizeof(void*));
static_assert(sizeof(ChangeRequest) == 2 * sizeof(void*));

namespace rules {

// A value as the comparisons take it: a number in its own width at `data`, or for a text the
// characters at `data` within `bytes`.
struct ValueView {
    WORD type = 0;
    const void* data = nullptr;
    DWORD bytes = 0;
};

// A setting's value read into a slot of its own: numbers zero-extended, texts by pointer.
struct SettingValue {
    WORD type = 0;
    LONG length = 0;
    ULONGLONG slot = 0;
    ValueView View() const;
    LONG Int() const;          // a number as the settings layer widens it; 0 for a text
    bool IsEmptyText() const;  // a text of no characters, or no text at all
};

inline bool Names(const ChangeRequest* request, WORD ddmid) {
    return request && request->ddmid == ddmid && request->value;
}

// The requested value of a request that carries one, in the request's type.
SettingValue RequestedValue(const ChangeRequest& request);
// The stored value; the settings layer's result (kDdmOutsideTable for an unknown DDMID).
WORD ReadStored(const RuleContext& context, WORD ddmid, SettingValue* value);
// The value the change leaves: the request's when it names the setting with a value, else the
// stored one. True when it could be read.
bool ReadCurrent(const RuleContext& context, const ChangeRequest* request, WORD ddmid,
                 SettingValue* value);
bool ReadCurrentInt(const RuleContext& context, const ChangeRequest* request, WORD ddmid,
                    LONG* value);
// Whether the identifier table (or the settings layer's own identifiers) knows the DDMID.
bool SettingExists(const RuleContext& context, WORD ddmid);

// Rule_CompareValues over views: the stored value is the left operand.
int CompareViews(BYTE op, const ValueView& rule, const ValueView& stored);
// The byte width of a number type; 0 for texts and unknown types.
DWORD NumberWidth(WORD type);

}  // namespace rules

// kHolds, kDiffers, or kValueMissing, kTypesDiffer, kNotComparableType, kOperatorUndefined.
// A text (type 6) is passed as its characters, terminated.
int Rule_CompareValues(BYTE op, WORD ruleType, const void* ruleValue, WORD storedType,
                       const void* storedValue);
int Rule_CompareSigned(BYTE op, LONG stored, LONG rule);
int Rule_CompareUnsigned(BYTE op, DWORD stored, DWORD rule);
