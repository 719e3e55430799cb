// The interface library's one container: a counted list of nodes with two keys and a data
// pointer. New nodes go to the head, so walking from the head meets the newest first, while the
// positional operations count from the tail (index 0 is the node added first). The list owns
// its nodes, never their data.
#pragma once

#include <windows.h>

#include <cstdint>

inline constexpr std::uint64_t kAnySubkey = 0xFFFF;

struct KeyedListNode {
    std::uint64_t key;
    std::uint64_t subkey;
    KeyedListNode* next;  // towards the tail
    void* data;
};
static_assert(sizeof(KeyedListNode) == 32 && offsetof(KeyedListNode, next) == 16);

struct KeyedList {
    std::int32_t count;
    KeyedListNode* head;
};
static_assert(sizeof(KeyedList) == 16 && offsetof(KeyedList, head) == 8);

KeyedList* Lst_Create();
int Lst_Add(KeyedList* list, std::uint64_t key, std::uint64_t subkey, void* data);
// The first node from the head with the key and the subkey (any subkey for kAnySubkey); the
// node before it (null for the head) when asked.
KeyedListNode* Lst_FindNode(KeyedList* list, std::uint64_t key, std::uint64_t subkey,
                            KeyedListNode** previous);
void* Lst_Find(KeyedList* list, std::uint64_t key, std::uint64_t subkey);
int Lst_Remove(KeyedList* list, std::uint64_t key, std::uint64_t subkey);
int Lst_Destroy(KeyedList** list);
void* Lst_First(KeyedList* list, KeyedListNode** next);
void* Lst_Next(KeyedListNode* node, KeyedListNode** next);
void* Lst_GetAt(KeyedList* list, std::int32_t index);
int Lst_RemoveAt(KeyedList* list, std::int32_t index);
int Lst_InsertAt(KeyedList* list, std::int32_t index, std::uint64_t key, std::uint64_t subkey,
                 void* data);
