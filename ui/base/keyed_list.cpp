/*
 * Links keyed nodes into a singly linked list and reaches them either by key pair or by position.
 * Both lookups, Lst_FindNode and NodeAt, can also report the predecessor, because Unlink needs it
 * to close the gap. The count must match the number of linked nodes, since NodeAt works out its
 * steps from it. Nothing here takes a lock, so threads that share a list have to serialise their
 * calls.
 */
#include "ui/base/keyed_list.h"

namespace {

// The node holding `index` counted from the tail, or null outside [0, count).
KeyedListNode* NodeAt(KeyedList* list, std::int32_t index, KeyedListNode** previous) {
    if (!list || index < 0 || index >= list->count) return nullptr;
    KeyedListNode* before = nullptr;
    KeyedListNode* node = list->head;
    // The links run from newest to oldest, so an index from the tail becomes a number of steps
    // from the head: with count 3, index 0 takes 2 steps and index 2 takes none.
    for (std::int32_t steps = list->count - index - 1; steps > 0 && node; --steps) {
        before = node;
        node = node->next;
    }
    if (previous) *previous = before;
    return node;
}

void Unlink(KeyedList* list, KeyedListNode* node, KeyedListNode* previous) {
    (previous ? previous->next : list->head) = node->next;
    GlobalFree(node);
    --list->count;
}

KeyedListNode* NewNode(std::uint64_t key, std::uint64_t subkey, void* data) {
    auto* node = static_cast<KeyedListNode*>(GlobalAlloc(GPTR, sizeof(KeyedListNode)));
    if (node) *node = {key, subkey, nullptr, data};
    return node;
}

}  // namespace

KeyedList* Lst_Create() {
    return static_cast<KeyedList*>(GlobalAlloc(GPTR, sizeof(KeyedList)));
}

int Lst_Add(KeyedList* list, std::uint64_t key, std::uint64_t subkey, void* data) {
    // Null data is refused because Lst_Find and the walk return the data itself and use null for
    // nothing found.
    if (!list || !data) return 0;
    KeyedListNode* node = NewNode(key, subkey, data);
    if (!node) return 0;
    node->next = list->head;
    list->head = node;
    ++list->count;
    return 1;
}

KeyedListNode* Lst_FindNode(KeyedList* list, std::uint64_t key, std::uint64_t subkey,
                            KeyedListNode** previous) {
    if (!list) return nullptr;
    KeyedListNode* before = nullptr;
    for (KeyedListNode* node = list->head; node; before = node, node = node->next) {
        if (node->key == key && (subkey == kAnySubkey || node->subkey == subkey)) {
            if (previous) *previous = before;
            return node;
        }
    }
    return nullptr;
}

void* Lst_Find(KeyedList* list, std::uint64_t key, std::uint64_t subkey) {
    KeyedListNode* node = Lst_FindNode(list, key, subkey, nullptr);
    return node ? node->data : nullptr;
}

int Lst_Remove(KeyedList* list, std::uint64_t key, std::uint64_t subkey) {
    KeyedListNode* previous = nullptr;
    KeyedListNode* node = Lst_FindNode(list, key, subkey, &previous);
    if (!node) return 0;
    Unlink(list, node, previous);
    return 1;
}

int Lst_Destroy(KeyedList** list) {
    if (!list) return 0;
    // An already destroyed list counts as success, since the first call leaves null in the
    // caller's pointer.
    if (!*list) return 1;
    for (KeyedListNode* node = (*list)->head; node;) {
        KeyedListNode* next = node->next;
        GlobalFree(node);
        node = next;
    }
    GlobalFree(*list);
    *list = nullptr;
    return 1;
}

void* Lst_First(KeyedList* list, KeyedListNode** next) {
    if (!list || !list->head) return nullptr;
    // The following node is handed out along with this one's data, so the current node may be
    // removed without breaking the walk. On an empty list `next` is left untouched.
    if (next) *next = list->head->next;
    return list->head->data;
}

void* Lst_Next(KeyedListNode* node, KeyedListNode** next) {
    if (!node) return nullptr;
    if (next) *next = node->next;
    return node->data;
}

void* Lst_GetAt(KeyedList* list, std::int32_t index) {
    KeyedListNode* node = NodeAt(list, index, nullptr);
    return node ? node->data : nullptr;
}

int Lst_RemoveAt(KeyedList* list, std::int32_t index) {
    KeyedListNode* previous = nullptr;
    KeyedListNode* node = NodeAt(list, index, &previous);
    if (!node) return 0;
    Unlink(list, node, previous);
    return 1;
}

int Lst_InsertAt(KeyedList* list, std::int32_t index, std::uint64_t key, std::uint64_t subkey,
                 void* data) {
    // The index must name an existing node, so an empty list or an index equal to count gives 0.
    // With three nodes, inserting at 1 puts the new node at 1, while the former holder moves to 2
    // and the head to 3.
    KeyedListNode* holder = NodeAt(list, index, nullptr);
    if (!holder) return 0;
    KeyedListNode* node = NewNode(key, subkey, data);
    if (!node) return 0;
    // Right after the holder, towards the tail: the new node takes its index.
    node->next = holder->next;
    holder->next = node;
    ++list->count;
    return 1;
}
