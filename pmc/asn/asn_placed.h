// Values made in storage their owner provides: the var binds a decoder makes for one message
// hold their values in the one block they share. Destroying such a value ends it and hands the
// storage back through the owner's release function instead of freeing it; to everyone else it
// is a value like any other.
#pragma once

#include <algorithm>
#include <cstddef>

#include "asn/asn_null.h"
#include "asn/asn_numbers.h"
#include "asn/asn_object_id.h"
#include "asn/asn_octets.h"

using Pmc_ReleaseFn = void (*)(void* owner);

template <typename T>
class CPmcPlacedValue final : public T {
  public:
    template <typename... Args>
    explicit CPmcPlacedValue(Pmc_ReleaseFn release, void* owner, Args... args)
        : T(args...), m_release(release), m_owner(owner) {}

    void destroy() override {
        const Pmc_ReleaseFn release = m_release;
        void* owner = m_owner;
        this->~CPmcPlacedValue();
        release(owner);
    }

  private:
    Pmc_ReleaseFn m_release;
    void* m_owner;
};

template <typename... T>
constexpr std::size_t Pmc_PlacedSize() {
    return std::max({sizeof(CPmcPlacedValue<T>)...});
}
template <typename... T>
constexpr std::size_t Pmc_PlacedAlign() {
    return std::max({alignof(CPmcPlacedValue<T>)...});
}

// Storage that holds a value of any type.
inline constexpr std::size_t kPmcPlacedValueSize =
    Pmc_PlacedSize<CPmcAsnInteger, CPmcAsnOctetString, CPmcAsnNull, CPmcAsnObjectID,
                   CPmcAsnIpAddress, CPmcAsnCounter32, CPmcAsnGauge32, CPmcAsnTimeTicks,
                   CPmcAsnOpaque, CPmcAsnCounter64, CPmcAsnException, CPmcAsnUdpAddress,
                   CPmcAsnIpxAddress>();
inline constexpr std::size_t kPmcPlacedValueAlign =
    Pmc_PlacedAlign<CPmcAsnInteger, CPmcAsnOctetString, CPmcAsnNull, CPmcAsnObjectID,
                    CPmcAsnIpAddress, CPmcAsnCounter32, CPmcAsnGauge32, CPmcAsnTimeTicks,
                    CPmcAsnOpaque, CPmcAsnCounter64, CPmcAsnException, CPmcAsnUdpAddress,
                    CPmcAsnIpxAddress>();

// A value of `type` made in `storage` (kPmcPlacedValueSize bytes, aligned to
// kPmcPlacedValueAlign), whose destroy calls `release(owner)`; NULL for a type no class answers.
// The owner may also end the value itself, without a release, through its virtual destructor.
CPmcAsnValueBase* Pmc_PlaceAsnValue(NPmcAsnValue::EAsnType type, void* storage,
                                    Pmc_ReleaseFn release, void* owner);
