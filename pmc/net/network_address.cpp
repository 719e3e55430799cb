// The network address callers hold: text, protocol and port. The text is kept with the hex
// letters in lower case, so IPX addresses read alike however they were typed.
#include <cstdio>
#include <cstring>
#include <new>

#include "buffer_object.h"
#include "pmc_net_address.h"

using NPmcResult::ECode;

namespace {

// Folds only ASCII letters and compares other bytes exactly. It is still needed after `set`, which
// lowers just A to F, so two texts can differ in the case of a letter such as X.
bool EqualNoCase(const IPmcBuffer* a, const IPmcBuffer* b) {
    if (a->size() != b->size()) return false;
    for (unsigned i = 0; i < a->size(); ++i) {
        char x = a->data()[i], y = b->data()[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Four decimal numbers, each at most 255, and nothing after them.
bool ScanDotted(const char* text, unsigned parts[4]) {
    char after = 0;
    if (std::sscanf(text, "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3], &after) != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (parts[i] > 255) return false;
    return true;
}

bool ScanIpx(const char* text) {
    // sscanf stops after the tenth field and would ignore further text, so the length is checked
    // first.
    if (std::strlen(text) != NPmcNetAddress::kIpxTextLength) return false;
    unsigned f[10];
    return std::sscanf(text, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x", &f[0], &f[1], &f[2], &f[3], &f[4],
                       &f[5], &f[6], &f[7], &f[8], &f[9]) == 10;
}

// Holds one owned text buffer with a protocol and a port. `set` and `normalize` both replace the
// text through StoreText, and `is_valid` picks the scanner by protocol, so the same text can be
// valid under one protocol and not another. `set` does not check the format.
class CPmcNetworkAddress final : public IPmcNetworkAddress {
  public:
    CPmcNetworkAddress() = default;
    CPmcNetworkAddress(const CPmcNetworkAddress&) = delete;
    CPmcNetworkAddress& operator=(const CPmcNetworkAddress&) = delete;
    ~CPmcNetworkAddress() {
        if (m_text) m_text->destroy();
    }

    void destroy() override { delete this; }

    ECode set(const char* text, EProtocol protocol, USHORT port) override {
        if (!text) return NPmcResult::kInvalidArgument;
        const size_t length = std::strlen(text);
        char* lowered = new (std::nothrow) char[length + 1];
        if (!lowered) return NPmcResult::kOutOfMemory;
        // Runs through i == length so that the NUL is copied too.
        for (size_t i = 0; i <= length; ++i)
            lowered[i] =
                text[i] >= 'A' && text[i] <= 'F' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        // The text goes first because it alone can fail; on failure the old text, protocol and
        // port all stay.
        ECode code = StoreText(lowered);
        delete[] lowered;
        if (code != NPmcResult::kSuccess) return code;
        // kKeep and port 0 leave the held values alone, so only `set_port` can bring the port back
        // to 0.
        if (protocol != kKeep) m_protocol = protocol;
        if (port != 0) m_port = port;
        return NPmcResult::kSuccess;
    }

    // Lends the held buffer, which the next successful `set` or `normalize` destroys; `get` hands
    // out a clone instead.
    const IPmcBuffer* get_address() const override { return m_text; }

    ECode get(IPmcBuffer** text, EProtocol* protocol, USHORT* port) const override {
        if (!text) return NPmcResult::kInvalidArgument;
        *text = nullptr;
        // With no text held, the call still succeeds and *text stays NULL.
        if (m_text) {
            if (ECode code = m_text->clone(text); code != NPmcResult::kSuccess) return code;
            if (!*text) return NPmcResult::kOutOfMemory;
        }
        if (protocol) *protocol = m_protocol;
        if (port) *port = m_port;
        return NPmcResult::kSuccess;
    }

    ECode set_protocol(EProtocol protocol) override {
        m_protocol = protocol;
        return NPmcResult::kSuccess;
    }
    ECode set_port(USHORT port) override {
        m_port = port;
        return NPmcResult::kSuccess;
    }
    EProtocol get_protocol() const override { return m_protocol; }
    USHORT get_port() const override { return m_port; }

    // Port 0 in `other` matches any port, but not the reverse: port 80 here equals 0 there, while
    // 0 here does not equal 80 there. An address without text equals nothing, itself included.
    bool equals(const IPmcNetworkAddress* other) const override {
        if (!other || !m_text || !other->get_address()) return false;
        return EqualNoCase(m_text, other->get_address()) && m_protocol == other->get_protocol() &&
               (other->get_port() == 0 || m_port == other->get_port());
    }

    ECode clone(IPmcNetworkAddress** out) const override {
        if (!out) return NPmcResult::kInvalidArgument;
        *out = nullptr;
        auto* copy = new (std::nothrow) CPmcNetworkAddress;
        if (!copy) return NPmcResult::kOutOfMemory;
        copy->m_protocol = m_protocol;
        copy->m_port = m_port;
        if (m_text) {
            // The half-made copy is destroyed here, so *out stays NULL on failure.
            if (m_text->clone(&copy->m_text) != NPmcResult::kSuccess || !copy->m_text) {
                copy->destroy();
                return NPmcResult::kOutOfMemory;
            }
        }
        *out = copy;
        return NPmcResult::kSuccess;
    }

    bool is_valid() const override {
        const char* text = m_text ? m_text->data() : nullptr;
        if (!text) return false;
        unsigned parts[4];
        if (m_protocol == kIp) return ScanDotted(text, parts);
        if (m_protocol == kIpx) return ScanIpx(text);
        return false;
    }

    ECode normalize() override {
        if (!is_valid()) return NPmcResult::kNoSuchElement;
        if (m_protocol == kIpx) return NPmcResult::kSuccess;
        unsigned parts[4];
        ScanDotted(m_text->data(), parts);
        // Fits the longest result: four 3-digit numbers, three dots and the NUL make 16.
        char text[16];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
        return StoreText(text);
    }

  private:
    // The new text replaces the old only once it is held.
    ECode StoreText(const char* text) {
        IPmcBuffer* buffer = Pmc_NewBuffer();
        if (!buffer) return NPmcResult::kOutOfMemory;
        if (ECode code = buffer->assign(text); code != NPmcResult::kSuccess) {
            buffer->destroy();
            return code;
        }
        if (m_text) m_text->destroy();
        m_text = buffer;
        return NPmcResult::kSuccess;
    }

    IPmcBuffer* m_text = nullptr;
    // Until a protocol is set, `is_valid` answers false whatever the text.
    EProtocol m_protocol = kKeep;
    USHORT m_port = 0;
};

}  // namespace

// `code` may be NULL; the caller frees the result with destroy().
IPmcNetworkAddress* pmc_create_network_address(NPmcResult::ECode* code) {
    ECode local;
    if (!code) code = &local;
    auto* address = new (std::nothrow) CPmcNetworkAddress;
    *code = address ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    return address;
}
