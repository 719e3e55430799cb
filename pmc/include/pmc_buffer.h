// IPmcBuffer: the byte string that texts and octets leave vqpmc in. It always keeps one NUL
// after its bytes so that data() reads as text; an empty buffer holds no copy and answers NULL.
// Buffers are handed out by the operations that fill them; there is no buffer factory.
#pragma once

#include "pmc_result.h"

class IPmcBuffer {
  public:
    virtual void destroy() = 0;
    virtual unsigned size() const = 0;
    virtual const char* data() const = 0;
    virtual NPmcResult::ECode assign(const void* bytes, unsigned length) = 0;
    virtual NPmcResult::ECode assign(const char* text) = 0;
    virtual NPmcResult::ECode append(const void* bytes, unsigned length) = 0;
    virtual NPmcResult::ECode append(const char* text) = 0;
    virtual NPmcResult::ECode append(const IPmcBuffer* other) = 0;
    virtual NPmcResult::ECode clone(IPmcBuffer** out) const = 0;
    virtual bool equals(const void* bytes, unsigned length) const = 0;
    virtual bool equals(const char* text) const = 0;
    virtual bool equals(const IPmcBuffer* other) const = 0;

  protected:
    ~IPmcBuffer() = default;
};
