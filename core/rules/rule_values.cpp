// Values of the constraint engine: the requested or stored value of a setting and the typed
// comparison of the rule terms. Every operand is read within the bytes that hold it, so a
// rule value shorter than its type or a text field without its terminator is never overread.
#include "core/rules/rule_values.h"

#include <algorithm>
#include <cstring>

#include "core/model/model_records.h"
#include "core/rules/rule_vocabulary.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"

namespace {

enum class Relation : BYTE {
    kEqual,
    kNotEqual,
    kGreater,
    kGreaterOrEqual,
    kLess,
    kLessOrEqual,
    kUndefined
};

// The relation each operator tests; 7, 8 and 10-12 add their tray test elsewhere, and 9 is
// meaningful only as the size-range test.
constexpr Relation kRelations[] = {
    Relation::kEqual,          Relation::kEqual,     Relation::kNotEqual,    Relation::kGreater,
    Relation::kGreaterOrEqual, Relation::kLess,      Relation::kLessOrEqual, Relation::kEqual,
    Relation::kEqual,          Relation::kUndefined, Relation::kEqual,       Relation::kEqual,
    Relation::kEqual,
};
// The operator code is the index into the table, so a new operator needs its entry at the matching
// position; this stops the build when the lengths part.
static_assert(std::size(kRelations) == rules::kOpTrayFitEither + 1);

// Codes past the table, 13 and up, are treated like operator 9: undefined, not false.
Relation RelationOf(BYTE op) {
    return op < std::size(kRelations) ? kRelations[op] : Relation::kUndefined;
}

template <class T>
int Compare(BYTE op, T stored, T rule) {
    // The stored value stands on the left: operator 3 with 10 stored and 5 in the rule tests 10 >
    // 5 and holds. T decides the signedness, so callers must convert both operands first.
    bool holds = false;
    switch (RelationOf(op)) {
        case Relation::kEqual:
            holds = stored == rule;
            break;
        case Relation::kNotEqual:
            holds = stored != rule;
            break;
        case Relation::kGreater:
            holds = stored > rule;
            break;
        case Relation::kGreaterOrEqual:
            holds = stored >= rule;
            break;
        case Relation::kLess:
            holds = stored < rule;
            break;
        case Relation::kLessOrEqual:
            holds = stored <= rule;
            break;
        case Relation::kUndefined:
            return rules::kOperatorUndefined;
    }
    return holds ? rules::kHolds : rules::kDiffers;
}

// Booleans and texts know only equality and inequality.
int CompareEquality(BYTE op, bool equal) {
    // An ordering operator such as 3 gives kOperatorUndefined here, which callers can tell apart
    // from kDiffers.
    const Relation relation = RelationOf(op);
    if (relation == Relation::kEqual) return equal ? rules::kHolds : rules::kDiffers;
    if (relation == Relation::kNotEqual) return equal ? rules::kDiffers : rules::kHolds;
    return rules::kOperatorUndefined;
}

// Copies no more bytes than the view holds and leaves the rest zero, with the low byte first. A
// single byte 0xFF read at width 2 gives 0x00FF, or 255.
DWORD LoadNumber(const rules::ValueView& v, DWORD width) {
    DWORD n = 0;
    std::memcpy(&n, v.data, std::min(width, v.bytes));
    return n;
}

// Past the end of the view this returns 0, as if a terminator stood there. In a view of 5 bytes,
// characters 0 and 1 can be read; character 2 would need 6 bytes and reads as 0. The copy also
// allows unaligned data.
WCHAR TextAt(const rules::ValueView& v, DWORD i) {
    if ((i + 1) * sizeof(WCHAR) > v.bytes) return 0;
    WCHAR ch;
    std::memcpy(&ch, static_cast<const BYTE*>(v.data) + i * sizeof(WCHAR), sizeof ch);
    return ch;
}

// Compares code unit by code unit, so case matters. Because TextAt gives 0 at the end of a view,
// two characters in a 4-byte field equal the same two with a terminator in 6 bytes, and the loop
// ends for bounded views.
bool SameText(const rules::ValueView& a, const rules::ValueView& b) {
    for (DWORD i = 0;; ++i) {
        const WCHAR x = TextAt(a, i);
        if (x != TextAt(b, i)) return false;
        if (x == 0) return true;
    }
}

// The public comparison gets a bare pointer without a length, so a text passed to it must be
// terminated; this bound does not stop the reading in practice.
constexpr DWORD kUnbounded = 0xFFFFFFFEu;

rules::ValueView PublicView(WORD type, const void* value) {
    const DWORD width = rules::NumberWidth(type);
    return rules::ValueView{type, value, type == kDdmText ? kUnbounded : width};
}

}  // namespace

namespace rules {

// The view borrows: for a number it points into this object's slot, for a text at the string the
// slot refers to. The SettingValue must outlive it. A text length of zero or less gives an empty
// view, which compares as an empty text.
ValueView SettingValue::View() const {
    if (type == kDdmText) {
        return rules::ValueView{type, Ddm_SlotPointer(&slot),
                                length > 0 ? static_cast<DWORD>(length) : 0};
    }
    return rules::ValueView{type, &slot, rules::NumberWidth(type)};
}

LONG SettingValue::Int() const {
    return Ddm_ValueToInt(type, &slot);
}

// A value that is not a text also counts as empty. The null test has to come before TextAt, which
// reads through the pointer.
bool SettingValue::IsEmptyText() const {
    const ValueView v = View();
    return type != kDdmText || !v.data || TextAt(v, 0) == 0;
}

// Zero for the two types whose slot holds a pointer, so callers also use the result as a test for
// a plain number.
DWORD NumberWidth(WORD type) {
    return type == kDdmText || type == kDdmFont ? 0 : Ddm_TypeWidth(type);
}

SettingValue RequestedValue(const ChangeRequest& request) {
    SettingValue v;
    v.type = request.type;
    // A request without a value keeps its type and the slot's initial state.
    if (!request.value) return v;
    if (request.type == kDdmText || request.type == kDdmFont) {
        // The pointer is kept, not the text, so the caller's string must outlive the result. A
        // text gets its length in bytes with the terminator, which View later uses as its bound.
        const void* p = Ddm_SlotPointer(request.value);
        Ddm_SetSlotPointer(&v.slot, p);
        if (request.type == kDdmText && p)
            v.length =
                (lstrlenW(static_cast<const WCHAR*>(p)) + 1) * static_cast<LONG>(sizeof(WCHAR));
        return v;
    }
    v.length = static_cast<LONG>(NumberWidth(request.type));
    std::memcpy(&v.slot, request.value, static_cast<size_t>(v.length));
    return v;
}

WORD ReadStored(const RuleContext& context, WORD ddmid, SettingValue* value) {
    *value = SettingValue{};
    return Ddm_GetValue(ddmid, context.container, context.printerRecord, &value->type,
                        &value->length, &value->slot);
}

bool ReadCurrent(const RuleContext& context, const ChangeRequest* request, WORD ddmid,
                 SettingValue* value) {
    // The request wins over the stored value, so rules are tested against the settings as they
    // would be after the change, before anything is written.
    if (Names(request, ddmid)) {
        *value = RequestedValue(*request);
        return true;
    }
    return ReadStored(context, ddmid, value) == kDdmOk;
}

bool ReadCurrentInt(const RuleContext& context, const ChangeRequest* request, WORD ddmid,
                    LONG* value) {
    SettingValue v;
    // On failure the caller's number stays untouched.
    if (!ReadCurrent(context, request, ddmid, &v)) return false;
    *value = v.Int();
    return true;
}

bool SettingExists(const RuleContext& context, WORD ddmid) {
    SettingValue v;
    // Any other read error still counts as existing; just a number outside the table does not.
    return ReadStored(context, ddmid, &v) != kDdmOutsideTable;
}

int CompareViews(BYTE op, const ValueView& rule, const ValueView& stored) {
    // Types must match exactly, with no widening: a signed and an unsigned 16-bit 5 give
    // kTypesDiffer. This comes first because the rule's type alone selects how both sides are read
    // below.
    if (rule.type != stored.type) return kTypesDiffer;
    if (!rule.data || !stored.data) return kValueMissing;
    switch (rule.type) {
        case kDdmFlag32:
            // Flags are compared as 32-bit numbers, not as true or false, so 1 and 2 differ.
            return CompareEquality(op, LoadNumber(stored, 4) == LoadNumber(rule, 4));
        case kDdmText:
            return CompareEquality(op, SameText(stored, rule));
        case kDdmInt16:
            // The cast to SHORT restores the sign: bytes 0xFFFF become -1 here, but 65535 in the
            // unsigned case below.
            return Compare<LONG>(op, static_cast<SHORT>(LoadNumber(stored, 2)),
                                 static_cast<SHORT>(LoadNumber(rule, 2)));
        case kDdmUint16:
            return Compare<DWORD>(op, LoadNumber(stored, 2), LoadNumber(rule, 2));
        case kDdmInt32:
        case kDdmLong32:
            return Compare<LONG>(op, static_cast<LONG>(LoadNumber(stored, 4)),
                                 static_cast<LONG>(LoadNumber(rule, 4)));
        case kDdmUint32:
            return Compare<DWORD>(op, LoadNumber(stored, 4), LoadNumber(rule, 4));
        case kDdmByte:
            return Compare<DWORD>(op, LoadNumber(stored, 1), LoadNumber(rule, 1));
        default:
            return kNotComparableType;
    }
}

}  // namespace rules

// Takes the rule's value before the stored one, whereas the two functions below take the stored
// one first; swapping them would turn the ordering operators round. Numbers must be backed by the
// full width of their type.
int Rule_CompareValues(BYTE op, WORD ruleType, const void* ruleValue, WORD storedType,
                       const void* storedValue) {
    return rules::CompareViews(op, PublicView(ruleType, ruleValue),
                               PublicView(storedType, storedValue));
}

int Rule_CompareSigned(BYTE op, LONG stored, LONG rule) {
    return Compare<LONG>(op, stored, rule);
}

int Rule_CompareUnsigned(BYTE op, DWORD stored, DWORD rule) {
    return Compare<DWORD>(op, stored, rule);
}
