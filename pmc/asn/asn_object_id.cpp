// OBJECT IDENTIFIER values. The text is the value; numbers are read from its components on
// demand, and a component that is not a 32-bit number reads as a failure, never wrapped. Text
// given through set_text or append(text) is taken unchecked; only the factories and is_valid
// check the syntax. Order is by character code, so a walk under a root compares texts.
#include "asn/asn_object_id.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "asn/asn_text.h"
#include "buffer_object.h"

using NPmcAsnObjectID::ERelation;
using NPmcResult::ECode;

namespace {

// Marks a component count that has not been worked out since the text last changed. get_count
// treats a negative m_count this way and replaces it with the real count.
constexpr int kUnknownCount = -1;

// One more than the number of dots, so "1.3.6" gives 3. Empty components count as well: "1..3"
// also gives 3. Empty text needs its own answer, as the formula would give 1.
unsigned CountComponents(const char* text, unsigned length) {
    if (length == 0) return 0;
    unsigned dots = 0;
    for (unsigned i = 0; i < length; ++i)
        dots += text[i] == '.';
    return dots + 1;
}

// The relation of text a to text b, by the first differing character.
ERelation Relate(const char* a, unsigned aLength, const char* b, unsigned bLength) {
    // The empty identifier is no prefix of anything.
    if (aLength == 0) return bLength == 0 ? NPmcAsnObjectID::kEqual : NPmcAsnObjectID::kBefore;
    // The two checks for empty text come before any character is read, so a null pointer with
    // length 0 is accepted on either side.
    if (bLength == 0) return NPmcAsnObjectID::kAfter;
    unsigned i = 0;
    while (i < aLength && i < bLength && a[i] == b[i])
        ++i;
    // Character order differs from numeric order: "1.10" comes before "1.9" because '1' is less
    // than '9'. A dot sorts below the digits, so "1.3.6" comes before "1.30". The casts keep bytes
    // above 127 in unchecked text from comparing as negative.
    if (i < aLength && i < bLength) {
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i])
                   ? NPmcAsnObjectID::kBefore
                   : NPmcAsnObjectID::kAfter;
    }
    if (i == aLength && i == bLength) return NPmcAsnObjectID::kEqual;
    if (i == aLength)
        return b[i] == '.' ? NPmcAsnObjectID::kPrefixOfOther : NPmcAsnObjectID::kBefore;
    return a[i] == '.' ? NPmcAsnObjectID::kOtherIsPrefix : NPmcAsnObjectID::kAfter;
}

// The dotted text of another identifier, through its value slots.
const char* TextOf(const IPmcAsnValue* other, unsigned* length) {
    *length = 0;
    const unsigned char* text = other->get_octets(length, nullptr);
    if (!text) *length = 0;
    return reinterpret_cast<const char*>(text);
}

// The value of `type` made for an index operation, or NULL with the factory's code.
IPmcAsnValue* NewValue(NPmcAsnValue::EAsnType type, ECode* code) {
    return pmc_create_asn_value(type, code);
}

}  // namespace

// Walks the text one component at a time. Empty text is valid, and so is a single component.
bool CPmcAsnObjectID::IsValidText(const char* text, unsigned length) {
    if (length == 0) return true;
    if (!text) return false;
    unsigned start = 0;
    ULONG first = 0;
    for (unsigned component = 0;; ++component) {
        unsigned end = start;
        while (end < length && text[end] != '.')
            ++end;
        ULONG value = 0;
        // A leading zero is refused so that each number has one spelling; without this, "1.03" and
        // "1.3" would be the same identifier but compare as different texts. A lone "0" passes.
        if (end - start > 1 && text[start] == '0') return false;
        if (!Asn_ParseSubId(text + start, text + end, &value)) return false;
        // The first component may be 0, 1 or 2, and under 0 and 1 the second stops at 39, because
        // BER packs the pair into one number as 40 * first + second. So "1.40" is refused while
        // "2.40" passes.
        if (component == 0) {
            if (value > 2) return false;
            first = value;
        } else if (component == 1 && first < 2 && value > 39) {
            return false;
        }
        if (end == length) return true;
        start = end + 1;
        if (start == length) return false;  // a trailing dot
    }
}

// IPmcAsnValue

ECode CPmcAsnObjectID::accept(IPmcAsnValueVisitor* visitor) const {
    return visitor ? visitor->visit_object_id(this) : NPmcResult::kInvalidArgument;
}

// The text assignment returns no error, so comparing sizes is how a failed allocation shows. The
// half-made copy is then destroyed and never handed out. On success the caller owns the result and
// releases it with destroy().
IPmcAsnObjectID* CPmcAsnObjectID::clone(ECode* code) const {
    CPmcAsnObjectID* copy = Pmc_MakeValue<CPmcAsnObjectID>(code);
    if (!copy) return nullptr;
    copy->m_text = m_text;
    if (copy->m_text.size() != m_text.size()) {
        copy->destroy();
        Pmc_Report(code, NPmcResult::kOutOfMemory);
        return nullptr;
    }
    copy->m_count = m_count;
    return copy;
}

ECode CPmcAsnObjectID::copy(const IPmcAsnValue* other) {
    if (!other || other->get_type() != NPmcAsnValue::kObjectID) return NPmcResult::kInvalidArgument;
    unsigned length = 0;
    const char* text = TextOf(other, &length);
    // Copying an object to itself works, because CPmcOidText::assign accepts its own text as the
    // source.
    m_text.assign(text, length);
    m_count = kUnknownCount;
    return m_text.size() == length ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
}

void CPmcAsnObjectID::clear() {
    m_text.erase(0, CPmcOidText::kToEnd);
    m_count = 0;
}

bool CPmcAsnObjectID::equals(const IPmcAsnValue* other) const {
    if (!other || other->get_type() != NPmcAsnValue::kObjectID) return false;
    unsigned length = 0;
    const char* text = TextOf(other, &length);
    // The length test guards memcmp, since TextOf may return null for an empty identifier.
    return length == m_text.size() &&
           (length == 0 || std::memcmp(text, m_text.c_str(), length) == 0);
}

// Both ids yield the IPmcAsnObjectID interface. The cast to that interface is made before the
// address becomes void*, so the caller must convert it back to exactly that type. Other ids, and a
// null out, go to the base class.
void CPmcAsnObjectID::query(unsigned id, void** out) const {
    if (out && (id == NPmcAsnValue::kObjectID ||
                id == NPmcAsnValue::kQueryClass + NPmcAsnValue::kObjectID)) {
        *out = const_cast<IPmcAsnObjectID*>(static_cast<const IPmcAsnObjectID*>(this));
    } else {
        CPmcAsnValueBase::query(id, out);
    }
}

bool CPmcAsnObjectID::is_valid() const {
    return IsValidText(m_text.c_str(), m_text.size());
}

// Reads the first component only; an empty identifier counts as 0 with success. A component above
// 2147483647 comes out negative, and 4294967295 gives -1, the same as a failure, so only the code
// tells them apart.
LONG CPmcAsnObjectID::get_long(ECode* code) const {
    if (m_text.empty()) {
        Pmc_Report(code, NPmcResult::kSuccess);
        return 0;
    }
    ECode read = NPmcResult::kSuccess;
    const ULONG value = get_element(0, &read);
    Pmc_Report(code, read);
    return read == NPmcResult::kSuccess ? static_cast<LONG>(value) : -1;
}

ECode CPmcAsnObjectID::to_text(IPmcBuffer* out) const {
    if (!out) return NPmcResult::kInvalidArgument;
    return out->assign(m_text.c_str(), m_text.size());
}

// The octets are the characters of the dotted text, not a BER encoding. The pointer leads into
// this object's own buffer and holds only until the text is next changed. TextOf, and through it
// copy, equals, compare and append, depends on this form.
const unsigned char* CPmcAsnObjectID::get_octets(unsigned* length, ECode* code) const {
    if (!length) {
        Pmc_Report(code, NPmcResult::kInvalidArgument);
        return nullptr;
    }
    *length = m_text.size();
    Pmc_Report(code, NPmcResult::kSuccess);
    return reinterpret_cast<const unsigned char*>(m_text.c_str());
}

// Replaces the whole identifier with one component. The buffer is large enough, as a 32-bit number
// has at most ten digits.
ECode CPmcAsnObjectID::set_unsigned_long(ULONG value) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
    m_text.assign(text, static_cast<unsigned>(length));
    if (m_text.size() != static_cast<unsigned>(length)) {
        m_count = kUnknownCount;
        return NPmcResult::kOutOfMemory;
    }
    m_count = 1;
    return NPmcResult::kSuccess;
}

// Null text clears the value and succeeds, whereas set_octets refuses a null pointer.
ECode CPmcAsnObjectID::set_text(const char* text) {
    if (!text) {
        clear();
        return NPmcResult::kSuccess;
    }
    const unsigned length = static_cast<unsigned>(std::strlen(text));
    m_text.assign(text, length);
    m_count = kUnknownCount;
    return m_text.size() == length ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
}

// The length is given, so the bytes need no terminator.
ECode CPmcAsnObjectID::set_octets(const unsigned char* bytes, unsigned length) {
    if (!bytes) return NPmcResult::kInvalidArgument;
    m_text.assign(reinterpret_cast<const char*>(bytes), length);
    m_count = kUnknownCount;
    return m_text.size() == length ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
}

// Counts at most once per text change and keeps the result. Since this const method may write
// m_count, threads that share one identifier need a lock even for reading.
unsigned CPmcAsnObjectID::get_count() const {
    if (m_count < 0) m_count = static_cast<int>(CountComponents(m_text.c_str(), m_text.size()));
    return static_cast<unsigned>(m_count);
}

// Sub-identifiers this value takes up as an index: its components, plus one for the leading length
// unless that is implied. "1.3.6" takes 3 when implied and 4 otherwise.
unsigned CPmcAsnObjectID::get_index_length(bool implied) const {
    return implied ? get_count() : get_count() + 1;
}

// Scans from the start of the text on each call, so reading all components in a loop takes
// quadratic time. The code separates the failures: kEmpty for no text, kNoSuchElement past the
// end, kInvalidArgument for a component that does not parse.
ULONG CPmcAsnObjectID::get_element(unsigned index, ECode* code) const {
    if (m_text.empty()) {
        Pmc_Report(code, NPmcResult::kEmpty);
        return 0xFFFFFFFF;
    }
    if (index >= get_count()) {
        Pmc_Report(code, NPmcResult::kNoSuchElement);
        return 0xFFFFFFFF;
    }
    const char* text = m_text.c_str();
    const unsigned start = ComponentStart(index);
    unsigned end = start;
    while (end < m_text.size() && text[end] != '.')
        ++end;
    ULONG value = 0;
    if (!Asn_ParseSubId(text + start, text + end, &value)) {
        Pmc_Report(code, NPmcResult::kInvalidArgument);
        return 0xFFFFFFFF;
    }
    Pmc_Report(code, NPmcResult::kSuccess);
    return value;
}

// Writes the count first and then the components, so "1.3" is added as 2.1.3, or as 1.3 when
// implied. Without the count, a reader cannot tell where this index ends and the next one begins.
ECode CPmcAsnObjectID::append_to_oid(IPmcAsnObjectID* oid, bool implied) const {
    if (!oid) return NPmcResult::kInvalidArgument;
    if (oid == static_cast<const IPmcAsnObjectID*>(this)) {
        // Written into itself: read from a copy taken before the target changes.
        ECode code = NPmcResult::kSuccess;
        // The clone is a different object from oid, so the nested call takes the normal path and
        // does not recurse again.
        IPmcAsnObjectID* source = clone(&code);
        if (!source) return code;
        code = source->append_to_oid(oid, implied);
        source->destroy();
        return code;
    }
    if (!implied) {
        if (ECode code = oid->append(ULONG{get_count()}); code != NPmcResult::kSuccess) return code;
    }
    return oid->append(static_cast<const IPmcAsnObjectID*>(this));
}

// The target is cleared before it is written, which would wipe the source if both were the same
// object; hence the clone in that case.
ECode CPmcAsnObjectID::assign_to_oid(IPmcAsnObjectID* oid, bool implied) const {
    if (!oid) return NPmcResult::kInvalidArgument;
    if (oid == static_cast<const IPmcAsnObjectID*>(this)) {
        ECode code = NPmcResult::kSuccess;
        IPmcAsnObjectID* source = clone(&code);
        if (!source) return code;
        code = source->assign_to_oid(oid, implied);
        source->destroy();
        return code;
    }
    oid->clear();
    return append_to_oid(oid, implied);
}

// The reverse of append_to_oid. It reads from oid without changing it, and the length argument
// matters only when the index is implied.
ECode CPmcAsnObjectID::assign_from_oid(const IPmcAsnObjectID* oid, bool implied, unsigned length) {
    if (!oid) return NPmcResult::kInvalidArgument;
    if (oid == static_cast<const IPmcAsnObjectID*>(this)) {
        ECode code = NPmcResult::kSuccess;
        IPmcAsnObjectID* source = clone(&code);
        if (!source) return code;
        code = assign_from_oid(source, implied, length);
        source->destroy();
        return code;
    }
    clear();
    ECode code = NPmcResult::kSuccess;
    unsigned first = 0, n = 0;
    if (implied) {
        // With no stated length an implied index runs to the end of oid, so it can only be the
        // last one there.
        n = length == NPmcAsnValue::kUnknownLength ? oid->get_count() : length;
    } else {
        const ULONG declared = oid->get_element(0, &code);
        if (code != NPmcResult::kSuccess) return code;
        // The count includes the length element, so one missing sub-identifier passes this
        // check and shows as the failing read of the last element.
        if (oid->get_count() < declared) return NPmcResult::kIndexOutOfRange;
        first = 1;
        n = declared;
    }
    // The value is built up as it is read, so after an error it holds the components read so far.
    // For "3.1.2" the count check passes, 1 and 2 are appended, and reading element 3 then fails.
    for (unsigned i = 0; i < n; ++i) {
        const ULONG element = oid->get_element(first + i, &code);
        if (code != NPmcResult::kSuccess) return code;
        if ((code = append(element)) != NPmcResult::kSuccess) return code;
    }
    return NPmcResult::kSuccess;
}

// IPmcAsnObjectID

int CPmcAsnObjectID::compare(const char* text, ECode* code) const {
    if (!text) {
        Pmc_Report(code, NPmcResult::kInvalidArgument);
        return -1;
    }
    Pmc_Report(code, NPmcResult::kSuccess);
    return Relate(m_text.c_str(), m_text.size(), text, static_cast<unsigned>(std::strlen(text)));
}

int CPmcAsnObjectID::compare(const IPmcAsnObjectID* other, ECode* code) const {
    if (!other) {
        Pmc_Report(code, NPmcResult::kInvalidArgument);
        return -1;
    }
    unsigned length = 0;
    const char* text = TextOf(other, &length);
    Pmc_Report(code, NPmcResult::kSuccess);
    return Relate(m_text.c_str(), m_text.size(), text, length);
}

ECode CPmcAsnObjectID::remove_prefix(const char* text) {
    if (!text) return NPmcResult::kInvalidArgument;
    const unsigned length = static_cast<unsigned>(std::strlen(text));
    const ERelation relation = Relate(m_text.c_str(), m_text.size(), text, length);
    if (relation == NPmcAsnObjectID::kEqual) {
        clear();
    } else if (relation == NPmcAsnObjectID::kOtherIsPrefix) {
        EraseFront(CountComponents(text, length));
    } else {
        return NPmcResult::kInvalidArgument;
    }
    return NPmcResult::kSuccess;
}

ECode CPmcAsnObjectID::remove_prefix(const IPmcAsnObjectID* other) {
    if (!other) return NPmcResult::kInvalidArgument;
    unsigned length = 0;
    const char* text = TextOf(other, &length);
    const ERelation relation = Relate(m_text.c_str(), m_text.size(), text, length);
    if (relation == NPmcAsnObjectID::kEqual) {
        clear();
    } else if (relation == NPmcAsnObjectID::kOtherIsPrefix) {
        EraseFront(other->get_count());
    } else {
        return NPmcResult::kInvalidArgument;
    }
    return NPmcResult::kSuccess;
}

// Null or empty text adds nothing and succeeds. The number of components in the new text is left
// for get_count to find.
ECode CPmcAsnObjectID::append(const char* text) {
    if (!text || *text == '\0') return NPmcResult::kSuccess;
    return AppendComponents(text, static_cast<unsigned>(std::strlen(text)), kUnknownCount);
}

ECode CPmcAsnObjectID::append(ULONG sub_id) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(sub_id));
    return AppendComponents(text, static_cast<unsigned>(length), 1);
}

ECode CPmcAsnObjectID::append(const IPmcAsnObjectID* other) {
    if (!other) return NPmcResult::kInvalidArgument;
    if (other == static_cast<const IPmcAsnObjectID*>(this)) {
        // Appended to itself: the text is copied before it grows.
        if (m_text.empty()) return NPmcResult::kSuccess;
        const CPmcString copy(m_text.c_str(), m_text.size());
        if (copy.size() != m_text.size()) return NPmcResult::kOutOfMemory;
        return AppendComponents(copy.c_str(), copy.size(), static_cast<int>(get_count()));
    }
    unsigned length = 0;
    const char* text = TextOf(other, &length);
    if (length == 0) return NPmcResult::kSuccess;
    return AppendComponents(text, length, static_cast<int>(other->get_count()));
}

// Parses the text through a temporary value of the given type, which is destroyed on success and
// on failure alike. Text that the type refuses leaves the identifier unchanged.
ECode CPmcAsnObjectID::append_index(const char* text, NPmcAsnValue::EAsnType type, bool implied) {
    if (!text) return NPmcResult::kInvalidArgument;
    ECode code = NPmcResult::kSuccess;
    IPmcAsnValue* value = NewValue(type, &code);
    if (!value) return code;
    code = value->set_text(text);
    if (code == NPmcResult::kSuccess) code = append_index(value, implied);
    value->destroy();
    return code;
}

ECode CPmcAsnObjectID::append_index(const IPmcAsnValue* value, bool implied) {
    if (!value) return NPmcResult::kInvalidArgument;
    return value->append_to_oid(this, implied);
}

IPmcAsnObjectID* CPmcAsnObjectID::split_front(unsigned n, ECode* code) {
    CPmcAsnObjectID* front = Pmc_MakeValue<CPmcAsnObjectID>(code);
    if (!front) return nullptr;
    if (ECode split = split_front(front, n); split != NPmcResult::kSuccess) {
        front->destroy();
        Pmc_Report(code, split);
        return nullptr;
    }
    return front;
}

ECode CPmcAsnObjectID::split_front(IPmcAsnObjectID* out, unsigned n) {
    if (!out) return NPmcResult::kInvalidArgument;
    CPmcString prefix;
    if (ECode code = CopyFront(n, prefix); code != NPmcResult::kSuccess) return code;
    if (ECode code = out->set_text(prefix.c_str()); code != NPmcResult::kSuccess) return code;
    EraseFront(n);
    return NPmcResult::kSuccess;
}

// Erases only after a successful read. Since 4294967295 has the same bits as the failure result,
// callers must look at the code.
ULONG CPmcAsnObjectID::detach_front(ECode* code) {
    ECode read = NPmcResult::kSuccess;
    const ULONG value = get_element(0, &read);
    Pmc_Report(code, read);
    if (read != NPmcResult::kSuccess) return 0xFFFFFFFF;
    EraseFront(1);
    return value;
}

IPmcBuffer* CPmcAsnObjectID::split_front_text(unsigned n, ECode* code) {
    IPmcBuffer* front = Pmc_NewBuffer();
    if (!front) {
        Pmc_Report(code, NPmcResult::kOutOfMemory);
        return nullptr;
    }
    if (ECode split = split_front_text(front, n); split != NPmcResult::kSuccess) {
        front->destroy();
        Pmc_Report(code, split);
        return nullptr;
    }
    // Pmc_NewBuffer takes no code argument, so success has to be reported here.
    Pmc_Report(code, NPmcResult::kSuccess);
    return front;
}

ECode CPmcAsnObjectID::split_front_text(IPmcBuffer* out, unsigned n) {
    if (!out) return NPmcResult::kInvalidArgument;
    CPmcString prefix;
    if (ECode code = CopyFront(n, prefix); code != NPmcResult::kSuccess) return code;
    if (ECode code = out->assign(prefix.c_str(), prefix.size()); code != NPmcResult::kSuccess)
        return code;
    EraseFront(n);
    return NPmcResult::kSuccess;
}

IPmcAsnValue* CPmcAsnObjectID::detach_index(NPmcAsnValue::EAsnType type, bool implied,
                                            unsigned length, ECode* code) {
    IPmcAsnValue* value = NewValue(type, code);
    if (!value) return nullptr;
    if (ECode read = detach_index(value, implied, length); read != NPmcResult::kSuccess) {
        value->destroy();
        Pmc_Report(code, read);
        return nullptr;
    }
    return value;
}

// Nothing is erased until out has read its index successfully, so a failed detach leaves the
// identifier as it was, though out may have changed.
ECode CPmcAsnObjectID::detach_index(IPmcAsnValue* out, bool implied, unsigned length) {
    if (!out) return NPmcResult::kInvalidArgument;
    if (ECode code = out->assign_from_oid(this, implied, length); code != NPmcResult::kSuccess)
        return code;
    EraseFront(implied && length != NPmcAsnValue::kUnknownLength ? length
                                                                 : out->get_index_length(implied));
    return NPmcResult::kSuccess;
}

// Removes a run of components with one adjoining dot, so that no stray dot is left behind. An
// index past the end is an error, but a count that is too large just stops at the end.
ECode CPmcAsnObjectID::erase(unsigned index, unsigned count) {
    const unsigned total = get_count();
    if (total == 0 || index >= total) return NPmcResult::kInvalidArgument;
    if (count == 0) return NPmcResult::kSuccess;
    const unsigned start = ComponentStart(index);
    if (count == NPmcAsnObjectID::kToEnd || count >= total - index) {
        if (index == 0) {
            clear();
            return NPmcResult::kSuccess;
        }
        m_text.erase(start - 1, CPmcOidText::kToEnd);  // with the dot before the run
        m_count = static_cast<int>(index);
    } else {
        m_text.erase(start, ComponentStart(index + count) - start);  // with the dot after the run
        m_count = static_cast<int>(total - count);
    }
    // Unchecked text may hold empty components; what is left of it may be no text at all.
    if (m_text.empty()) m_count = 0;
    return NPmcResult::kSuccess;
}

IPmcAsnValue* CPmcAsnObjectID::peek_index(NPmcAsnValue::EAsnType type, bool implied,
                                          ECode* code) const {
    IPmcAsnValue* value = NewValue(type, code);
    if (!value) return nullptr;
    if (ECode read = peek_index(value, implied); read != NPmcResult::kSuccess) {
        value->destroy();
        Pmc_Report(code, read);
        return nullptr;
    }
    return value;
}

// Like detach_index but without the erase, so repeated calls read the same front index. An implied
// object identifier takes all the components here, as no length can be given.
ECode CPmcAsnObjectID::peek_index(IPmcAsnValue* out, bool implied) const {
    if (!out) return NPmcResult::kInvalidArgument;
    return out->assign_from_oid(this, implied, NPmcAsnValue::kUnknownLength);
}

ECode CPmcAsnObjectID::assign_index(const IPmcAsnValue* value, bool implied) {
    if (!value) return NPmcResult::kInvalidArgument;
    return value->assign_to_oid(this, implied);
}

// Helpers

void CPmcOidText::assign(const char* text, unsigned length) {
    // The text may be this one's own: it is moved, never cleared first.
    m_length = 0;
    // With the length at zero, append writes from the start of the buffer already held, so earlier
    // storage is reused when it is large enough.
    append(text, length);
    // Reached with zero length either for an empty source or after a failed allocation. Both leave
    // proper empty text, and callers notice the failure by comparing size() with the length they
    // asked for.
    if (m_length == 0) m_text[0] = '\0';
}

// Either adds all the bytes or changes nothing. It returns no error, so callers must compare the
// size afterwards.
void CPmcOidText::append(const char* bytes, unsigned length) {
    if (length == 0) return;
    const unsigned total = m_length + length;
    if (total < m_length) return;  // past 32 bits
    // A total equal to the capacity must also grow, to leave room for the terminator. The new
    // capacity is the next multiple of kInline strictly above total: a total of 2 * kInline gives
    // 3 * kInline. It is computed in 64 bits so that a huge total is refused and does not wrap to
    // a small buffer.
    if (total >= m_capacity) {
        // The bytes may be this text's own: they are copied before the old buffer goes.
        const std::uint64_t capacity = (std::uint64_t{total} / kInline + 1) * kInline;
        if (capacity > 0xFFFFFFFFu) return;
        char* grown = new (std::nothrow) char[capacity];
        if (!grown) return;
        std::memcpy(grown, m_text, m_length);
        std::memcpy(grown + m_length, bytes, length);
        // m_text points either at the inline array or at a heap block owned by this object, and
        // only the latter may be deleted.
        if (m_text != m_inline) delete[] m_text;
        m_text = grown;
        m_capacity = static_cast<unsigned>(capacity);
    } else {
        std::memmove(m_text + m_length, bytes, length);
    }
    m_text[total] = '\0';
    m_length = total;
}

void CPmcOidText::erase(unsigned pos, unsigned count) {
    if (pos >= m_length || count == 0) return;
    // Subtracting pos, which is known to be below m_length, avoids an overflow in pos + count.
    if (count == kToEnd || count >= m_length - pos) {
        m_length = pos;
    } else {
        std::memmove(m_text + pos, m_text + pos + count, m_length - pos - count);
        m_length -= count;
    }
    m_text[m_length] = '\0';
}

unsigned CPmcAsnObjectID::ComponentStart(unsigned k) const {
    const char* text = m_text.c_str();
    unsigned offset = 0;
    for (unsigned dots = 0; dots < k; ++offset)
        dots += text[offset] == '.';
    return offset;
}

// Joins bytes to the text with a dot, but only if there is text already. The bytes must lie
// outside this object's buffer, because adding the dot may replace it. addedCount is the number of
// components in bytes, or negative if unknown.
ECode CPmcAsnObjectID::AppendComponents(const char* bytes, unsigned length, int addedCount) {
    const unsigned before = m_text.size();
    const int countBefore = m_count;
    if (before != 0) {
        m_text.append('.');
        if (m_text.size() != before + 1) return NPmcResult::kOutOfMemory;
    }
    m_text.append(bytes, length);
    if (m_text.size() != before + (before != 0) + length) {
        // Takes back the dot as well, so the identifier returns to its old text and the count kept
        // for it still holds.
        m_text.erase(before, CPmcOidText::kToEnd);
        if (before == 0) m_count = 0;
        return NPmcResult::kOutOfMemory;
    }
    // The sum is valid only if both counts are known; otherwise get_count recounts on its next
    // call.
    m_count = (countBefore < 0 || addedCount < 0) ? kUnknownCount : countBefore + addedCount;
    return NPmcResult::kSuccess;
}

ECode CPmcAsnObjectID::CopyFront(unsigned n, CPmcString& prefix) const {
    const unsigned total = get_count();
    unsigned length = 0;
    if (n >= total) {
        length = m_text.size();
    } else if (n > 0) {
        length = ComponentStart(n) - 1;
    }
    prefix.assign(m_text.c_str(), length);
    return prefix.size() == length ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
}

// erase fails only for an empty identifier or an index past the end. The guard rules out the first
// and index 0 the second, so the result can be ignored. An n above the count clears the text.
void CPmcAsnObjectID::EraseFront(unsigned n) {
    if (n == 0 || m_text.empty()) return;
    erase(0, n);
}
