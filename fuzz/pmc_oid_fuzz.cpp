// libFuzzer target of vqpmc's object identifiers as they come from agents and callers: any text
// is checked, related to a root, taken apart and read as each table-index type, never reading
// outside the text; a valid identifier reads back the same from its sub-identifiers. The bytes
// are also searched as Shift-JIS text by the library's string.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plat/facts.h"
#include "pmc_asn_object_id.h"
#include "pmc_string.h"

namespace {

using namespace NPmcAsnValue;

constexpr EAsnType kIndexTypes[] = {kInteger, kOctetString, kObjectID,   kIpAddress,
                                    kGauge32, kOpaque,      kUdpAddress, kIpxAddress};

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

void CheckValid(const IPmcAsnObjectID* oid) {
    IPmcAsnObjectID* rebuilt = pmc_create_asn_object_id(nullptr);
    if (!rebuilt) return;
    for (unsigned i = 0; i < oid->get_count(); ++i) {
        NPmcResult::ECode code = NPmcResult::kSuccess;
        const ULONG element = oid->get_element(i, &code);
        Check(code == NPmcResult::kSuccess);
        rebuilt->append(element);
    }
    Check(rebuilt->equals(oid) && rebuilt->compare(oid, nullptr) == NPmcAsnObjectID::kEqual);
    rebuilt->destroy();
}

void TakeApart(const std::string& text, unsigned n) {
    IPmcAsnObjectID* oid = pmc_create_asn_object_id(nullptr);
    if (!oid) return;
    oid->set_text(text.c_str());
    for (EAsnType type : kIndexTypes) {
        for (bool implied : {false, true}) {
            if (IPmcAsnValue* value = oid->peek_index(type, implied, nullptr)) value->destroy();
        }
    }
    oid->compare("1.3.6.1.2.1.43", nullptr);
    if (IPmcAsnObjectID* front = oid->split_front(n % 8, nullptr)) front->destroy();
    oid->erase(n % 5, n % 3);
    oid->remove_prefix("1.3");
    oid->detach_front(nullptr);
    if (IPmcAsnValue* value = oid->detach_index(kIndexTypes[n % 8], n & 1, n % 4, nullptr))
        value->destroy();
    const unsigned count = oid->get_count();
    unsigned length = 0;
    const unsigned char* left = oid->get_octets(&length, nullptr);
    const std::string rest(reinterpret_cast<const char*>(left), length);
    unsigned dots = 0;
    for (char c : rest)
        dots += c == '.';
    Check(count == (rest.empty() ? 0 : dots + 1));
    oid->destroy();
}

void Search(const std::string& bytes) {
    const CPmcString s(bytes.c_str(), static_cast<unsigned>(bytes.size()));
    for (char c : {'\\', '.', '\x81'}) {
        const unsigned forward = s.find(c, 0), backward = s.rfind(c);
        Check(forward == CPmcString::npos || (forward < s.size() && s.c_str()[forward] == c));
        Check(backward == CPmcString::npos || (backward < s.size() && backward >= forward));
    }
    // The last byte as a needle; an empty one is found at the very end.
    const char needle[] = {bytes.empty() ? 'a' : bytes.back(), '\0'};
    const unsigned length = needle[0] ? 1 : 0;
    const unsigned found = s.rfind(needle, CPmcString::npos);
    Check(found == CPmcString::npos || found + length <= s.size());
    const unsigned first = s.find(needle, 0);
    Check(first == CPmcString::npos || first + length <= s.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool shiftJis = plat::SetActiveCodePage(932);
    (void)shiftJis;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (IPmcAsnObjectID* oid = pmc_create_asn_object_id(text.c_str(), nullptr)) {
        CheckValid(oid);
        oid->destroy();
    }
    TakeApart(text, size == 0 ? 0 : data[size - 1]);
    Search(text);
    return 0;
}
