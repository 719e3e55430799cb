// Rows are taken apart from the front: each value is detached from its PDU as it is read, so a
// row's values are owned one at a time.
#include "rir_walk.h"

#include "rir_log.h"

using NPmcResult::ECode;

namespace NRir {
namespace {

// Reads SNMP table rows through a GetData client. WalkColumns adds the columns, runs the walk and
// passes each PDU to the caller's function as a WalkRow. The typed readers there all pull through
// Next, so their call order must match the column order. Text is copied by length out of a buffer
// freed here, and a missing value or buffer gives an empty string.
std::string TextOf(const IPmcAsnValue* value) {
    if (!value) return {};
    PmcOwned<IPmcBuffer> text(value->to_text(static_cast<ECode*>(nullptr)));
    return text ? std::string(text->data(), text->size()) : std::string();
}

}  // namespace

// Taking a value frees the one before it, so a returned pointer is good until the following call
// or the end of the row. The name is kept from the first binding, for Instance.
const IPmcAsnValue* WalkRow::Next() {
    IPmcAsnObjectID* oid = nullptr;
    IPmcAsnValue* value = nullptr;
    m_pdu->detach_first_var_bind(&oid, &value);
    if (oid) {
        if (m_firstName.empty()) m_firstName = TextOf(oid);
        oid->destroy();
    }
    m_value.reset(value);
    return value;
}

// A value that refuses the unsigned read is read as signed and converted, so -1 becomes
// 4294967295. A missing value gives 0.
std::uint32_t WalkRow::Unsigned() {
    const IPmcAsnValue* value = Next();
    if (!value) return 0;
    ECode code = NPmcResult::kSuccess;
    const ULONG number = value->get_unsigned_long(&code);
    return code == NPmcResult::kSuccess ? static_cast<std::uint32_t>(number)
                                        : static_cast<std::uint32_t>(value->get_long(nullptr));
}

std::string WalkRow::Text() {
    return TextOf(Next());
}

std::string WalkRow::Instance(const std::string& column) const {
    const std::string prefix = column + ".";
    return m_firstName.compare(0, prefix.size(), prefix) == 0 ? m_firstName.substr(prefix.size())
                                                              : std::string();
}

ECode WalkColumns(IPmcGetData* client, const std::vector<std::string>& columns,
                  const std::function<void(WalkRow&)>& use) {
    for (const std::string& column : columns) {
        const ECode code = client->add_oid_string(column.c_str(), false);
        if (code != NPmcResult::kSuccess) {
            LogFailure("pGetData->add_oid_string()");
            return code;
        }
    }
    ECode code = NPmcResult::kSuccess;
    PmcOwned<IPmcPduList> rows(pms_create_pdu_list(&code));
    if (!rows) return code;
    code = client->get_data(rows.get(), columns.front().c_str());
    if (code != NPmcResult::kSuccess) {
        LogFailure("pGetData->get_data()");
        return code;
    }
    PmcOwned<IPmcListIterator> it(rows->create_iterator(&code));
    if (!it) return code;
    for (IPmcPdu* pdu = rows->get_item(it.get()); pdu; pdu = rows->get_item(rows->next(it.get()))) {
        // The row borrows the PDU from the list and dies after the callback, so the callback must
        // copy what it wants to keep.
        WalkRow row(pdu);
        use(row);
    }
    return NPmcResult::kSuccess;
}

}  // namespace NRir
