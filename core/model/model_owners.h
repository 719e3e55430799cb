// Owners of what the model reader hands out: an open model, a record of any kind, a block
// (text, value or bitmap) and an item's copy, each given back on every path out of a scope.
#pragma once

#include <memory>

struct ItemCopy;
struct ModelHandle;
struct ModelRecord;

struct ModelCloser {
    void operator()(ModelHandle* model) const;
};
using ModelPtr = std::unique_ptr<ModelHandle, ModelCloser>;

// Frees a record by the kind it stores.
struct RecordFreer {
    void operator()(ModelRecord* record) const;
};
using RecordPtr = std::unique_ptr<ModelRecord, RecordFreer>;

struct ModelBlockFreer {
    void operator()(void* block) const;
};
template <class T>
using ModelBlockPtr = std::unique_ptr<T, ModelBlockFreer>;

struct ItemCopyFreer {
    void operator()(ItemCopy* copy) const;
};
using ItemCopyPtr = std::unique_ptr<ItemCopy, ItemCopyFreer>;
