// A table walk of vqpsw's reads: columns added to a GetData client, walked from the first, each
// row handed over with its values in column order. A failed call is logged to "RIR".
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "pmc_get_data.h"
#include "pmc_owned.h"

namespace NRir {

// One walked row; it owns the value last taken.
class WalkRow {
  public:
    explicit WalkRow(IPmcPdu* pdu) : m_pdu(pdu) {}
    // The next column's value, or NULL when the row has no more.
    const IPmcAsnValue* Next();
    std::int32_t Long() {
        const IPmcAsnValue* value = Next();
        return value ? value->get_long(nullptr) : 0;
    }
    // A Gauge32 or Counter32 value, or an integer taken as unsigned.
    std::uint32_t Unsigned();
    std::string Text();
    // The next text cut to the field with its terminator.
    template <unsigned N>
    void Text(char (&field)[N]) {
        std::snprintf(field, N, "%s", Text().c_str());
    }
    // The instance part of the first value's name below `column`; empty when it is not below.
    std::string Instance(const std::string& column) const;

  private:
    IPmcPdu* m_pdu;
    PmcOwned<IPmcAsnValue> m_value;
    std::string m_firstName;
};

NPmcResult::ECode WalkColumns(IPmcGetData* client, const std::vector<std::string>& columns,
                              const std::function<void(WalkRow&)>& use);

}  // namespace NRir
