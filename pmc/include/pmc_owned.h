// Ownership of vqpmc's objects: each is freed by its own destroy(), inside the library that made
// it, never by delete.
#pragma once

#include <memory>

template <typename T>
struct PmcDestroyer {
    void operator()(T* object) const {
        if (object) object->destroy();
    }
};
template <typename T>
using PmcOwned = std::unique_ptr<T, PmcDestroyer<T>>;
