// Small owners and readers for the value tests: values end through destroy, texts are read
// through the buffer the value hands out.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "pmc_asn_object_id.h"
#include "pmc_asn_value.h"

namespace pmctest {

struct DestroyValue {
    void operator()(IPmcAsnValue* value) const {
        if (value) value->destroy();
    }
};
using Value = std::unique_ptr<IPmcAsnValue, DestroyValue>;

// Owns an identifier through its value interface.
class Oid {
  public:
    explicit Oid(const char* text = nullptr) {
        NPmcResult::ECode code = NPmcResult::kSuccess;
        oid_ = pmc_create_asn_object_id(&code);
        if (oid_ && text) oid_->set_text(text);
    }
    ~Oid() {
        if (oid_) oid_->destroy();
    }
    Oid(const Oid&) = delete;
    Oid& operator=(const Oid&) = delete;
    IPmcAsnObjectID* operator->() const { return oid_; }
    IPmcAsnObjectID* get() const { return oid_; }

  private:
    IPmcAsnObjectID* oid_ = nullptr;
};

// The text form and the code it came with.
inline std::pair<std::string, NPmcResult::ECode> TextOf(const IPmcAsnValue* value) {
    NPmcResult::ECode code = NPmcResult::kSuccess;
    IPmcBuffer* buffer = value->to_text(&code);
    std::string text = buffer && buffer->data() ? std::string(buffer->data(), buffer->size()) : "";
    if (buffer) buffer->destroy();
    return {text, code};
}

inline std::string Text(const IPmcAsnValue* value) {
    return TextOf(value).first;
}

}  // namespace pmctest
