// The constraint engine's result record (ChangeList) and its growable id lists, with the
// ranking of outcomes. A list keeps its first entries inside the record, so the usual change
// allocates nothing; past that room it moves to a global block that grows by five entries.
// Entries are unique. A ChangeList belongs to the caller that allocated it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

#include "core/rules/rule_vocabulary.h"

// Fields in order; each list's entries pointer names either its own room (count not above the
// room) or a global block owned by the list.
struct ChangeList {
    WORD outcome;       // OutcomeCode, 0: no constraint
    WORD conflictBits;  // OR of the bits of every failed fit check
    WORD kind7Count;
    WORD kind7Room[rules::kFiredRoom];
    WORD* kind7;  // numbers of the fired rules of kind 7
    WORD kind8Count;
    WORD kind8Room[rules::kFiredRoom];
    WORD* kind8;
    WORD reevaluateCount;
    WORD reevaluateRoom[rules::kReevaluationRoom];
    WORD* reevaluate;  // DDMIDs the caller must evaluate (and draw) again
};
static_assert(offsetof(ChangeList, conflictBits) == 2);
static_assert(offsetof(ChangeList, kind7Count) == 4);
static_assert(offsetof(ChangeList, kind7Room) == 6);
static_assert(offsetof(ChangeList, kind7) == 24);
static_assert(offsetof(ChangeList, kind8Count) == 24 + sizeof(void*));
static_assert(offsetof(ChangeList, kind8) == (sizeof(void*) == 8 ? 56 : 48));
static_assert(offsetof(ChangeList, reevaluateCount) == (sizeof(void*) == 8 ? 64 : 52));
static_assert(offsetof(ChangeList, reevaluateRoom) == (sizeof(void*) == 8 ? 66 : 54));
static_assert(offsetof(ChangeList, reevaluate) == (sizeof(void*) == 8 ? 112 : 96));
static_assert(sizeof(ChangeList) == (sizeof(void*) == 8 ? 120 : 100));

// Capacity of a list of `count` entries with `room` inside the record: the room, or the room
// plus the smallest multiple of five that holds the count.
constexpr DWORD Rule_ListCapacity(DWORD count, WORD room) {
    return count <= room ? room
                         : room + (count - room + rules::kListGrowth - 1) / rules::kListGrowth *
                                      rules::kListGrowth;
}
static_assert(Rule_ListCapacity(20, 20) == 20 && Rule_ListCapacity(21, 20) == 25);
static_assert(Rule_ListCapacity(25, 20) == 25 && Rule_ListCapacity(26, 20) == 30);

// A new zero-filled record with every list in its room; null when memory is short.
ChangeList* Rule_AllocChangeList();
// Frees the grown lists and the record: 1, or 0 for a null list.
int Rule_FreeChangeList(ChangeList* list);
struct ChangeListFreer {
    void operator()(ChangeList* list) const { Rule_FreeChangeList(list); }
};
using ChangeListPtr = std::unique_ptr<ChangeList, ChangeListFreer>;
// Frees the grown lists, zeroes the record and points every list at its room: 0 (1 for none).
int Rule_ResetChangeList(ChangeList* list);
// The destination becomes a copy of the source, every grown list in a new block of its own.
// The destination's former blocks are not freed (callers reset it first). 0, 2 when memory is
// short (the destination is then unchanged), 1 for a missing list.
int Rule_CopyChangeList(ChangeList* destination, const ChangeList* source);

// Adds an id unless present: 0; 1 without entries or count; 2 when memory is short (the list
// stays as it was).
int Rule_AddIdToList(WORD id, WORD room, WORD** entries, WORD* count);
// Adds each id in order and answers the first error; 1 without a target, 0 for no ids.
int Rule_AddIdsToList(WORD room, WORD** entries, WORD* count, const WORD* ids, WORD idCount);
// Flag 0: the kind-7 list; 1: the kind-8 list.
int Rule_AddFiredRule(int flag, ChangeList* list, WORD number);
// Replaces the current outcome when the new one ranks stronger.
void Rule_KeepStrongerOutcome(WORD* current, WORD candidate);
// Settings to re-evaluate after a built-in rule covered the changed DDMID.
int Rule_AddReevaluationIds(ChangeList* list, WORD ddmid);

// Frees a list's block when it has grown out of its room, and points it back at the room.
void Rule_ReleaseList(WORD* room, WORD roomSize, WORD** entries, WORD* count);

// A ChangeList of the engine's own on the stack; its grown lists are freed with it.
class ScratchChangeList {
  public:
    ScratchChangeList();
    ~ScratchChangeList() { Rule_ResetChangeList(&list_); }
    ScratchChangeList(const ScratchChangeList&) = delete;
    ScratchChangeList& operator=(const ScratchChangeList&) = delete;
    ChangeList* get() { return &list_; }

  private:
    ChangeList list_;
};

// A growable id list of the engine's own, with its room on the stack.
template <WORD Room>
class LocalIdList {
  public:
    LocalIdList() : entries_(room_) {}
    ~LocalIdList() { Clear(); }
    LocalIdList(const LocalIdList&) = delete;
    LocalIdList& operator=(const LocalIdList&) = delete;
    int Add(WORD id) { return Rule_AddIdToList(id, Room, &entries_, &count_); }
    void Clear() { Rule_ReleaseList(room_, Room, &entries_, &count_); }
    WORD** entries() { return &entries_; }
    WORD* count() { return &count_; }
    const WORD* data() const { return entries_; }
    WORD size() const { return count_; }

  private:
    WORD count_ = 0;
    WORD room_[Room] = {};
    WORD* entries_;
};
