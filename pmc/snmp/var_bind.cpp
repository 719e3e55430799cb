// Var binds and the var bind list. A var bind owns its identifier and value; the list owns its
// var binds and keeps them in order in a growable array. The error statuses are spread over a
// decoded list from its PDU's error status and index. The var binds a decoder makes for one
// message share one allocation with their identifiers and values, yet each object lives and
// goes on its own.
#include <atomic>
#include <cstdint>
#include <new>

#include "asn/asn_object_id.h"
#include "asn/asn_placed.h"
#include "pmc_snmp.h"
#include "pointer_array.h"

using NPmcResult::ECode;

namespace {

ECode& Out(ECode* code, ECode& local) {
    return code ? *code : local;
}

bool EqualValues(const IPmcAsnValue* a, const IPmcAsnValue* b) {
    if (!a || !b) return a == b;
    return a->equals(b);
}

struct VarBindBlock;
struct BlockItem;
void Release(VarBindBlock* block, unsigned count = 1);

// An identifier made in one block with its var bind and the other var binds of a decoded message.
// To everyone else it is an identifier like any other: it can be detached and outlive the var
// bind; the block goes with the last var bind or identifier in it.
class CPmcBlockOid final : public CPmcAsnObjectID {
  public:
    explicit CPmcBlockOid(VarBindBlock* block) : m_block(block) {}
    void destroy() override { Release(m_block); }

  private:
    VarBindBlock* m_block;
};

class CPmcVarBind final : public IPmcVarBind {
  public:
    CPmcVarBind() = default;
    explicit CPmcVarBind(BlockItem* item) : m_item(item) {}
    CPmcVarBind(const CPmcVarBind&) = delete;
    CPmcVarBind& operator=(const CPmcVarBind&) = delete;
    ~CPmcVarBind() { DropBoth(); }

    void destroy() override;

    IPmcVarBind* clone(ECode* code) const override {
        ECode local;
        ECode& result = Out(code, local);
        auto* copy = new (std::nothrow) CPmcVarBind;
        if (!copy) {
            result = NPmcResult::kOutOfMemory;
            return nullptr;
        }
        result = NPmcResult::kSuccess;
        if (m_oid && !(copy->m_oid = m_oid->clone(&result))) {
            copy->destroy();
            return nullptr;
        }
        if (m_value && !(copy->m_value = m_value->clone(&result))) {
            copy->destroy();
            return nullptr;
        }
        result = NPmcResult::kSuccess;
        return copy;
    }

    bool equals(const IPmcVarBind* other) const override {
        return other && EqualValues(m_value, other->get_value()) &&
               EqualValues(m_oid, other->get_oid()) && m_errorStatus == other->get_error_status();
    }

    ECode set(IPmcAsnObjectID* oid, IPmcAsnValue* value) override {
        if (!value) {
            ECode code;
            value = pmc_create_asn_value(NPmcAsnValue::kNull, &code);
            if (!value) return code;
        }
        DropBoth();
        m_oid = oid;
        m_value = value;
        return NPmcResult::kSuccess;
    }

    ECode set(IPmcAsnValue* oid, IPmcAsnValue* value) override {
        IPmcAsnObjectID* id = nullptr;
        if (oid) {
            if (oid->get_type() != NPmcAsnValue::kObjectID || !(id = oid->get_object_id()))
                return NPmcResult::kInvalidArgument;
        }
        return set(id, value);
    }

    void detach(IPmcAsnObjectID** oid, IPmcAsnValue** value) override {
        if (oid)
            *oid = m_oid;
        else if (m_oid)
            m_oid->destroy();
        if (value)
            *value = m_value;
        else if (m_value)
            m_value->destroy();
        m_oid = nullptr;
        m_value = nullptr;
    }

    void set_oid(IPmcAsnObjectID* oid) override {
        if (m_oid && m_oid != oid) m_oid->destroy();
        m_oid = oid;
    }
    void set_value(IPmcAsnValue* value) override {
        if (m_value && m_value != value) m_value->destroy();
        m_value = value;
    }
    IPmcAsnObjectID* get_oid() const override { return m_oid; }
    IPmcAsnValue* get_value() const override { return m_value; }
    int get_error_status() const override { return m_errorStatus; }
    void set_error_status(int status) override { m_errorStatus = status; }

  private:
    void DropBoth() {
        if (m_oid) m_oid->destroy();
        if (m_value) m_value->destroy();
        m_oid = nullptr;
        m_value = nullptr;
    }

    BlockItem* m_item = nullptr;  // where the var bind was made in a block
    IPmcAsnObjectID* m_oid = nullptr;
    IPmcAsnValue* m_value = nullptr;
    int m_errorStatus = NPmcErrorStatus::kNoError;
};

// One var bind of a block, holding the identifier made beside it and the value made in its
// storage, when it was given a type.
struct BlockItem {
    explicit BlockItem(VarBindBlock* owner) : block(owner), bind(this), oid(owner) {
        bind.set_oid(&oid);
    }
    VarBindBlock* block;
    CPmcVarBind bind;
    CPmcBlockOid oid;
    CPmcAsnValueBase* value = nullptr;  // made in `storage`
    alignas(kPmcPlacedValueAlign) unsigned char storage[kPmcPlacedValueSize];
};

// The identifier and value made beside the var bind, where it still holds them, end with it in
// one release of the block: a decoded list goes with one atomic step per var bind, not three.
void CPmcVarBind::destroy() {
    if (!m_item) {
        delete this;
        return;
    }
    unsigned owned = 1;
    if (m_oid == &m_item->oid) {
        m_oid = nullptr;  // its destructor runs with the block's
        ++owned;
    }
    if (m_value && m_value == m_item->value) {
        m_item->value->~CPmcAsnValueBase();
        m_value = nullptr;
        ++owned;
    }
    DropBoth();
    Release(m_item->block, owned);
}

// The var binds a decoder adds for one message with their identifiers and values, in one
// allocation with this header, the items after it: a message's var binds cost one allocation,
// not three each. The block is freed when the last of them is destroyed (on any thread: a
// detached identifier, value or var bind may travel).
struct VarBindBlock {
    std::atomic<unsigned> owners;
    unsigned count;
    BlockItem* items;
};

constexpr std::size_t kItemsAt =
    (sizeof(VarBindBlock) + alignof(BlockItem) - 1) / alignof(BlockItem) * alignof(BlockItem);

void ReleaseValue(void* block) {
    Release(static_cast<VarBindBlock*>(block));
}

// Every item holds its var bind and identifier, and a value of its type where there is a class
// for it; nothing is handed out yet, so the owners are counted at the end.
VarBindBlock* NewBlock(const NPmcAsnValue::EAsnType* valueTypes, unsigned count) {
    if (count == 0 || count > (UINT32_MAX - kItemsAt) / sizeof(BlockItem) / 3) return nullptr;
    void* memory = ::operator new (kItemsAt + std::size_t{count} * sizeof(BlockItem), std::nothrow);
    if (!memory) return nullptr;
    auto* block = new (memory) VarBindBlock{{0}, count, nullptr};
    auto* items = reinterpret_cast<BlockItem*>(static_cast<unsigned char*>(memory) + kItemsAt);
    unsigned owners = 2 * count;
    for (unsigned i = 0; i < count; ++i) {
        BlockItem* item = new (items + i) BlockItem(block);
        item->value = Pmc_PlaceAsnValue(valueTypes[i], item->storage, ReleaseValue, block);
        if (item->value) {
            item->bind.set_value(item->value);
            ++owners;
        }
    }
    block->items = items;
    block->owners.store(owners, std::memory_order_relaxed);
    return block;
}

void Release(VarBindBlock* block, unsigned count) {
    if (block->owners.fetch_sub(count, std::memory_order_acq_rel) != count) return;
    for (unsigned i = 0; i < block->count; ++i)
        block->items[i].~BlockItem();
    block->~VarBindBlock();
    ::operator delete(static_cast<void*>(block));
}

class CPmcVarBindList final : public IPmcVarBindList {
  public:
    CPmcVarBindList() = default;
    CPmcVarBindList(const CPmcVarBindList&) = delete;
    CPmcVarBindList& operator=(const CPmcVarBindList&) = delete;
    ~CPmcVarBindList() {
        for (unsigned i = 0; i < m_items.size(); ++i)
            m_items[i]->destroy();
    }

    void destroy() override { delete this; }

    IPmcVarBindList* clone(ECode* code) const override {
        if (m_items.size() > 0) return sub_list(0, m_items.size(), code);
        ECode local;
        ECode& result = Out(code, local);
        auto* copy = new (std::nothrow) CPmcVarBindList;
        result = copy ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
        return copy;
    }

    bool equals(const IPmcVarBindList* other) const override {
        if (!other || other->size() != m_items.size()) return false;
        for (unsigned i = 0; i < m_items.size(); ++i)
            if (!m_items[i]->equals(other->get_at(i))) return false;
        return true;
    }

    unsigned size() const override { return m_items.size(); }

    ECode add(IPmcAsnObjectID* oid, IPmcAsnValue* value) override {
        return AddNew(m_items.size(), oid, value);
    }
    ECode add(IPmcVarBind* varBind) override { return Insert(m_items.size(), varBind); }
    ECode add_front(IPmcAsnObjectID* oid, IPmcAsnValue* value) override {
        return AddNew(0, oid, value);
    }
    ECode add_front(IPmcVarBind* varBind) override { return Insert(0, varBind); }

    ECode remove_at(unsigned index, IPmcVarBind** varBind) override {
        if (index >= m_items.size()) return NPmcResult::kInvalidArgument;
        IPmcVarBind* removed = m_items.remove_at(index);
        if (varBind)
            *varBind = removed;
        else
            removed->destroy();
        return NPmcResult::kSuccess;
    }

    void detach_front(IPmcAsnObjectID** oid, IPmcAsnValue** value) override {
        if (m_items.size() == 0) return;
        IPmcVarBind* first = m_items.remove_at(0);
        first->detach(oid, value);
        first->destroy();
    }

    IPmcVarBind* detach_front() override {
        return m_items.size() > 0 ? m_items.remove_at(0) : nullptr;
    }

    IPmcVarBind* get_at(unsigned index) const override {
        return index < m_items.size() ? m_items[index] : nullptr;
    }

    IPmcVarBindList* sub_list(unsigned start, unsigned count, ECode* code) const override {
        ECode local;
        ECode& result = Out(code, local);
        if (start >= m_items.size()) {
            result = NPmcResult::kInvalidArgument;
            return nullptr;
        }
        auto* list = new (std::nothrow) CPmcVarBindList;
        if (!list) {
            result = NPmcResult::kOutOfMemory;
            return nullptr;
        }
        for (unsigned i = start; i < m_items.size() && i - start < count; ++i) {
            IPmcVarBind* copy = m_items[i]->clone(&result);
            if (!copy || !list->m_items.push_back(copy)) {
                if (copy) copy->destroy();
                list->destroy();
                result = NPmcResult::kOutOfMemory;
                return nullptr;
            }
        }
        result = NPmcResult::kSuccess;
        return list;
    }

    IPmcVarBindList* split_front(unsigned count, ECode* code) override {
        ECode local;
        ECode& result = Out(code, local);
        auto* list = new (std::nothrow) CPmcVarBindList;
        if (!list) {
            result = NPmcResult::kOutOfMemory;
            return nullptr;
        }
        const unsigned moved = count < m_items.size() ? count : m_items.size();
        // Room first, so that a failure leaves both lists as they were.
        for (unsigned i = 0; i < moved; ++i) {
            if (!list->m_items.push_back(m_items[i])) {
                list->m_items.clear();
                list->destroy();
                result = NPmcResult::kOutOfMemory;
                return nullptr;
            }
        }
        for (unsigned i = 0; i < moved; ++i)
            m_items.remove_at(0);
        result = NPmcResult::kSuccess;
        return list;
    }

    void set_error_status(int status, int index) override {
        for (unsigned i = 0; i < m_items.size(); ++i)
            m_items[i]->set_error_status(
                static_cast<int>(i + 1) == index ? status : NPmcPdu::kOtherVarBindFailed);
    }

    void set_error_status_all(int status) override {
        for (unsigned i = 0; i < m_items.size(); ++i)
            m_items[i]->set_error_status(status);
    }

  private:
    ECode Insert(unsigned at, IPmcVarBind* varBind) {
        if (!varBind) return NPmcResult::kInvalidArgument;
        return m_items.insert(at, varBind) ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    }

    ECode AddNew(unsigned at, IPmcAsnObjectID* oid, IPmcAsnValue* value) {
        if (!oid) return NPmcResult::kInvalidArgument;
        auto* varBind = new (std::nothrow) CPmcVarBind;
        if (!varBind) return NPmcResult::kOutOfMemory;
        if (ECode code = varBind->set(oid, value); code != NPmcResult::kSuccess) {
            varBind->destroy();  // a failed set took nothing
            return code;
        }
        if (!m_items.insert(at, varBind)) {
            // What was given goes back to the caller; only a NULL value made here goes.
            IPmcAsnObjectID* givenOid = nullptr;
            IPmcAsnValue* held = nullptr;
            varBind->detach(&givenOid, &held);
            if (!value && held) held->destroy();
            varBind->destroy();
            return NPmcResult::kOutOfMemory;
        }
        return NPmcResult::kSuccess;
    }

    PmcPointerArray<IPmcVarBind> m_items;
};

}  // namespace

IPmcVarBind* pms_create_var_bind(ECode* code) {
    ECode local;
    ECode& result = Out(code, local);
    auto* varBind = new (std::nothrow) CPmcVarBind;
    result = varBind ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    return varBind;
}

ECode Pmc_AddVarBindsInBlock(IPmcVarBindList* list, const NPmcAsnValue::EAsnType* valueTypes,
                             unsigned count) {
    VarBindBlock* block = NewBlock(valueTypes, count);
    if (!block) return NPmcResult::kOutOfMemory;
    ECode code = NPmcResult::kSuccess;
    for (unsigned i = 0; i < count; ++i) {
        // Those the list could not take go at once; the block stays for those it took.
        if (code == NPmcResult::kSuccess) code = list->add(&block->items[i].bind);
        if (code != NPmcResult::kSuccess) block->items[i].bind.destroy();
    }
    return code;
}

IPmcVarBindList* pms_create_var_bind_list(ECode* code) {
    ECode local;
    ECode& result = Out(code, local);
    auto* list = new (std::nothrow) CPmcVarBindList;
    result = list ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    return list;
}
