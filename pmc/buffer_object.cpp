// IPmcBuffer: a length and a heap copy of the bytes with one NUL after them. Every change
// allocates the new copy before it lets the old one go, so a failed allocation leaves the
// contents as they were.
#include "buffer_object.h"

#include <cstring>
#include <new>

namespace {

using NPmcResult::ECode;

class CPmcBuffer final : public IPmcBuffer {
  public:
    CPmcBuffer() = default;
    CPmcBuffer(const CPmcBuffer&) = delete;
    CPmcBuffer& operator=(const CPmcBuffer&) = delete;
    ~CPmcBuffer() { delete[] m_data; }

    void destroy() override { delete this; }
    unsigned size() const override { return m_size; }
    const char* data() const override { return m_data; }

    ECode assign(const void* bytes, unsigned length) override {
        if (length == 0) {
            delete[] m_data;
            m_data = nullptr;
            m_size = 0;
            return NPmcResult::kSuccess;
        }
        if (!bytes) return NPmcResult::kInvalidArgument;
        return Replace(nullptr, 0, bytes, length);
    }

    ECode assign(const char* text) override { return assign(text, text ? Length(text) : 0); }

    ECode append(const void* bytes, unsigned length) override {
        if (length == 0) return NPmcResult::kSuccess;
        if (!bytes) return NPmcResult::kInvalidArgument;
        return Replace(m_data, m_size, bytes, length);
    }

    ECode append(const char* text) override {
        return text ? append(text, Length(text)) : NPmcResult::kSuccess;
    }

    ECode append(const IPmcBuffer* other) override {
        return other ? append(other->data(), other->size()) : NPmcResult::kSuccess;
    }

    ECode clone(IPmcBuffer** out) const override {
        if (!out) return NPmcResult::kInvalidArgument;
        *out = nullptr;
        auto* copy = new (std::nothrow) CPmcBuffer;
        if (!copy) return NPmcResult::kOutOfMemory;
        // A clone whose bytes could not be copied is no clone: the caller hears of it.
        if (ECode code = copy->assign(m_data, m_size); code != NPmcResult::kSuccess) {
            copy->destroy();
            return code;
        }
        *out = copy;
        return NPmcResult::kSuccess;
    }

    bool equals(const void* bytes, unsigned length) const override {
        if (length != m_size) return false;
        if (length == 0) return true;
        return bytes && std::memcmp(m_data, bytes, length) == 0;
    }

    bool equals(const char* text) const override { return text && equals(text, Length(text)); }

    bool equals(const IPmcBuffer* other) const override {
        return other && equals(other->data(), other->size());
    }

  private:
    static unsigned Length(const char* text) { return static_cast<unsigned>(std::strlen(text)); }

    // The contents become `head` followed by `tail`; either may lie in the old copy.
    ECode Replace(const void* head, unsigned headLength, const void* tail, unsigned tailLength) {
        if (tailLength > 0xFFFFFFFEu - headLength) return NPmcResult::kOutOfMemory;
        const unsigned total = headLength + tailLength;
        char* copy = new (std::nothrow) char[total + 1];
        if (!copy) return NPmcResult::kOutOfMemory;
        if (headLength) std::memcpy(copy, head, headLength);
        std::memcpy(copy + headLength, tail, tailLength);
        copy[total] = '\0';
        delete[] m_data;
        m_data = copy;
        m_size = total;
        return NPmcResult::kSuccess;
    }

    unsigned m_size = 0;
    char* m_data = nullptr;
};

}  // namespace

IPmcBuffer* Pmc_NewBuffer() {
    return new (std::nothrow) CPmcBuffer;
}
