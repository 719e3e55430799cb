// The PDU: its type, request id, error status and index, the var bind list (made at the first
// add) and, for traps, the time stamp and trap identity.
#include <new>

#include "pmc_snmp.h"

using NPmcResult::ECode;

namespace {

// Lets a function write its result unconditionally even if the caller passed no code pointer. The
// reference may be to `local`, so `local` has to outlive it.
ECode& Out(ECode* code, ECode& local) {
    return code ? *code : local;
}

// Two nulls count as equal and a single null as different, so `equals` is never called on or with
// a null pointer.
bool SameValue(const IPmcAsnValue* a, const IPmcAsnValue* b) {
    if (!a || !b) return a == b;
    return a->equals(b);
}

// Owns the var bind list, time stamp and trap id through raw pointers: a setter that accepts a
// pointer takes it over and destroys the one it replaces, a detach hands it back, and DropHeld
// destroys what is left. Getters only lend. Copying is disabled because two objects holding the
// same pointers would destroy them twice; clone() and copy() duplicate the held objects instead.
class CPmcPdu final : public IPmcPdu {
  public:
    CPmcPdu() = default;
    CPmcPdu(const CPmcPdu&) = delete;
    CPmcPdu& operator=(const CPmcPdu&) = delete;
    ~CPmcPdu() { DropHeld(); }

    // Valid only for an object made with `new`, as clone() and pms_create_pdu do.
    void destroy() override { delete this; }

    // The request id survives a clear, and the error status becomes -1, not the kNoError a new PDU
    // starts with.
    void clear() override {
        DropHeld();
        m_type = NPmcPdu::kNoType;
        m_errorStatus = -1;
        m_errorIndex = 0;
    }

    IPmcPdu* clone(ECode* code) const override {
        ECode local;
        ECode& result = Out(code, local);
        auto* copy = new (std::nothrow) CPmcPdu;
        if (!copy) {
            result = NPmcResult::kOutOfMemory;
            return nullptr;
        }
        result = copy->copy(this);
        if (result != NPmcResult::kSuccess) {
            // Destroying the new PDU also frees anything it had already taken over.
            copy->destroy();
            return nullptr;
        }
        return copy;
    }

    // The list is cloned first, the header copied second and the new list installed last, so a
    // failure at either step leaves this PDU as it was. If `other` has no list, the null passed at
    // the end drops the current one.
    ECode copy(const IPmcPdu* other) override {
        if (!other) return NPmcResult::kInvalidArgument;
        IPmcVarBindList* list = nullptr;
        if (const IPmcVarBindList* theirs = other->get_var_bind_list()) {
            ECode code;
            list = theirs->clone(&code);
            if (!list) return code;
        }
        if (ECode code = copy_header(other); code != NPmcResult::kSuccess) {
            if (list) list->destroy();
            return code;
        }
        set_var_bind_list(list);
        return NPmcResult::kSuccess;
    }

    ECode copy_header(const IPmcPdu* other) override {
        if (!other) return NPmcResult::kInvalidArgument;
        // The clones are made first, so a failure changes nothing.
        ECode code = NPmcResult::kSuccess;
        IPmcAsnValue* stamp = nullptr;
        IPmcAsnObjectID* trap = nullptr;
        if (other->get_time_stamp() && !(stamp = other->get_time_stamp()->clone(&code)))
            return code;
        // The stamp's clone is not yet held by any member here, so it has to be destroyed by hand
        // before leaving.
        if (other->get_trap_oid() && !(trap = other->get_trap_oid()->clone(&code))) {
            if (stamp) stamp->destroy();
            return code;
        }
        m_type = other->get_type();
        m_requestId = other->get_request_id();
        m_errorStatus = other->get_error_status();
        m_errorIndex = other->get_error_index();
        // A source without a time stamp leaves the present one in place; the trap id below follows
        // the same rule.
        if (stamp) {
            if (m_timeStamp) m_timeStamp->destroy();
            m_timeStamp = stamp;
        }
        if (trap) {
            if (m_trapOid) m_trapOid->destroy();
            m_trapOid = trap;
        }
        return NPmcResult::kSuccess;
    }

    bool matches(const IPmcPdu* other) const override {
        // A PDU of type kNoType matches nothing, not even itself.
        if (m_type == NPmcPdu::kNoType || !other || m_type != other->get_type()) return false;
        // Traps are compared by time stamp and trap id, with request id and error fields ignored;
        // other types the other way round.
        if (m_type == NPmcPdu::kTrap) {
            if (!SameValue(m_timeStamp, other->get_time_stamp()) ||
                !SameValue(m_trapOid, other->get_trap_oid()))
                return false;
        } else if (m_requestId != other->get_request_id() ||
                   m_errorIndex != other->get_error_index() ||
                   m_errorStatus != other->get_error_status()) {
            return false;
        }
        const IPmcVarBindList* theirs = other->get_var_bind_list();
        // A missing list matches only another missing list: null against an existing list of size
        // 0 gives false.
        if (!m_list || !theirs) return !m_list && !theirs;
        return m_list->equals(theirs);
    }

    int get_type() const override { return m_type; }
    void set_type(int type) override { m_type = type; }
    IPmcVarBindList* get_var_bind_list() const override { return m_list; }
    void set_var_bind_list(IPmcVarBindList* list) override {
        // Setting the list already held must not destroy it, or the member would point to freed
        // memory.
        if (m_list && m_list != list) m_list->destroy();
        m_list = list;
    }
    // The caller becomes the owner. FragmentPdu detaches the list before cloning, so that each
    // part starts without var binds.
    IPmcVarBindList* detach_var_bind_list() override {
        IPmcVarBindList* list = m_list;
        m_list = nullptr;
        return list;
    }

    ECode add_var_bind(IPmcAsnObjectID* oid, IPmcAsnValue* value) override {
        // If no list can be made, the arguments are untouched and still belong to the caller.
        if (ECode code = EnsureList(); code != NPmcResult::kSuccess) return code;
        return m_list->add(oid, value);
    }
    ECode add_var_bind(IPmcVarBind* varBind) override {
        if (ECode code = EnsureList(); code != NPmcResult::kSuccess) return code;
        return m_list->add(varBind);
    }
    ECode add_var_bind_front(IPmcAsnObjectID* oid, IPmcAsnValue* value) override {
        if (ECode code = EnsureList(); code != NPmcResult::kSuccess) return code;
        return m_list->add_front(oid, value);
    }
    ECode add_var_bind_front(IPmcVarBind* varBind) override {
        if (ECode code = EnsureList(); code != NPmcResult::kSuccess) return code;
        return m_list->add_front(varBind);
    }
    void detach_first_var_bind(IPmcAsnObjectID** oid, IPmcAsnValue** value) override {
        // The outputs are cleared first, so a PDU without a list yields nulls rather than stale
        // pointers.
        if (oid) *oid = nullptr;
        if (value) *value = nullptr;
        if (m_list) m_list->detach_front(oid, value);
    }
    IPmcVarBind* detach_first_var_bind() override {
        return m_list ? m_list->detach_front() : nullptr;
    }

    int get_request_id() const override { return m_requestId; }
    int get_error_status() const override { return m_errorStatus; }
    int get_error_index() const override { return m_errorIndex; }
    void set_request_id(int id) override { m_requestId = id; }
    void set_error_status(int status) override { m_errorStatus = status; }
    void set_error_index(int index) override { m_errorIndex = index; }

    IPmcAsnValue* get_time_stamp() const override { return m_timeStamp; }
    IPmcAsnObjectID* get_trap_oid() const override { return m_trapOid; }
    IPmcAsnValue* detach_time_stamp() override {
        IPmcAsnValue* value = m_timeStamp;
        m_timeStamp = nullptr;
        return value;
    }
    IPmcAsnObjectID* detach_trap_oid() override {
        IPmcAsnObjectID* value = m_trapOid;
        m_trapOid = nullptr;
        return value;
    }

    // On kInvalidArgument the old stamp stays and the rejected value still belongs to the caller.
    ECode set_time_stamp(IPmcAsnValue* value) override {
        if (!value || value->get_type() != NPmcAsnValue::kTimeTicks)
            return NPmcResult::kInvalidArgument;
        if (m_timeStamp && m_timeStamp != value) m_timeStamp->destroy();
        m_timeStamp = value;
        return NPmcResult::kSuccess;
    }

    ECode set_trap_oid(IPmcAsnValue* value) override {
        // The type is checked before the object id is requested. The pointer obtained from `value`
        // is itself kept, not a clone, and is later destroyed here.
        IPmcAsnObjectID* oid = value && value->get_type() == NPmcAsnValue::kObjectID
                                   ? value->get_object_id()
                                   : nullptr;
        if (!oid) return NPmcResult::kInvalidArgument;
        if (m_trapOid && m_trapOid != oid) m_trapOid->destroy();
        m_trapOid = oid;
        return NPmcResult::kSuccess;
    }

  private:
    // Whatever code the factory gives, failure is reported as kOutOfMemory. A list made here
    // remains even if the add that follows fails.
    ECode EnsureList() {
        if (m_list) return NPmcResult::kSuccess;
        ECode code;
        m_list = pms_create_var_bind_list(&code);
        return m_list ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    }

    void DropHeld() {
        if (m_list) m_list->destroy();
        if (m_timeStamp) m_timeStamp->destroy();
        if (m_trapOid) m_trapOid->destroy();
        // The pointers are reset because clear() leaves the object in use, and the destructor
        // would otherwise destroy them again.
        m_list = nullptr;
        m_timeStamp = nullptr;
        m_trapOid = nullptr;
    }

    int m_type = NPmcPdu::kNoType;
    IPmcVarBindList* m_list = nullptr;
    int m_requestId = 0;
    int m_errorStatus = NPmcErrorStatus::kNoError;
    int m_errorIndex = 0;
    IPmcAsnValue* m_timeStamp = nullptr;
    IPmcAsnObjectID* m_trapOid = nullptr;
};

}  // namespace

IPmcPdu* pms_create_pdu(ECode* code) {
    ECode local;
    ECode& result = Out(code, local);
    auto* pdu = new (std::nothrow) CPmcPdu;
    result = pdu ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    return pdu;
}
