// The community target: who a message goes to (or came from), with which version, community,
// time-out, retries and largest message. Targets compare by their community alone.
#include <cstring>
#include <new>

#include "pmc_snmp.h"

using NPmcResult::ECode;
namespace T = NPmcSnmpTarget;

namespace {

// Lets a function write its result without testing for NULL each time: when the caller gave no
// `code`, the result goes to `local`, which must outlive the returned reference.
ECode& Out(ECode* code, ECode& local) {
    return code ? *code : local;
}

// Holds its address and community as copies of its own, so a caller keeps what it passed to a
// setter. Either may be NULL. The object is made with new and ends through destroy().
class CPmcSnmpCTarget final : public IPmcSnmpCTarget {
  public:
    CPmcSnmpCTarget() = default;
    CPmcSnmpCTarget(const CPmcSnmpCTarget&) = delete;
    CPmcSnmpCTarget& operator=(const CPmcSnmpCTarget&) = delete;
    ~CPmcSnmpCTarget() {
        delete[] m_community;
        if (m_address) m_address->destroy();
    }

    ECode accept(IPmcSnmpTargetVisitor* visitor) override {
        if (!visitor) return NPmcResult::kInvalidArgument;
        return visitor->visit(this);
    }
    void destroy() override { delete this; }
    // Drops the community alone; the address, version, time-out, retries and largest message stay
    // as they are.
    void clear() override {
        delete[] m_community;
        m_community = nullptr;
    }

    IPmcSnmpTarget* clone(ECode* code) const override {
        ECode local;
        ECode& result = Out(code, local);
        auto* copy = new (std::nothrow) CPmcSnmpCTarget;
        if (!copy) {
            result = NPmcResult::kOutOfMemory;
            return nullptr;
        }
        // The new target starts without address or community and copy() fills it. If that fails
        // the half-filled target is destroyed, so the caller gets a complete copy or NULL with the
        // reason in `code`.
        result = copy->copy(this);
        if (result != NPmcResult::kSuccess) {
            copy->destroy();
            return nullptr;
        }
        return copy;
    }

    ECode copy(const IPmcSnmpTarget* other) override {
        if (!other) return NPmcResult::kInvalidArgument;
        // The address goes first because cloning it can fail, and up to that point nothing of this
        // target has changed.
        if (ECode code = set_address(other->get_address()); code != NPmcResult::kSuccess)
            return code;
        m_version = other->get_version();
        m_timeOut = other->get_time_out();
        m_retries = other->get_retries();
        m_maxSize = other->get_max_size();
        void* community = nullptr;
        // `other` is known only as a general target, so it is asked for its community interface.
        // `community` starts as NULL, and a target that gives no such interface is refused.
        other->query(T::kQueryCommunityToo, &community);
        if (!community) return NPmcResult::kInvalidArgument;
        return set_community(static_cast<const IPmcSnmpCTarget*>(community)->get_community());
    }

    bool equals(const IPmcSnmpTarget* other) const override {
        void* theirs = nullptr;
        if (other) other->query(T::kQueryCommunityToo, &theirs);
        if (!theirs) return false;
        const char* community = static_cast<const IPmcSnmpCTarget*>(theirs)->get_community();
        // Two targets without a community are equal; one with and one without are not. An empty
        // string counts as a community, so NULL and "" differ. strcmp then sees two real strings
        // and heeds case: "public" and "Public" differ.
        if (!m_community || !community) return !m_community && !community;
        return std::strcmp(m_community, community) == 0;
    }

    int get_kind() const override { return T::kCommunityKind; }

    // The type behind the void pointer depends on the id, so a caller must cast back to exactly
    // that type, as copy() and equals() do with IPmcSnmpCTarget. An unknown id gives NULL. The
    // pointer is this object itself, not a copy, and ends with it.
    void query(int id, void** out) const override {
        if (!out) return;
        auto* self = const_cast<CPmcSnmpCTarget*>(this);
        switch (id) {
            case T::kQueryTarget:
                *out = static_cast<IPmcSnmpTarget*>(self);
                break;
            case T::kQueryCommon:
                *out = self;
                break;
            case T::kQueryCommunity:
            case T::kQueryCommunityToo:
                *out = static_cast<IPmcSnmpCTarget*>(self);
                break;
            default:
                *out = nullptr;
        }
    }

    int set_version(int version) override { return m_version = version; }
    int set_time_out(int milliseconds) override { return m_timeOut = milliseconds; }
    int set_retries(int retries) override { return m_retries = retries; }
    unsigned set_max_size(unsigned bytes) override { return m_maxSize = bytes; }
    int get_version() const override { return m_version; }
    int get_time_out() const override { return m_timeOut; }
    int get_retries() const override { return m_retries; }
    unsigned get_max_size() const override { return m_maxSize; }

    ECode set_address(const IPmcNetworkAddress* address) override {
        IPmcNetworkAddress* copy = nullptr;
        if (address) {
            if (ECode code = address->clone(&copy); code != NPmcResult::kSuccess) return code;
        }
        // The old address goes only once the new one has been cloned, so a failed clone leaves the
        // target unchanged, and the target's own address may be passed in. NULL removes the
        // address.
        if (m_address) m_address->destroy();
        m_address = copy;
        return NPmcResult::kSuccess;
    }
    // Still owned by the target: the pointer holds until the next successful set_address() or the
    // target's end.
    IPmcNetworkAddress* get_address() const override { return m_address; }

    ECode set_community(const char* community) override {
        char* copy = nullptr;
        if (community) {
            const size_t length = std::strlen(community);
            // One more than the length for the closing zero: "public" has length 6 and takes 7
            // bytes.
            copy = new (std::nothrow) char[length + 1];
            if (!copy) return NPmcResult::kOutOfMemory;
            std::memcpy(copy, community, length + 1);
        }
        // Freed after the copy is made, so the string from get_community() may be passed back in,
        // and a failed allocation keeps the old community.
        delete[] m_community;
        m_community = copy;
        return NPmcResult::kSuccess;
    }
    const char* get_community() const override { return m_community; }

  private:
    int m_version = T::kUnset;
    int m_timeOut = -1;
    int m_retries = 0;
    unsigned m_maxSize = 0;
    IPmcNetworkAddress* m_address = nullptr;
    char* m_community = nullptr;
};

}  // namespace

IPmcSnmpTarget* pms_create_snmp_target(int kind, ECode* code) {
    ECode local;
    ECode& result = Out(code, local);
    if (kind != T::kCommunityKind) {
        result = NPmcResult::kInvalidArgument;
        return nullptr;
    }
    // Passes `result` on, so the outcome lands in the caller's `code` if there is one.
    return pms_create_snmp_c_target(&result);
}

IPmcSnmpCTarget* pms_create_snmp_c_target(ECode* code) {
    ECode local;
    ECode& result = Out(code, local);
    auto* target = new (std::nothrow) CPmcSnmpCTarget;
    result = target ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    return target;
}
