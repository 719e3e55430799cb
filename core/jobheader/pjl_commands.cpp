// The model's PJL command records in the job header. A record's conditions are a flat list of
// items joined by connectors; a failed "and" or a true "or" skips ahead through the list to
// where its group ends, as the model's authors group them. Values compare with the
// condition's value on the left and the job's setting on the right.
#include "core/jobheader/pjl_commands.h"

#include <string>
#include <string_view>

#include "core/jobheader/pjl_codes.h"
#include "core/jobheader/pjl_values.h"
#include "core/model/model_file.h"
#include "core/model/model_queries.h"
#include "core/model/model_records.h"
#include "core/services/capability_bits.h"
#include "core/settings/settings_access.h"
#include "ddm/shared/model_vocabulary.h"
#include "plat/le_bytes.h"

namespace {

// Decides for one command record at a time whether it goes into the header, and turns it into
// text. The header's walk first asks the duplicate test, then the conditions, and only then has a
// record written or replaced by the job attributes. The duplicate test carries state from record
// to record in the caller's tracker, so records must come in model order. The conditions read the
// job's settings through the context and may expand value lists inside the record. Negative
// results are errors and end the header; a writer's 0 means no line, so the caller adds no line
// end.
constexpr std::u16string_view kJobAttribute = u"@PJL SET JOBATTR=";

// A missing text and an empty one both become an empty view. The view points into the record and
// must not outlive it.
std::u16string_view Text(const ModelText& text) {
    return text ? std::u16string_view(*text) : std::u16string_view();
}

std::u16string_view Tracked(const WCHAR (&field)[kPjlTrackedChars]) {
    return std::u16string_view(field);
}

// Cuts the text to the field and always terminates it, because Tracked() reads up to the first
// NUL.
void Track(WCHAR (&field)[kPjlTrackedChars], std::u16string_view text) {
    const size_t n = text.size() < kPjlTrackedChars - 1 ? text.size() : kPjlTrackedChars - 1;
    text.copy(field, n);
    field[n] = 0;
}

// For types that have no order: any kind other than = or != is an error, not false.
int ByEquality(bool equal, BYTE kind) {
    if (kind == kPjlEqual) return equal ? 1 : 0;
    if (kind == kPjlNotEqual) return equal ? 0 : 1;
    return kPjlBadEqualityKind;
}

// The operand type decides the order. The bytes FF FF against a setting of 1 under "greater" give
// 0 as a signed 16-bit value (-1 > 1) but 1 as an unsigned one (65535 > 1).
template <class T>
int Ordered(T left, T right, BYTE kind) {
    switch (kind) {
        case kPjlEqual:
        case 7:  // the tray-fit kinds of the rules compare as equal here
        case 8:
        case 10:
        case 11:
        case 12:
            return left == right ? 1 : 0;
        case kPjlNotEqual:
            return left != right ? 1 : 0;
        case kPjlGreater:
            return left > right ? 1 : 0;
        case kPjlGreaterOrEqual:
            return left >= right ? 1 : 0;
        case kPjlLess:
            return left < right ? 1 : 0;
        case kPjlLessOrEqual:
            return left <= right ? 1 : 0;
        default:
            return kPjlBadComparison;
    }
}

const BYTE* Bytes(const void* p) {
    return static_cast<const BYTE*>(p);
}

// The result of one item, or an error; `previous` is what an item that cannot say keeps.
int ItemResult(RuleCondition* item, ModelFile* file, const PjlJobContext* context, int previous) {
    ModelValue& value = item->value;
    // An item without values is false before its setting is even read; an inverting connector then
    // turns that into true.
    if (value.count == 0) return 0;
    // The expansion changes the item in place, and `value` is a reference to it, so the lines
    // below see the expanded count, type and data.
    if (value.type == ddd::kTypeList && Ddd_ExpandValueList(file, item) != kDddOk) return previous;
    WORD settingType = 0;
    LONG settingSize = 0;
    ULONGLONG slot = 0;
    const WORD read = Ddm_GetValue(item->ddmid, context->settings, context->printerRecord,
                                   &settingType, &settingSize, &slot);
    if (read != kDdmOk) return read == kDdmOutsideTable ? kPjlUnknownSetting : kPjlUnreadable;
    // Only an expanded list can be empty here. Nothing equals a member of an empty list, so = is
    // false and != is true; an ordering has no answer and keeps the previous item's result.
    if (value.count == 0) {
        return item->op == kPjlEqual ? 0 : item->op == kPjlNotEqual ? 1 : previous;
    }
    std::u16string settingText;
    const void* setting = &slot;
    DWORD settingBytes = static_cast<DWORD>(settingSize);
    // A text is fetched separately instead of being taken from the slot. Its size counts the
    // terminating NUL, in bytes.
    if (settingType == kDdmText) {
        const int r = Pjl_GetDdmidText(item->ddmid, context, &settingText);
        if (r < 0) return r;
        setting = settingText.c_str();
        settingBytes = static_cast<DWORD>((settingText.size() + 1) * sizeof(WCHAR));
    }
    int result = 0;
    // With the values 2 and 5 and a setting of 5, "equal" gives 0, then 1 and stops with 1; "not
    // equal" gives 1, then 0 and stops with 0. Without an early stop the last value's result
    // stands.
    for (WORD n = 0; n < value.count; ++n) {
        const BYTE* element = Bytes(value.data) + static_cast<size_t>(n) * value.size;
        result = Pjl_CompareConditionValue(value.type, element, value.size, item->op, settingType,
                                           setting, settingBytes);
        if (result < 0) return result;
        // "Not equal" must hold for every value; the other kinds for any one of them.
        if (item->op == kPjlNotEqual ? result == 0 : result == 1) break;
    }
    return result;
}

bool EndsGroup(BYTE connector) {
    return connector == kPjlOrEnd || connector == kPjlEnd || connector == kPjlEndNot;
}

// The first item at or after `from` that ends a group; the list's size when none does.
size_t GroupEnd(const std::vector<RuleCondition>& items, size_t from) {
    while (from < items.size() && !EndsGroup(items[from].connector))
        ++from;
    return from;
}

// Walks on from item `*at` after a decided "and" (status 0) or "or" (status 1). A non-zero
// answer is the evaluation's result; 0 goes on after the item the walk stopped at.
int SkipConditions(const std::vector<RuleCondition>& items, size_t* at, int status, BYTE stop) {
    // The walk starts at the deciding item itself, whose own "and" or "or" connector is tested
    // like the rest.
    for (size_t j = *at; j < items.size(); ++j) {
        const BYTE connector = items[j].connector;
        *at = j;
        // After a true "or" this ends the evaluation with 1. After a failed "and" the 0 sends the
        // caller on to the item behind this group, so a later group can still succeed.
        if (connector == kPjlOrEnd || connector == kPjlEnd) return status;
        if (connector == kPjlAndNot) {
            if (status == 1) *at = GroupEnd(items, j + 1);
            return 0;
        }
        // The inverted end turns the status round: a failed "and" makes the whole evaluation 1,
        // while a true "or" goes on behind the group.
        if (connector == kPjlEndNot) return status ? 0 : 1;
        if (connector == stop) return 0;
    }
    *at = items.size();
    // No item ended the group: a true "or" still yields 1, and a failed "and" leaves the caller
    // past the end, where it answers 0.
    return status;
}

}  // namespace

// The match is tested before the record's flags, so even a record with bit 0 set is skipped when
// its key is the remembered one. The tracker holds one command and one attribute key, each
// replaced by the next filtered record of its sort.
int Pjl_IsDuplicateCommand(const PjlCommandRecord* record, PjlCommandTracker* tracker,
                           DWORD capabilityWord) {
    if (!record || !tracker) return 0;
    const DWORD words[2] = {capabilityWord, 0};
    const std::u16string_view command = Text(record->command);
    const std::u16string_view fixed = Text(record->fixedValue);
    std::u16string_view key = command;
    bool byAttribute = false;
    bool match = false;
    if (Ddd_TestCapabilityBit(words, pjl_cap::kWrappedAttributes) && !fixed.empty()) {
        if (record->ddmid != 0) {
            key = fixed;
            byAttribute = true;
            match = key == Tracked(tracker->attributeKey);
        } else if (command == kJobAttribute) {
            // The key is the part of the fixed value up to and including "=", without an opening
            // quote: "@BKTP=2" in quotes gives @BKTP=. A value without "=" has no key and is
            // neither skipped nor remembered.
            const size_t equals = fixed.find(u'=');
            if (equals == std::u16string_view::npos) return 0;
            key = fixed.substr(0, equals + 1);
            if (key.front() == u'"') key.remove_prefix(1);
            byAttribute = true;
            // Containment is enough here, unlike the exact comparisons for the other two forms of
            // key.
            match = Tracked(tracker->attributeKey).find(key) != std::u16string_view::npos;
        }
    }
    if (!byAttribute) match = key == Tracked(tracker->command);
    if (match && tracker->tracked) return 1;
    // Outside filtered mode nothing is remembered here; a match can then come only from what the
    // job-mode line put into the tracker.
    if (!(tracker->modeBits & kPjlFilteredMode)) return 0;
    WORD flags = 0;
    // Flags that cannot be read count as lacking bit 0, so the record is filtered.
    if (Ddd_GetRecordFlags(record, &flags) == kDddOk && (flags & 1)) return 0;
    Track(byAttribute ? tracker->attributeKey : tracker->command, key);
    tracker->tracked = 1;
    return 1;
}

// Works from left to right without precedence. A, B and C joined by "or", "and" and an end read as
// (A or B) and C: when A is true the walk skips B and goes on with C. With "and", "or" and an end
// they read as A and (B or C). A record without conditions is written.
int Pjl_EvaluateConditions(PjlCommandRecord* record, const PjlJobContext* context) {
    if (!record || !context) return kPjlMissingArgument;
    std::vector<RuleCondition>& items = record->conditions;
    if (items.empty()) return 1;
    int result = 0;
    for (size_t i = 0; i < items.size();) {
        RuleCondition& item = items[i];
        // The result is carried along uninverted, as the fallback for the next item that cannot be
        // decided.
        result = ItemResult(&item, record->file, context, result);
        if (result < 0) return result;
        bool holds = result == 1;
        if (item.connector == kPjlAndNot || item.connector == kPjlEndNot) holds = !holds;
        int status = 0;
        switch (item.connector) {
            case kPjlEnd:
            case kPjlEndNot:
                return holds ? 1 : 0;
            case kPjlOrEnd:
                if (holds) return 1;
                ++i;
                continue;
            case kPjlAndNot:
                // The result is already inverted here. When it fails, everything up to the group's
                // end is passed over, and evaluation resumes with the next group, if there is one.
                i = holds ? i + 1 : GroupEnd(items, i + 1) + 1;
                continue;
            case kPjlAnd:
                if (holds) {
                    ++i;
                    continue;
                }
                status = 0;
                break;
            case kPjlOr:
                if (!holds) {
                    ++i;
                    continue;
                }
                status = 1;
                break;
            default:
                return kPjlBadConnector;
        }
        size_t at = i;
        // The status doubles as the stop connector: 1 is kPjlAnd, so a true "or" stops at the next
        // "and" item, while 0 is no connector, so a failed "and" runs on to the group's end.
        const int skipped = SkipConditions(items, &at, status, static_cast<BYTE>(status));
        if (skipped != 0) return skipped;
        i = at + 1;
    }
    // Reached when the list runs out without a decision. A last item joined by "and" therefore
    // gives 0 even when it holds; a list needs an ending connector to succeed that way.
    return 0;
}

// The types must be identical, as nothing is converted between widths or signs. Numbers also need
// both sizes to equal the type's width, whereas texts are only bounded by their sizes, so a
// fixed-width field can match a shorter setting text.
int Pjl_CompareConditionValue(WORD valueType, const void* value, DWORD size, BYTE kind,
                              WORD settingType, const void* settingValue, DWORD settingSize) {
    if (valueType != settingType) return kPjlTypeMismatch;
    if (!value || !settingValue) return kPjlBadSize;
    const auto fits = [&](DWORD width) { return size == width && settingSize == width; };
    switch (valueType) {
        case kDdmFlag32:
            if (!fits(4)) return kPjlBadSize;
            return ByEquality(le::Load32(Bytes(value)) == le::Load32(Bytes(settingValue)), kind);
        case kDdmText:
            return ByEquality(
                mdl::BoundedText(value, size) == mdl::BoundedText(settingValue, settingSize), kind);
        case kDdmInt16:
            if (!fits(2)) return kPjlBadSize;
            return Ordered(static_cast<std::int16_t>(le::Load16(Bytes(value))),
                           static_cast<std::int16_t>(le::Load16(Bytes(settingValue))), kind);
        case kDdmInt32:
        case kDdmLong32:
            if (!fits(4)) return kPjlBadSize;
            return Ordered(static_cast<std::int32_t>(le::Load32(Bytes(value))),
                           static_cast<std::int32_t>(le::Load32(Bytes(settingValue))), kind);
        case kDdmUint16:
            if (!fits(2)) return kPjlBadSize;
            return Ordered(le::Load16(Bytes(value)), le::Load16(Bytes(settingValue)), kind);
        case kDdmUint32:
            if (!fits(4)) return kPjlBadSize;
            return Ordered(le::Load32(Bytes(value)), le::Load32(Bytes(settingValue)), kind);
        case kDdmByte:
            if (!fits(1)) return kPjlBadSize;
            return Ordered(*Bytes(value), *Bytes(settingValue), kind);
        default:
            return kPjlBadValueType;
    }
}

// The walk asks this only for a selected record, so an anchor that is filtered out or whose
// conditions fail takes the job attributes with it. The anchor's own text is not written.
int Pjl_IsAnchorRecord(const PjlCommandRecord* record) {
    return record && record->command && !record->command->empty() &&
                   record->command->front() == u'%'
               ? 1
               : 0;
}

int Pjl_WriteCommandRecord(PjlWriterState* state, const PjlCommandRecord* record, PjlOut out) {
    if (!state || !record) return kPjlMissingArgument;
    const std::u16string_view command = Text(record->command);
    const std::u16string_view fixed = Text(record->fixedValue);
    if (command.empty()) return kPjlNoCommand;
    const std::u16string commandText(command), fixedText(fixed);
    // Without a setting the fixed value is the whole value and goes out as it stands, so any
    // quotes must already be in it.
    if (record->ddmid == 0) {
        if (fixed.empty()) return kPjlNoValue;
        return Pjl_PutPair(commandText.c_str(), fixedText.c_str(), out);
    }
    // In the bare form a fixed value beside a setting is ignored.
    if (!Ddd_TestCapabilityBit(state->capabilities, pjl_cap::kWrappedAttributes))
        return Pjl_WriteSettingValue(state, commandText.c_str(), record->ddmid, out);
    // Wrapped: a fixed value is the attribute's key inside the quotes; a text setting is quoted
    // itself, except the zero-padded one, which the printer reads as a number.
    std::u16string prefix = commandText;
    bool quoted = true;
    if (!fixed.empty()) {
        prefix += u'"';
        prefix += fixed;
    } else if (record->ddmid != setting::kZeroPaddedText &&
               Pjl_IsTextSetting(record->ddmid, state->context)) {
        prefix += u'"';
    } else {
        quoted = false;
    }
    PjlAppender line(out);
    if (!line.Add(Pjl_WriteSettingValue(state, prefix.c_str(), record->ddmid, line.Next())))
        return line.Result();
    // The setting gave no text, so no closing quote may follow; the 0 also keeps the caller from
    // adding a line end.
    if (line.Total() == 0) return 0;
    if (quoted) line.Add(Pjl_PutText(u"\"", line.Next()));
    return line.Result();
}
