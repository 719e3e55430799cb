// A growable array of pointers for vqpmc's lists, allocated with nothrow new like everything in
// the library, so that a failed growth is an answer (false) and the array is left as it was.
// It owns only its slots, never what they point to.
#pragma once

#include <cstring>
#include <new>

template <typename T>
class PmcPointerArray {
  public:
    PmcPointerArray() = default;
    PmcPointerArray(const PmcPointerArray&) = delete;
    PmcPointerArray& operator=(const PmcPointerArray&) = delete;
    ~PmcPointerArray() { delete[] m_items; }

    unsigned size() const { return m_size; }
    T* operator[](unsigned index) const { return m_items[index]; }

    bool insert(unsigned index, T* item) {
        if (m_size == m_capacity) {
            // Room for as many again, and for a message's worth in an empty array.
            const unsigned capacity = m_size > 0 ? m_size * 2 : kFirstCapacity;
            T** items = new (std::nothrow) T*[capacity];
            if (!items) return false;
            if (m_size > 0) std::memcpy(items, m_items, m_size * sizeof(T*));
            delete[] m_items;
            m_items = items;
            m_capacity = capacity;
        }
        std::memmove(m_items + index + 1, m_items + index, (m_size - index) * sizeof(T*));
        m_items[index] = item;
        ++m_size;
        return true;
    }
    bool push_back(T* item) { return insert(m_size, item); }

    T* remove_at(unsigned index) {
        T* item = m_items[index];
        std::memmove(m_items + index, m_items + index + 1, (m_size - index - 1) * sizeof(T*));
        --m_size;
        return item;
    }
    void clear() { m_size = 0; }
    // The position of the item, or size() when it is not there.
    unsigned index_of(const T* item) const {
        unsigned i = 0;
        while (i < m_size && m_items[i] != item)
            ++i;
        return i;
    }

  private:
    static constexpr unsigned kFirstCapacity = 16;

    T** m_items = nullptr;
    unsigned m_size = 0;
    unsigned m_capacity = 0;
};
