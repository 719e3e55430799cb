// The keyed list: newest first from the head, positions counted from the tail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/base/keyed_list.h"

namespace {

// The data of a list from the head, as the library walks it.
std::vector<std::string> Walk(KeyedList* list) {
    std::vector<std::string> out;
    KeyedListNode* next = nullptr;
    for (void* data = Lst_First(list, &next); data; data = Lst_Next(next, &next))
        out.push_back(*static_cast<std::string*>(data));
    return out;
}

std::vector<std::string> ByIndex(KeyedList* list) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < list->count; ++i)
        out.push_back(*static_cast<std::string*>(Lst_GetAt(list, i)));
    return out;
}

class KeyedListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        list_ = Lst_Create();
        ASSERT_NE(list_, nullptr);
        ASSERT_EQ(Lst_Add(list_, 1, 10, &first_), 1);
        ASSERT_EQ(Lst_Add(list_, 2, 20, &second_), 1);
        ASSERT_EQ(Lst_Add(list_, 1, 30, &third_), 1);
    }
    void TearDown() override { EXPECT_EQ(Lst_Destroy(&list_), 1); }
    std::string first_ = "first", second_ = "second", third_ = "third", fresh_ = "new";
    KeyedList* list_ = nullptr;
};

}  // namespace

TEST_F(KeyedListTest, TheHeadIsTheNewestAndIndexesCountFromTheTail) {
    EXPECT_EQ(Walk(list_), (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_EQ(ByIndex(list_), (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(Lst_GetAt(list_, 3), nullptr);
    EXPECT_EQ(Lst_GetAt(list_, -1), nullptr);
}

TEST_F(KeyedListTest, InsertAndRemoveByPosition) {
    ASSERT_EQ(Lst_InsertAt(list_, 1, 9, 9, &fresh_), 1);
    EXPECT_EQ(ByIndex(list_), (std::vector<std::string>{"first", "new", "second", "third"}));
    // Inserting at the count is Lst_Add's, and null data is accepted here.
    EXPECT_EQ(Lst_InsertAt(list_, 4, 9, 9, &fresh_), 0);
    ASSERT_EQ(Lst_InsertAt(list_, 0, 8, 8, nullptr), 1);
    EXPECT_EQ(list_->count, 5);
    ASSERT_EQ(Lst_RemoveAt(list_, 0), 1);  // the first node
    ASSERT_EQ(Lst_RemoveAt(list_, 0), 1);  // the null one that took its place
    ASSERT_EQ(Lst_RemoveAt(list_, 0), 1);  // the new node
    EXPECT_EQ(ByIndex(list_), (std::vector<std::string>{"second", "third"}));
    EXPECT_EQ(list_->count, 2);
    EXPECT_EQ(Lst_RemoveAt(list_, 2), 0);
}

TEST_F(KeyedListTest, FindAndRemoveByKeys) {
    KeyedListNode* previous = reinterpret_cast<KeyedListNode*>(1);
    // Any subkey finds the newest node of the key; the head has no node before it.
    EXPECT_EQ(Lst_FindNode(list_, 1, kAnySubkey, &previous)->data, &third_);
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(Lst_Find(list_, 1, 10), &first_);
    EXPECT_EQ(Lst_FindNode(list_, 1, 10, &previous)->data, &first_);
    EXPECT_EQ(previous->data, &second_);
    EXPECT_EQ(Lst_Find(list_, 2, 30), nullptr);
    EXPECT_EQ(Lst_Remove(list_, 1, kAnySubkey), 1);
    EXPECT_EQ(Walk(list_), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(Lst_Remove(list_, 3, kAnySubkey), 0);
}

TEST(KeyedList, RefusalsAndDestroyingLeaveTheData) {
    KeyedList* list = Lst_Create();
    std::string data = "kept";
    EXPECT_EQ(Lst_Add(list, 1, 1, nullptr), 0);
    EXPECT_EQ(Lst_Add(nullptr, 1, 1, &data), 0);
    EXPECT_EQ(Lst_First(list, nullptr), nullptr);
    KeyedListNode* untouched = reinterpret_cast<KeyedListNode*>(1);
    EXPECT_EQ(Lst_First(list, &untouched), nullptr);
    EXPECT_EQ(untouched, reinterpret_cast<KeyedListNode*>(1));
    EXPECT_EQ(Lst_Next(nullptr, &untouched), nullptr);
    ASSERT_EQ(Lst_Add(list, 1, 1, &data), 1);
    EXPECT_EQ(Lst_Destroy(&list), 1);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(data, "kept");
    EXPECT_EQ(Lst_Destroy(&list), 1);
    EXPECT_EQ(Lst_Destroy(nullptr), 0);
}
