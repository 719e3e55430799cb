// ChangeList and growable id lists. A list that grows leaves its entries untouched until the
// bigger block holds them, so a failed allocation loses nothing. The outcome ranking is the
// weight table below: a newly fired rule replaces the outcome only when it weighs more.
#include "core/rules/change_list.h"

#include <cstring>
#include <iterator>

namespace {

struct OutcomeWeight {
    WORD code;
    WORD weight;
};
// Strongest first. 0 weighs 100 as the current code only: as a new code it is not in the table.
constexpr OutcomeWeight kWeights[] = {
    {6, 900},  {1, 800},  {7, 700}, {8, 600}, {15, 590}, {14, 580}, {12, 555}, {10, 550},
    {13, 545}, {11, 540}, {2, 500}, {5, 400}, {3, 300},  {9, 270},  {4, 200},
};
// This lies below the weakest table entry (200), so a list that still holds outcome 0 takes over
// whatever listed code comes first.
constexpr WORD kNoneWeight = 100;

constexpr bool OrderedStrongestFirst() {
    for (size_t i = 1; i < std::size(kWeights); ++i)
        if (kWeights[i - 1].weight <= kWeights[i].weight) return false;
    return true;
}
// The order is not needed by the lookup, which scans the whole table. The check keeps the table
// readable as a ranking and rejects equal weights, so two codes can't tie.
static_assert(std::size(kWeights) == 15 && OrderedStrongestFirst());

// An unknown code weighs 0. As a candidate it can't replace anything, since the comparison in
// Rule_KeepStrongerOutcome is strict.
WORD WeightOf(WORD code) {
    for (const auto& w : kWeights)
        if (w.code == code) return w.weight;
    return 0;
}

// Settings that depend on a covered built-in rule's DDMID.
struct Dependents {
    // The range is inclusive at both ends, and only the first count entries of ids are used.
    WORD first, last;
    WORD ids[2];
    WORD count;
};
constexpr Dependents kDependents[] = {
    {setting::kStampFirstPageOnly,
     setting::kStampFirstPageOnly,
     {setting::kLayoutGrid, setting::kStampName},
     2},
    {rules::kStampCountCheck,
     rules::kStampExistsCheck,
     {setting::kLayoutGrid, setting::kStampName},
     2},
    {setting::kAccountMode, setting::kAccountMode, {setting::kJobOwnerPrompt, 0}, 1},
};

// GPTR zero-fills the block, so the slots past the count read as 0. Null means memory is short.
WORD* NewBlock(DWORD entries) {
    return static_cast<WORD*>(GlobalAlloc(GPTR, entries * sizeof(WORD)));
}

// One view of a list's four parts, so that release, copy and add treat the three lists alike. It
// points into the record and owns nothing.
struct ListRef {
    WORD* room;
    WORD roomSize;
    WORD** entries;
    WORD* count;
};

ListRef Kind7(ChangeList* l) {
    return {l->kind7Room, rules::kFiredRoom, &l->kind7, &l->kind7Count};
}
ListRef Kind8(ChangeList* l) {
    return {l->kind8Room, rules::kFiredRoom, &l->kind8, &l->kind8Count};
}
ListRef Reevaluate(ChangeList* l) {
    return {l->reevaluateRoom, rules::kReevaluationRoom, &l->reevaluate, &l->reevaluateCount};
}

void PointAtRooms(ChangeList* l) {
    l->kind7 = l->kind7Room;
    l->kind8 = l->kind8Room;
    l->reevaluate = l->reevaluateRoom;
}

void ReleaseAll(ChangeList* l) {
    for (const ListRef& r : {Kind7(l), Kind8(l), Reevaluate(l)})
        Rule_ReleaseList(r.room, r.roomSize, r.entries, r.count);
}

}  // namespace

void Rule_ReleaseList(WORD* room, WORD roomSize, WORD** entries, WORD* count) {
    // The count tells whether a block exists: entries are never removed singly, so a count above
    // the room means that the list has moved out.
    if (*count > roomSize && *entries && *entries != room) GlobalFree(*entries);
    *entries = room;
    *count = 0;
}

ChangeList* Rule_AllocChangeList() {
    auto* list = static_cast<ChangeList*>(GlobalAlloc(GPTR, sizeof(ChangeList)));
    if (list) PointAtRooms(list);
    return list;
}

int Rule_FreeChangeList(ChangeList* list) {
    if (!list) return 0;
    ReleaseAll(list);
    GlobalFree(list);
    return 1;
}

int Rule_ResetChangeList(ChangeList* list) {
    if (!list) return rules::kFailed;
    // This must come before the memset, which would wipe the only pointers to the grown blocks.
    ReleaseAll(list);
    std::memset(list, 0, sizeof *list);
    PointAtRooms(list);
    return rules::kOk;
}

int Rule_CopyChangeList(ChangeList* destination, const ChangeList* source) {
    if (!destination || !source) return rules::kFailed;
    // ListRef holds plain pointers, hence the cast; the source is only read.
    auto* from = const_cast<ChangeList*>(source);
    const ListRef fromLists[] = {Kind7(from), Kind8(from), Reevaluate(from)};
    // Every block first, so that a shortage leaves the destination as it was.
    WORD* blocks[3] = {};
    for (int i = 0; i < 3; ++i) {
        const ListRef& r = fromLists[i];
        if (*r.count <= r.roomSize) continue;
        // The block gets the full capacity, not just the count. Rule_AddIdToList derives the free
        // space from the count, so a copy with 21 entries and room 20 needs 25 slots or the next
        // add would write past its end.
        blocks[i] = NewBlock(Rule_ListCapacity(*r.count, r.roomSize));
        if (!blocks[i]) {
            for (WORD* b : blocks)
                if (b) GlobalFree(b);
            return rules::kNoMemory;
        }
    }
    // This also copies the source's entries pointers. PointAtRooms replaces them at once,
    // otherwise both records would own the same blocks.
    std::memcpy(destination, source, sizeof *destination);
    PointAtRooms(destination);
    const ListRef toLists[] = {Kind7(destination), Kind8(destination), Reevaluate(destination)};
    for (int i = 0; i < 3; ++i) {
        if (blocks[i]) *toLists[i].entries = blocks[i];
        std::memcpy(*toLists[i].entries, *fromLists[i].entries, *fromLists[i].count * sizeof(WORD));
    }
    return rules::kOk;
}

int Rule_AddIdToList(WORD id, WORD room, WORD** entries, WORD* count) {
    if (!entries || !*entries || !count) return rules::kFailed;
    WORD* list = *entries;
    for (WORD i = 0; i < *count; ++i)
        if (list[i] == id) return rules::kOk;
    // The capacity is computed, not stored. With room 20, counts 21 to 24 give 25 and append in
    // place; counts 20 and 25 are full and move to blocks of 25 and 30.
    const DWORD capacity = Rule_ListCapacity(*count, room);
    if (*count < capacity) {
        list[(*count)++] = id;
        return rules::kOk;
    }
    // One more entry would wrap the WORD count to 0.
    if (*count == 0xFFFF) return rules::kNoMemory;
    WORD* grown = NewBlock(capacity + rules::kListGrowth);
    if (!grown) return rules::kNoMemory;
    std::memcpy(grown, list, *count * sizeof(WORD));
    // With the count equal to the room, the old entries are the room inside the record, which must
    // not be freed.
    if (*count > room) GlobalFree(list);
    grown[(*count)++] = id;
    *entries = grown;
    return rules::kOk;
}

int Rule_AddIdsToList(WORD room, WORD** entries, WORD* count, const WORD* ids, WORD idCount) {
    if (!entries || !count) return rules::kFailed;
    int first = rules::kOk;
    // A failed id does not end the loop; the later ones are still tried.
    for (WORD i = 0; ids && i < idCount; ++i) {
        const int r = Rule_AddIdToList(ids[i], room, entries, count);
        if (first == rules::kOk) first = r;
    }
    return first;
}

int Rule_AddFiredRule(int flag, ChangeList* list, WORD number) {
    if (!list || (flag != 0 && flag != 1)) return rules::kFailed;
    const ListRef r = flag == 0 ? Kind7(list) : Kind8(list);
    return Rule_AddIdToList(number, r.roomSize, r.entries, r.count);
}

void Rule_KeepStrongerOutcome(WORD* current, WORD candidate) {
    if (!current) return;
    const WORD now = *current == rules::kOutcomeNone ? kNoneWeight : WeightOf(*current);
    // Current 4 (200) gives way to 9 (270), but 9 stays when 4 follows. Equal weights keep the
    // current code.
    if (now < WeightOf(candidate)) *current = candidate;
}

int Rule_AddReevaluationIds(ChangeList* list, WORD ddmid) {
    if (!list) return rules::kFailed;
    // The first matching range decides. A DDMID outside the ranges adds nothing and still answers
    // kOk.
    for (const auto& d : kDependents) {
        if (ddmid < d.first || ddmid > d.last) continue;
        const ListRef r = Reevaluate(list);
        return Rule_AddIdsToList(r.roomSize, r.entries, r.count, d.ids, d.count);
    }
    return rules::kOk;
}

ScratchChangeList::ScratchChangeList() : list_{} {
    // The entries pointers name rooms inside this very object, so they have to be set after it
    // exists at its final address.
    PointAtRooms(&list_);
}
