// The PDU list and the packet list: doubly linked lists that own their items, walked with
// iterator objects that hold the current node.
#include <new>

#include "pmc_snmp.h"

using NPmcResult::ECode;

namespace {

// Keeps PDUs or packets in a doubly linked list that owns them, one template serving both
// interfaces. Link and Unlink are the only places that change the chain and the count, and the
// other methods add or remove through them. An iterator is a separate heap object pointing at a
// node, so it has to be given back with release_iterator and is not told when its node is removed
// by another route.
ECode& Out(ECode* code, ECode& local) {
    return code ? *code : local;
}

template <typename Item>
struct Node {
    Item* item;
    Node* previous;
    Node* next;
};

template <typename Item>
class Iterator final : public IPmcListIterator {
  public:
    void destroy() override { delete this; }
    Node<Item>* current = nullptr;
};

template <typename Item, typename Interface>
class CPmcItemList final : public Interface {
  public:
    CPmcItemList() = default;
    CPmcItemList(const CPmcItemList&) = delete;
    CPmcItemList& operator=(const CPmcItemList&) = delete;
    ~CPmcItemList() { clear(); }

    // The list owns the item only on success; after kInvalidArgument or kOutOfMemory it is still
    // the caller's to free.
    ECode add_head(Item* item) override { return Link(item, nullptr, m_head); }
    ECode add_tail(Item* item) override { return Link(item, m_tail, nullptr); }

    void remove_head() override {
        if (m_head) Unlink(m_head)->destroy();
    }
    void remove_tail() override {
        if (m_tail) Unlink(m_tail)->destroy();
    }
    void clear() override {
        while (m_head)
            Unlink(m_head)->destroy();
    }
    unsigned size() const override { return m_count; }

    IPmcListIterator* create_iterator(ECode* code) override {
        ECode local;
        ECode& result = Out(code, local);
        auto* iterator = new (std::nothrow) Iterator<Item>;
        if (!iterator) {
            result = NPmcResult::kOutOfMemory;
            return nullptr;
        }
        iterator->current = m_head;
        result = NPmcResult::kSuccess;
        return iterator;
    }
    void reset_iterator(IPmcListIterator* iterator) override {
        if (iterator) At(iterator)->current = m_head;
    }
    void release_iterator(IPmcListIterator* iterator) override {
        if (iterator) iterator->destroy();
    }
    Item* get_item(IPmcListIterator* iterator) const override {
        Node<Item>* node = iterator ? At(iterator)->current : nullptr;
        return node ? node->item : nullptr;
    }
    IPmcListIterator* next(IPmcListIterator* iterator) override {
        // Past the last node current is null and stays null, and get_item then returns null, which
        // ends a loop.
        if (iterator && At(iterator)->current) At(iterator)->current = At(iterator)->current->next;
        return iterator;
    }
    void remove_at(IPmcListIterator* iterator) override {
        Node<Item>* node = iterator ? At(iterator)->current : nullptr;
        if (!node) return;
        // The iterator moves on first, because Unlink frees the node. In a list A, B, C, removing
        // at B leaves it on C, so a loop that calls next as well would skip C.
        At(iterator)->current = node->next;
        Unlink(node);  // the item is the caller's now
    }
    void* get_implementation() override { return this; }
    void destroy() override { delete this; }

  private:
    static Iterator<Item>* At(IPmcListIterator* iterator) {
        // The cast is unchecked: the iterator must come from a list of the same item type.
        return static_cast<Iterator<Item>*>(iterator);
    }

    // A null neighbour stands for an end of the list, so head or tail is updated in its place; in
    // an empty list both are null and the node becomes head and tail at once.
    ECode Link(Item* item, Node<Item>* previous, Node<Item>* next) {
        if (!item) return NPmcResult::kInvalidArgument;
        auto* node = new (std::nothrow) Node<Item>{item, previous, next};
        if (!node) return NPmcResult::kOutOfMemory;
        (previous ? previous->next : m_head) = node;
        (next ? next->previous : m_tail) = node;
        ++m_count;
        return NPmcResult::kSuccess;
    }

    // Takes the node out and frees it; answers its item.
    Item* Unlink(Node<Item>* node) {
        (node->previous ? node->previous->next : m_head) = node->next;
        (node->next ? node->next->previous : m_tail) = node->previous;
        // Read before the delete; the node does not own its item, so the item outlives it.
        Item* item = node->item;
        delete node;
        --m_count;
        return item;
    }

    Node<Item>* m_head = nullptr;
    Node<Item>* m_tail = nullptr;
    unsigned m_count = 0;
};

}  // namespace

IPmcSnmpPacketList* pms_create_snmp_packet_list(ECode* code) {
    ECode local;
    ECode& result = Out(code, local);
    auto* list = new (std::nothrow) CPmcItemList<IPmcSnmpPacket, IPmcSnmpPacketList>;
    result = list ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    return list;
}

IPmcPduList* pms_create_pdu_list(ECode* code) {
    ECode local;
    ECode& result = Out(code, local);
    auto* list = new (std::nothrow) CPmcItemList<IPmcPdu, IPmcPduList>;
    result = list ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    return list;
}
