// Every number here came from the network or from model data: counts are checked against what
// was allocated, sums are done in 64 bits, and a record of value type 6 always owns its text, so
// that freeing a result can never free a pointer into a model record or a number taken for one.
#include "ui/sheet/device_mapping.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/services/spooler_forms.h"
#include "core/settings/settings_access.h"
#include "core/settings/typed_values.h"
#include "ddm/include/setting_table.h"
#include "ui/base/ui_utilities.h"

namespace {

// Takes the first four bytes of the slot, which on Windows are the low half of the stored value.
// The mapping comparisons work on this half, so anything in the upper four bytes plays no part in
// them.
DWORD Low32(const BYTE slot[8]) {
    DWORD value = 0;
    std::memcpy(&value, slot, sizeof value);
    return value;
}

bool IsText(WORD type) {
    return type == kDdmText;
}

bool IsGroupEnd(BYTE connective) {
    return connective == kConnectGroupEnd || connective == kConnectGroupEndNot;
}

// The size leaves room for one extra character, and the zero-filled block supplies the terminator,
// so copying the characters alone is enough. Null means the allocation failed; an empty text still
// gives a block of one terminator.
WCHAR* CopyToGlobal(std::u16string_view text) {
    auto* copy = static_cast<WCHAR*>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(WCHAR)));
    if (copy && !text.empty()) std::memcpy(copy, text.data(), text.size() * sizeof(WCHAR));
    return copy;
}

// Size in bytes with the terminator, as stored in byteSize: "A4" gives 2 * 2 + 2 = 6. The text
// must not be null.
DWORD TextBytes(const WCHAR* text) {
    return static_cast<DWORD>(2 * std::u16string_view(text).size() + 2);
}

// Reduces the callback's answer to 1 or 0 and treats a reader without a callback as a failed read,
// so callers need a single test for both. The capacity is in characters and matters for text
// reads.
int Read(const DeviceAttributeReader& reader, WORD readType, const std::u16string& name, WORD index,
         void* result, int capacity = kAttributeTextChars) {
    return reader.read &&
                   reader.read(reader.context, readType, name.c_str(), index, result, capacity)
               ? 1
               : 0;
}

// The instance counts only while its flag is set; without the flag the attribute is read at index
// 0, whatever the field holds.
WORD InstanceOf(const DeviceQuery& query) {
    return (query.flags & kFlagUseInstance) ? query.instance : 0;
}

// Plain read: the record's one attribute, read by its read type.
int MapDirect(const DeviceQuery& query, const DeviceAttributeReader& reader,
              DeviceValueRecord* out) {
    if (query.names.size() != 1) return 0;
    // A text read into a number record, or a number into a text record, would leave a record
    // whose text pointer is a device's number (freed as a block) or a block lost as a number.
    if (IsText(query.readType) != IsText(query.valueType)) return 0;
    const WORD index = InstanceOf(query);
    // Flag bit 3 reads the attribute but hands no value: the record is zero-filled, a text
    // record without its text (null, size 0), so that no consumer meets a value it never read.
    const bool keepValue = (query.flags & kFlagNoValue) == 0;
    if (IsText(query.readType)) {
        // The block has the full 256 characters because the length of the answer is unknown before
        // the read. Until it is stored in the record it belongs to this function, so each exit
        // before that point frees it.
        auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, 2 * kAttributeTextChars));
        if (!text) return 0;
        if (!Read(reader, query.readType, query.names[0], index, text, kAttributeTextChars)) {
            GlobalFree(text);
            return 0;
        }
        *out = {query.ddmid, query.valueType, 0, {}};
        if (!keepValue) {
            GlobalFree(text);
            return 1;
        }
        // The size covers the text in use, not the 512 bytes allocated.
        out->byteSize = TextBytes(text);
        out->value.text = text;
        return 1;
    }
    // Zeroed first because a boolean read fills just 16 bits; the upper half must already be 0 for
    // the number stored below to be right. The answer is widened without its sign: -1 is stored as
    // 0x00000000FFFFFFFF.
    DWORD answer = 0;
    if (!Read(reader, query.readType, query.names[0], index, &answer)) return 0;
    *out = {query.ddmid, query.valueType, query.byteSize, {}};
    if (keepValue) out->value.number = answer;
    return 1;
}

// The pair a mapping chose, or null.
struct Choice {
    // Stays null after a successful choice in one case, the bit mask without a matching pair. The
    // caller must test it before use.
    const ValueMapPair* pair = nullptr;
    DWORD width = 0;  // bytes of the setting value taken: 1, 2 or 8
};

int ReadInteger(const DeviceAttributeReader& reader, const std::u16string& name, WORD index,
                LONG* answer) {
    *answer = 0;
    return Read(reader, kReadInteger, name, index, answer);
}

// A device-side text has no number to compare: such a pair is chosen only as the last one.
bool Numeric(const ValueMapPair& pair) {
    return !IsText(pair.deviceType);
}

// Reads the attributes the mapping needs and picks a pair from the list. False means that no
// record comes at all: a failed read, a wrong number of names, or no match in the exact mappings.
// The pairs are searched in list order and the first hit wins, so for the threshold mappings the
// order of the list decides the result.
bool ChooseByMapping(WORD mapping, const DeviceQuery& query, const DeviceAttributeReader& reader,
                     const std::vector<ValueMapPair>& pairs, Choice* choice) {
    const WORD index = InstanceOf(query);
    if (pairs.empty()) return false;
    switch (mapping) {
        // Levels 1, 2 and 3 pack to (1 * 256 + 2) * 256 + 3 = 66051. The first pair whose device
        // value is strictly greater is taken: with device values 65536, 66051 and 70000 that is
        // 70000, since an equal value does not pass. The comparison is unsigned.
        case kMapPackedLevels: {
            if (query.names.size() != 3) return false;
            LONG levels[3] = {};
            for (int i = 0; i < 3; ++i)
                if (!ReadInteger(reader, query.names[i], index, &levels[i])) return false;
            // The three answers packed a byte apart, in 32 bits as the device values are.
            const DWORD key =
                ((static_cast<DWORD>(levels[0]) * 256u | static_cast<DWORD>(levels[1])) * 256u) |
                static_cast<DWORD>(levels[2]);
            // The last pair is the fallback when no threshold lies above the key. It is set before
            // the search because it may be a text pair, which the search itself skips.
            choice->pair = &pairs.back();
            for (const ValueMapPair& pair : pairs)
                if (Numeric(pair) && Low32(pair.device) > key) {
                    choice->pair = &pair;
                    break;
                }
            choice->width = 2;
            return true;
        }
        // Both exact mappings compare 32-bit patterns, so an answer of -1 equals a device value of
        // 0xFFFFFFFF. They differ only in how many bytes of the setting are taken. An answer
        // without a pair fails, unlike in the bit mask mapping, where a zero record comes.
        case kMapEqual16:
        case kMapEqual8: {
            LONG answer = 0;
            if (query.names.size() != 1 || !ReadInteger(reader, query.names[0], index, &answer))
                return false;
            for (const ValueMapPair& pair : pairs)
                if (Numeric(pair) && Low32(pair.device) == static_cast<DWORD>(answer)) {
                    choice->pair = &pair;
                    choice->width = mapping == kMapEqual16 ? 2 : 1;
                    return true;
                }
            return false;
        }
        // A signed threshold search in which equality passes, unlike the packed levels. With
        // device values 10, 20 and 30, an answer of 15 or 20 picks 20, and an answer of 40 falls
        // back to the last pair, 30.
        case kMapAtLeast: {
            LONG answer = 0;
            if (query.names.size() != 1 || !ReadInteger(reader, query.names[0], index, &answer))
                return false;
            choice->pair = &pairs.back();
            for (const ValueMapPair& pair : pairs)
                if (Numeric(pair) && static_cast<LONG>(Low32(pair.device)) >= answer) {
                    choice->pair = &pair;
                    break;
                }
            choice->width = 2;
            return true;
        }
        // Name k supplies bit k: answers of 1, 0 and 1 give the mask 5. One failed read drops the
        // whole mask, because a missing bit would look like a feature that is off.
        case kMapBitMask: {
            if (query.names.size() > kMaskNames) return false;
            DWORD mask = 0;
            for (size_t k = 0; k < query.names.size(); ++k) {
                // A 16-bit variable because that is what a boolean read writes; it is cleared for
                // each name so no earlier answer carries over.
                WORD set = 0;
                if (!Read(reader, kReadBoolean, query.names[k], index, &set)) return false;
                if (set) mask |= 1u << k;
            }
            choice->width = 1;
            for (const ValueMapPair& pair : pairs)
                if (Numeric(pair) && Low32(pair.device) == mask) {
                    choice->pair = &pair;
                    break;
                }
            return true;  // no pair: the record still comes, with value 0
        }
        case kMapTyped: {
            if (query.names.size() != 1) return false;
            constexpr struct {
                WORD valueType, readType;
            } kReads[] = {
                {kDdmFlag32, kReadBoolean}, {kDdmUint32, kReadUInteger}, {kDdmInt32, kReadInteger}};
            // The first pair's device type decides how the attribute is read, for the whole list.
            // Only the three types in the table above can be read; a list that starts with any
            // other type, text included, yields no record.
            const WORD type = pairs.front().deviceType;
            WORD readType = 0;
            for (const auto& row : kReads)
                if (row.valueType == type) readType = row.readType;
            if (!readType) return false;
            DWORD answer = 0;
            if (!Read(reader, readType, query.names[0], index, &answer)) return false;
            // The answer in a slot of the first pair's type: a boolean answer is 16 bits.
            BYTE slot[8] = {};
            const DWORD number = readType == kReadBoolean ? (answer & 0xFFFFu) : answer;
            std::memcpy(slot, &number, sizeof number);
            // Each pair compares as its own type; a text pair would take the number for a
            // pointer.
            for (const ValueMapPair& pair : pairs)
                if (Numeric(pair) && Ddm_CompareValues(pair.deviceType, pair.device, slot) == 0) {
                    choice->pair = &pair;
                    // The full slot is taken because the setting may be a text, whose slot holds a
                    // pointer. The other mappings take one or two bytes, so this is the one
                    // mapping that can fill a text record.
                    choice->width = 8;
                    return true;
                }
            return false;
        }
        default:
            return false;
    }
}

// Chooses the mapping, turns the query's flat value list into pairs, lets ChooseByMapping read the
// device and pick one, then writes the chosen setting into the record. On a 0 return the record
// may already carry its id and type, but it owns no text.
int MapThroughValueMap(const DeviceQuery& query, const DeviceAttributeReader& reader,
                       DeviceValueRecord* out) {
    // A query may carry several mapping flags; the first one in kMappingOrder wins and the rest
    // are ignored. A query with none of them cannot be mapped.
    WORD mapping = 0;
    for (WORD flag : kMappingOrder)
        if (query.flags & flag) {
            mapping = flag;
            break;
        }
    if (!mapping) return 0;
    std::vector<ValueMapPair> pairs;
    if (!Dev_ReadValueMap(query.values, &pairs)) return 0;
    Choice choice;
    if (!ChooseByMapping(mapping, query, reader, pairs, &choice)) return 0;
    *out = {query.ddmid, query.valueType, query.byteSize, {}};
    // The mask matched no pair: the record counts as read and its value stays at the zero it was
    // just given.
    if (!choice.pair) return 1;
    // A text goes only into a text record, as a copy the record owns: the model's text dies
    // with the model record.
    if (IsText(query.valueType) || IsText(choice.pair->settingType)) {
        // All three must agree: a full slot, a text record and a text setting. Otherwise a number
        // would land where a pointer is expected, or part of a pointer would be taken for a
        // number.
        if (choice.width != 8 || !IsText(query.valueType) || !IsText(choice.pair->settingType))
            return 0;
        const auto* text = static_cast<const WCHAR*>(Ddm_SlotPointer(choice.pair->setting));
        // A null model text becomes an empty text of its own block, so a text record filled from a
        // pair has a pointer that can be compared and freed.
        WCHAR* copy = CopyToGlobal(text ? text : u"");
        if (!copy) return 0;
        out->value.text = copy;
        out->byteSize = TextBytes(copy);
        return 1;
    }
    // Cleared first because the copy may cover one or two bytes. A setting of 0x1234 taken with
    // width 1 gives 0x34, with width 2 the full 0x1234.
    ULONGLONG value = 0;
    std::memcpy(&value, choice.pair->setting, choice.width);
    out->value.number = value;
    return 1;
}

// The constant of a condition in an 8-byte slot: a number of at most its stored bytes, or the
// pointer to its text.
bool ConstantSlot(const ModelValue& value, BYTE slot[8]) {
    std::memset(slot, 0, 8);
    if (value.count == 0 || !value.data) return false;
    if (IsText(value.type)) {
        Ddm_SetSlotPointer(slot, value.data);
        return true;
    }
    // A shorter constant leaves the upper bytes at 0 and a longer one is cut at 8, so the copy
    // stays within the slot.
    std::memcpy(slot, value.data, std::min<DWORD>(value.size, 8));
    return true;
}

// The left side is the rule's constant and the right side the device's value, so operator 3 asks
// whether the constant is greater: constant 10 against device value 4 is true. Swapping the
// arguments would turn the four ordering operators round. Operators outside the list answer -1,
// which is not the same as false.
template <class T>
int CompareBy(BYTE op, T left, T right) {
    switch (op) {
        case 1:
        case 7:
        case 8:
        case 10:
        case 11:
        case 12:
            return left == right;
        case 2:
            return left != right;
        case 3:
            return left > right;
        case 4:
            return left >= right;
        case 5:
            return left < right;
        case 6:
            return left <= right;
        default:
            return -1;
    }
}

// For flags and texts, which have no order here. Operators 7, 8 and 10 to 12, equality in
// CompareBy, answer -1 in this function.
int EqualityOnly(BYTE op, bool equal) {
    if (op == 1) return equal;
    if (op == 2) return !equal;
    return -1;
}

template <class T>
T Number(const BYTE* bytes) {
    T value{};
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// The first record with the id wins, so a duplicate later in the list has no effect. A list
// without an array is searched as an empty one.
const DeviceValueRecord* FindRecord(const DeviceValueList& records, WORD ddmid) {
    for (WORD i = 0; records.records && i < records.count; ++i)
        if (records.records[i].ddmid == ddmid) return &records.records[i];
    return nullptr;
}

// Device sizes are a hundred times finer than model sizes. A model paper of 2100 by 2970 against
// 209950 by 297000 differs by 50 and 0, so it passes at a tolerance of 50 or more; the limit
// itself is included. The paper's width must be its shorter side, because it is compared with the
// smaller device size.
bool PaperWithin(const ModelPaper& paper, LONG smaller, LONG larger, LONG tolerance) {
    const long long width = 100LL * paper.width, height = 100LL * paper.height;
    return std::llabs(width - smaller) <= tolerance && std::llabs(height - larger) <= tolerance;
}

// The first model paper within the tolerance decides the pass: it counts only when the tray
// takes it; later papers are not tried.
bool MatchModelPaper(const std::vector<ModelPaper>& papers, const ModelTrayEntry& tray,
                     LONG smaller, LONG larger, LONG tolerance, WORD* code) {
    for (const ModelPaper& paper : papers) {
        if (Ddm_IsCustomPaperCode(paper.code) || !PaperWithin(paper, smaller, larger, tolerance))
            continue;
        // False ends this pass only. Dev_ChooseTrayPaper still runs its looser pass and then the
        // custom papers.
        if (std::find(tray.papers.begin(), tray.papers.end(), paper.code) == tray.papers.end())
            return false;
        *code = paper.code;
        return true;
    }
    return false;
}

// Answers 2 when the paper lies the way `alongIsLong` says and 1 otherwise. For direction 1 the
// two sizes decide: feed 297000 and cross feed 210000 give 2 with the flag set and 1 without it.
// Equal sizes give 2 either way. For other directions, the code 3 or 2 is compared with the one
// the flag calls for.
WORD FeedOrientation(const DeviceTrayInfo& tray, bool alongIsLong) {
    if (tray.direction == 1) {
        const bool matches =
            alongIsLong ? tray.feed >= tray.crossFeed : tray.feed <= tray.crossFeed;
        return matches ? 2 : 1;
    }
    return tray.direction == (alongIsLong ? 3u : 2u) ? 2 : 1;
}

DeviceValueRecord NumberRecord(WORD ddmid, DWORD value) {
    DeviceValueRecord record{ddmid, kDdmUint16, 2, {}};
    // Sizes beyond the 16-bit setting stay at its largest value rather than wrapping to a
    // plausible small paper.
    record.value.number = std::min<DWORD>(value, 0xFFFF);
    return record;
}

}  // namespace

// The list alternates device value and setting value, so four entries make two pairs and an odd
// number is refused. When a value cannot be stored, the pairs made so far remain in the output;
// the caller must not use them after a false return.
bool Dev_ReadValueMap(const std::vector<SlotValue>& entries, std::vector<ValueMapPair>* pairs) {
    pairs->clear();
    if (entries.size() % 2 != 0) return false;
    for (size_t i = 0; i < entries.size(); i += 2) {
        ValueMapPair pair{};
        const SlotValue& device = entries[i];
        const SlotValue& setting = entries[i + 1];
        // A text is handed over by its characters and a number by its raw slot; the entry's type
        // picks which of the two fields is meaningful.
        const void* deviceValue =
            IsText(device.type) ? static_cast<const void*>(device.text.c_str()) : device.slot;
        const void* settingValue =
            IsText(setting.type) ? static_cast<const void*>(setting.text.c_str()) : setting.slot;
        if (!Ddm_StoreValue(device.type, pair.device, deviceValue) ||
            !Ddm_StoreValue(setting.type, pair.setting, settingValue))
            return false;
        // In these entries the size field carries an identifier rather than a byte count, and it
        // is kept as such in the pair.
        pair.deviceId = device.size;
        pair.deviceType = device.type;
        pair.settingId = setting.size;
        pair.settingType = setting.type;
        pairs->push_back(pair);
    }
    return true;
}

// Clears the record before anything can fail, so an early failure leaves an empty slot rather than
// old contents. The read type decides between the value map and the plain read.
int Dev_MapQueryRecord(const DeviceQuery& query, const DeviceAttributeReader& reader,
                       DeviceValueRecord* out) {
    if (!out) return 0;
    *out = {};
    return query.readType == kReadThroughMap ? MapThroughValueMap(query, reader, out)
                                             : MapDirect(query, reader, out);
}

int Dev_ReadOptionRecords(const std::vector<DeviceQuery>& queries,
                          const DeviceAttributeReader& reader, DeviceValueList* conditions,
                          DeviceValueList* others) {
    *conditions = {};
    *others = {};
    if (queries.empty()) return 1;
    // The list count is 16 bits wide; more queries could wrap it and leave records that are never
    // freed.
    if (queries.size() > 0xFFFF) return 0;
    const SIZE_T bytes = queries.size() * sizeof(DeviceValueRecord);
    // Each list gets room for all queries, since the split between the two groups is known only as
    // the queries run. Three queries allocate 48 bytes per list, and neither has to grow.
    conditions->records = static_cast<DeviceValueRecord*>(GlobalAlloc(GPTR, bytes));
    others->records = static_cast<DeviceValueRecord*>(GlobalAlloc(GPTR, bytes));
    if (!conditions->records || !others->records) {
        Dev_FreeValueList(conditions);
        Dev_FreeValueList(others);
        return 0;
    }
    for (const DeviceQuery& query : queries) {
        DeviceValueRecord record;
        // An attribute the device does not answer is left out and the rest go on, so a return of 1
        // does not mean that every query has a record. Dev_EvalRuleConditions answers -1 when a
        // condition needs one that is missing.
        if (!Dev_MapQueryRecord(query, reader, &record)) continue;
        DeviceValueList* list = query.group == kConditionGroup ? conditions : others;
        // The plain copy moves ownership of a text into the list. The local record must not be
        // freed, and Dev_FreeValueList releases the text later.
        list->records[list->count++] = record;
    }
    return 1;
}

// Answers 1 for true, 0 for false and -1 when the comparison makes no sense: different types, an
// empty constant, a byte size that does not fit the type, or an unknown operator. Callers must
// keep -1 apart from false.
int Dev_EvalCondition(const RuleCondition& condition, const DeviceValueRecord& record) {
    if (record.valueType != condition.value.type) return -1;
    BYTE constant[8];
    if (!ConstantSlot(condition.value, constant)) return -1;
    BYTE value[8];
    std::memcpy(value, &record.value, sizeof value);
    const BYTE op = condition.op;
    const auto sized = [&](DWORD size) { return record.byteSize == size; };
    switch (record.valueType) {
        case kDdmFlag32:
            if (!sized(4)) return -1;
            return EqualityOnly(op, Number<DWORD>(constant) == Number<DWORD>(value));
        case kDdmInt16:
            return sized(2) ? CompareBy(op, Number<SHORT>(constant), Number<SHORT>(value)) : -1;
        case kDdmUint16:
            return sized(2) ? CompareBy(op, Number<WORD>(constant), Number<WORD>(value)) : -1;
        case kDdmInt32:
        case kDdmLong32:
            return sized(4) ? CompareBy(op, Number<LONG>(constant), Number<LONG>(value)) : -1;
        case kDdmUint32:
            return sized(4) ? CompareBy(op, Number<DWORD>(constant), Number<DWORD>(value)) : -1;
        case kDdmByte:
            return sized(1) ? CompareBy(op, constant[0], value[0]) : -1;
        case kDdmText: {
            const auto* left = static_cast<const WCHAR*>(Ddm_SlotPointer(constant));
            const WCHAR* right = record.value.text;
            // A text record without its text, as the plain read leaves for a query flagged to hand
            // no value, cannot be compared and answers -1 instead of counting as empty.
            if (!left || !right) return -1;
            return EqualityOnly(op, std::u16string_view(left) == std::u16string_view(right));
        }
        default:
            return -1;
    }
}

// The list is a series of groups, each closed by a group-end connector, and the first group that
// holds makes the list true. The answer is then the number of conditions found true in that group,
// so callers should test for greater than 0, not for 1. An empty list is true, 0 is false, and a
// negative answer means that it could not be evaluated.
int Dev_EvalRuleConditions(const std::vector<RuleCondition>& conditions,
                           const DeviceValueList& records) {
    if (conditions.empty()) return 1;
    int count = 0;
    const size_t n = conditions.size();
    size_t i = 0;
    while (i < n) {
        const RuleCondition& c = conditions[i];
        bool truth = false;
        // A condition without a constant is false and needs no device record. With a constant, a
        // missing record ends the whole evaluation, even if a later group might have held.
        if (c.value.count != 0) {
            const DeviceValueRecord* record = FindRecord(records, c.ddmid);
            if (!record) return -1;
            const int answer = Dev_EvalCondition(c, *record);
            if (answer < 0) return answer;
            truth = answer > 0;
        }
        if (truth) {
            ++count;
            if (IsGroupEnd(c.connector)) return count;
            if (c.connector != kConnectOr) {
                ++i;
                continue;
            }
            // The OR chain is met: skip its other alternatives and its last member.
            size_t last = i + 1;
            // The last member of an OR chain carries the connector that follows the chain. In A OR
            // B OR C AND D with A true, the scan passes B, stops at C and goes on at D; the chain
            // adds 1 to the count, however many members would hold.
            while (last < n && conditions[last].connector == kConnectOr)
                ++last;
            // An OR chain that runs to the end of the list ends the evaluation with the count.
            if (last >= n || IsGroupEnd(conditions[last].connector)) return count;
            i = last + 1;
            continue;
        }
        if (c.connector == kConnectOr) {
            ++i;
            continue;
        }
        // A false AND member fails its group: go on with the next group. When no later condition
        // closes the group, nothing after it can make the list true: A AND B with A false is
        // false, whatever B answers.
        count = 0;
        // The scan starts at the failed condition itself, since that one may be the group's last
        // member; starting one later would skip the whole next group.
        size_t end = i;
        while (end < n && !IsGroupEnd(conditions[end].connector))
            ++end;
        if (end >= n) return 0;
        i = end + 1;
    }
    // Reached when the list runs out without returning earlier: 0 after a failed last group, or
    // the count when the conditions held but none closed the group, such as 2 for two true
    // conditions joined by AND.
    return count;
}

// Sets each model tray's device index from the first map whose conditions hold and that lists the
// tray's code. Dev_BuildTrayRecords matches device trays by this index, so it has to be set before
// the records are built.
void Dev_AssignDeviceTrays(const std::vector<TrayMap>& maps, const DeviceValueList& conditions,
                           std::vector<ModelTrayEntry>* trays) {
    for (ModelTrayEntry& tray : *trays) {
        tray.deviceIndex = 0;
        for (const TrayMap& map : maps) {
            const int answer = Dev_EvalRuleConditions(map.conditions, conditions);
            // A map that cannot be evaluated ends the search for this tray, which keeps index 0.
            // Going on could let a later map win that should have come second.
            if (answer < 0) break;
            if (answer == 0) continue;
            const auto found = std::find_if(map.results.begin(), map.results.end(),
                                            [&](const auto& r) { return r[1] == tray.code; });
            // A map that holds but does not list this tray does not settle it; the next map is
            // tried.
            if (found == map.results.end()) continue;
            tray.deviceIndex = (*found)[2];
            break;
        }
    }
}

// All or nothing: one failed attribute empties the list and answers 0, so no caller sees a
// half-read tray. A device that reports zero trays is a success with an empty list.
int Dev_ReadDeviceTrays(const DeviceAttributeReader& reader, LONG maximumCount,
                        std::vector<DeviceTrayInfo>* trays) {
    trays->clear();
    LONG count = 0;
    if (!ReadInteger(reader, u"NumberOfInputTray", 0, &count)) return 0;
    // The count comes from the network: it is believed only up to the trays the model has.
    if (count < 0 || count > std::min(maximumCount, kMaxDeviceTrays)) return 0;
    trays->resize(static_cast<size_t>(count));
    for (LONG i = 0; i < count; ++i) {
        DeviceTrayInfo& tray = (*trays)[static_cast<size_t>(i)];
        const WORD index = static_cast<WORD>(i);
        LONG number = 0, direction = 0;
        // The loop position is where the attributes are read; the number read here is the device's
        // own name for the tray. The two may differ, and it is this number that is later matched
        // with a model tray's device index.
        if (!ReadInteger(reader, u"InputTrayIndex", index, &number) ||
            !ReadInteger(reader, u"InputTrayMediaDirection", index, &direction) ||
            !ReadInteger(reader, u"InputTrayMediaDimFeedDirChosen", index, &tray.feed) ||
            !ReadInteger(reader, u"InputTrayMediaDimXFeedDirChosen", index, &tray.crossFeed) ||
            !Read(reader, kReadString, u"InputTrayMediaType", index, tray.mediaType,
                  kAttributeTextChars)) {
            trays->clear();
            return 0;
        }
        // Forces an end on the text whatever the reader wrote, because Dev_MatchMediaType measures
        // it up to its terminator.
        tray.mediaType[kAttributeTextChars - 1] = 0;
        tray.index = static_cast<DWORD>(number);
        tray.direction = static_cast<DWORD>(direction);
    }
    return 1;
}

// Tries the model papers exactly, then loosely, then the custom papers, and at last asks whether
// the size fits the tray's custom range. The two sizes are written in model units with the rest
// cut off, 209950 becoming 2099, and they stay set whichever step supplies the code.
void Dev_ChooseTrayPaper(const std::vector<ModelPaper>& papers, const ModelTrayEntry& tray,
                         const CustomPaperEntry* custom, WORD customCount, LONG feed,
                         LONG crossFeed, WORD* code, DWORD* shorter, DWORD* longer) {
    // A negative size is treated as unknown: no paper is found and both sizes are 0.
    if (feed < 0 || crossFeed < 0) {
        *code = kPaperNotFound;
        *shorter = *longer = 0;
        return;
    }
    const LONG smaller = std::min(feed, crossFeed), larger = std::max(feed, crossFeed);
    *shorter = static_cast<DWORD>(smaller / 100);
    *longer = static_cast<DWORD>(larger / 100);
    // The exact pass covers the whole paper list before the loose one starts, so a nearly equal
    // paper early in the list cannot win over an exact one further down.
    for (LONG tolerance : {kExactTolerance, kLooseTolerance})
        if (MatchModelPaper(papers, tray, smaller, larger, tolerance, code)) return;
    // Custom papers get the loose tolerance alone and are not checked against the tray's paper
    // list.
    for (WORD i = 0; custom && i < customCount; ++i) {
        const ModelPaper paper{custom[i].code, custom[i].width, custom[i].height};
        if (PaperWithin(paper, smaller, larger, kLooseTolerance)) {
            *code = custom[i].code;
            return;
        }
    }
    const auto within = [](DWORD v, SHORT low, SHORT high) {
        return static_cast<LONG>(v) >= low && static_cast<LONG>(v) <= high;
    };
    *code = within(*shorter, tray.minSize.width, tray.maxSize.width) &&
                    within(*longer, tray.minSize.height, tray.maxSize.height)
                ? kPaperCustomFits
                : kPaperNotFound;
}

// On return the custom name is null or a global block that the caller must free. It is set only
// together with a user media code. An unknown name gives the default code.
WORD Dev_MatchMediaType(const std::vector<ModelMedia>& media, const WCHAR* deviceName,
                        WCHAR** customName) {
    *customName = nullptr;
    if (!deviceName) return kMediaDefault;
    const std::u16string_view device(deviceName);
    for (const ModelMedia& record : media) {
        const bool user = record.code >= kFirstUserMedia && record.code <= kLastUserMedia;
        if (!user) {
            if (device == record.name) return record.code;
            continue;
        }
        // A user media name must be followed directly by a parenthesis: for a record named
        // "User1", the device text "User1(Glossy)" matches and yields "Glossy", while
        // "User10(Glossy)" does not. The length test comes first so that the character after the
        // name exists.
        if (device.size() <= record.name.size() ||
            device.substr(0, record.name.size()) != record.name ||
            device[record.name.size()] != u'(')
            continue;
        WCHAR* enclosed = nullptr;
        int length = 0;
        if (!Utl_ExtractEnclosed(&enclosed, &length, deviceName, u'(', u')')) return kMediaDefault;
        // An empty text between the parentheses still identifies the media, but no custom name is
        // handed out and its block is freed here.
        if (length > 0 && enclosed[0])
            *customName = enclosed;
        else
            GlobalFree(enclosed);
        return record.code;
    }
    return kMediaDefault;
}

// Keeps the distance from the first user media code: the third user code gives the third user
// media item. Any other code answers 0 and leaves the item untouched.
int Dev_TrayNumberToItem(WORD mediaType, WORD* item) {
    if (!item || mediaType < kFirstUserMedia || mediaType > kLastUserMedia) return 0;
    *item = static_cast<WORD>(kFirstUserMediaItem + (mediaType - kFirstUserMedia));
    return 1;
}

// Gives each device tray a fixed run of slots, so tray t starts at kTraySlots * t. A tray without
// a model tray or setting ids leaves its run zero-filled, and readers must skip slots whose id is
// 0. The result is released with Dev_FreeValueList.
int Dev_BuildTrayRecords(const DeviceModelData& model, const std::vector<DeviceTrayInfo>& trays,
                         const CustomPaperEntry* custom, WORD customCount, DeviceValueList* out) {
    *out = {};
    if (trays.size() > static_cast<size_t>(kMaxDeviceTrays)) return 0;
    if (trays.empty()) return 1;
    const size_t slots = kTraySlots * trays.size();
    out->records =
        static_cast<DeviceValueRecord*>(GlobalAlloc(GPTR, slots * sizeof(DeviceValueRecord)));
    if (!out->records) return 0;
    // The count covers all slots from the start, empty ones included. Dev_FreeValueList can walk
    // them because a zero-filled slot has no text.
    out->count = static_cast<WORD>(slots);
    for (size_t t = 0; t < trays.size(); ++t) {
        const DeviceTrayInfo& tray = trays[t];
        // Index 0 is a model tray without a device tray: no device tray maps to it.
        const auto model_tray = std::find_if(model.trays.begin(), model.trays.end(), [&](auto& m) {
            return m.deviceIndex != 0 && m.deviceIndex == tray.index;
        });
        if (model_tray == model.trays.end()) continue;
        WORD ids[kTraySettingCount] = {};
        if (!Sys_GetTraySettingIds(model_tray->code, ids)) continue;
        WORD paper = 0;
        DWORD shorter = 0, longer = 0;
        Dev_ChooseTrayPaper(model.papers, *model_tray, custom, customCount, tray.feed,
                            tray.crossFeed, &paper, &shorter, &longer);
        WCHAR* name = nullptr;
        const WORD media = Dev_MatchMediaType(model.media, tray.mediaType, &name);
        DeviceValueRecord* slot = out->records + kTraySlots * t;
        // The slots follow their own order, not that of the ids: paper, shorter side, longer side,
        // orientation and media take ids 0, 3, 4, 1 and 2.
        slot[0] = NumberRecord(ids[0], paper);
        slot[1] = NumberRecord(ids[3], shorter);
        slot[2] = NumberRecord(ids[4], longer);
        slot[3] = NumberRecord(ids[1], FeedOrientation(tray, model.feedAlongIsLong));
        slot[4] = NumberRecord(ids[2], media);
        WORD item = 0;
        // The name block passes to the sixth slot when the media code has an item for it and is
        // freed otherwise, so it has one owner on either path.
        if (name && Dev_TrayNumberToItem(media, &item)) {
            slot[5] = {item, kDdmText, TextBytes(name), {}};
            slot[5].value.text = name;
        } else if (name) {
            GlobalFree(name);
        }
    }
    return 1;
}

// Texts go before the array, since their pointers are stored in it. The type test keeps a number
// from being freed as a block, and clearing the list makes a second call harmless.
void Dev_FreeValueList(DeviceValueList* list) {
    if (!list) return;
    for (WORD i = 0; list->records && i < list->count; ++i)
        if (list->records[i].valueType == kDdmText && list->records[i].value.text)
            GlobalFree(list->records[i].value.text);
    if (list->records) GlobalFree(list->records);
    *list = {};
}
