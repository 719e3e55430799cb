// CPmcString's storage and searches. The buffer grows in fixed steps up to 1024 bytes and exactly
// beyond; a string that owns nothing points at the shared empty text. Lead bytes are those of
// the process's ANSI code page (IsDBCSLeadByte), so a Shift-JIS trail byte such as 0x5C ('\')
// is never taken for a character of its own.
#include "pmc_string.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <new>

struct CPmcStringLayout {
    static_assert(offsetof(CPmcString, m_length) == 0);
    static_assert(offsetof(CPmcString, m_capacity) == 4);
    static_assert(offsetof(CPmcString, m_text) == 8);
};

namespace {

const char kNullString[1] = "";
constexpr unsigned kCapacitySteps[] = {64, 128, 256, 512, 1024};

// The buffer size for a text of `length` bytes and its NUL; 0 when that does not fit 32 bits.
unsigned CapacityFor(unsigned length) {
    for (unsigned step : kCapacitySteps)
        if (step > length) return step;
    return length + 1;  // wraps to 0 for 0xFFFFFFFF
}

int Sign(int difference) {
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

int CompareTexts(const char* a, const char* b) {
    return Sign(std::strcmp(a ? a : "", b ? b : ""));
}

}  // namespace

const unsigned CPmcString::npos = 0xFFFFFFFF;
const char* const CPmcString::m_pNullString = kNullString;

CPmcString::CPmcString() : m_length(0), m_capacity(0), m_text(const_cast<char*>(m_pNullString)) {}

CPmcString::CPmcString(const CPmcString& other) : CPmcString() {
    set_buffer(other.m_text, other.m_length);
}

CPmcString::CPmcString(const char* text, unsigned length) : CPmcString() {
    if (text) set_buffer(text, length);
}

CPmcString::CPmcString(const char* text) : CPmcString() {
    if (text) set_buffer(text, static_cast<unsigned>(std::strlen(text)));
}

CPmcString::~CPmcString() {
    clear();
}

CPmcString& CPmcString::operator=(const CPmcString& other) {
    return assign(other);
}

CPmcString& CPmcString::operator=(const char* text) {
    return assign(text);
}

CPmcString& CPmcString::assign(const CPmcString& other) {
    if (&other != this) set_buffer(other.m_text, other.m_length);
    return *this;
}

CPmcString& CPmcString::assign(const char* text, unsigned length) {
    if (text != m_text) set_buffer(text, text ? length : 0);
    return *this;
}

CPmcString& CPmcString::assign(const char* text) {
    if (text != m_text) set_buffer(text, text ? static_cast<unsigned>(std::strlen(text)) : 0);
    return *this;
}

int CPmcString::compare(const CPmcString& other) const {
    return CompareTexts(m_text, other.m_text);
}

int CPmcString::compare(const char* text) const {
    return CompareTexts(m_text, text);
}

CPmcString& CPmcString::operator+=(const CPmcString& other) {
    return append(other);
}

CPmcString& CPmcString::operator+=(const char* text) {
    return append(text);
}

CPmcString& CPmcString::operator+=(char c) {
    return append(c);
}

CPmcString& CPmcString::append(const CPmcString& other) {
    add_buffer(other.m_text, other.m_length);
    return *this;
}

CPmcString& CPmcString::append(const char* text) {
    if (text) add_buffer(text, static_cast<unsigned>(std::strlen(text)));
    return *this;
}

CPmcString& CPmcString::append(const char* text, unsigned length) {
    if (text) add_buffer(text, length);
    return *this;
}

CPmcString& CPmcString::append(char c) {
    add_buffer(&c, 1);
    return *this;
}

unsigned CPmcString::find(const char* needle, unsigned start) const {
    if (!needle || start >= m_length) return npos;
    const size_t needleLength = std::strlen(needle);
    for (unsigned pos = start; pos + needleLength <= m_length; ++pos) {
        if (pos > 0 && is_mbblead(pos - 1)) continue;
        if (std::memcmp(m_text + pos, needle, needleLength) == 0) return pos;
    }
    return npos;
}

unsigned CPmcString::find(char c, unsigned start) const {
    if (start >= m_length || c == '\0') return npos;
    for (unsigned pos = start; pos < m_length; ++pos) {
        if (m_text[pos] != c) continue;
        if (pos > 0 && is_mbblead(pos - 1)) continue;
        return pos;
    }
    return npos;
}

unsigned CPmcString::rfind(const char* needle, unsigned start) const {
    if (!needle) return npos;
    const size_t needleLength = std::strlen(needle);
    if (start == npos) {
        if (needleLength > m_length) return npos;
        start = m_length - static_cast<unsigned>(needleLength);
    }
    if (start > m_length) return npos;
    for (unsigned pos = start;; --pos) {
        if (pos > 0 && is_mbblead(pos - 1)) --pos;
        if (pos + needleLength <= m_length && std::memcmp(m_text + pos, needle, needleLength) == 0)
            return pos;
        if (pos == 0) return npos;
    }
}

unsigned CPmcString::rfind(char c) const {
    for (unsigned pos = m_length; pos-- > 0;) {
        if (m_text[pos] != c) continue;
        if (pos > 0 && is_mbblead(pos - 1)) continue;
        return pos;
    }
    return npos;
}

CPmcString& CPmcString::erase(unsigned pos, unsigned count) {
    if (m_length == 0 || pos >= m_length || count == 0) return *this;
    if (count == npos || count >= m_length - pos) {
        if (pos == 0) {
            clear();
        } else {
            m_length = pos;
            m_text[pos] = '\0';
        }
        return *this;
    }
    // The tail moves up with its NUL.
    std::memmove(m_text + pos, m_text + pos + count, m_length - pos - count + 1);
    m_length -= count;
    return *this;
}

void CPmcString::substr(CPmcString& out, unsigned pos, unsigned count) const {
    if (m_length == 0 || pos >= m_length) {
        out.clear();
        return;
    }
    const unsigned rest = m_length - pos;
    // set_buffer copies in place when out is this string.
    out.set_buffer(m_text + pos, count < rest ? count : rest);
}

bool CPmcString::is_mbblead(unsigned pos) const {
    if (pos >= m_length) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_text);
    if (!IsDBCSLeadByte(bytes[pos])) return false;
    // A run of lead-byte values pairs off from its start: the byte at pos begins a character
    // exactly when an even number of them precede it.
    unsigned run = 0;
    while (run < pos && IsDBCSLeadByte(bytes[pos - run - 1]))
        ++run;
    return run % 2 == 0;
}

void CPmcString::set_buffer(const char* bytes, unsigned length) {
    if (length == 0) {
        clear();
        return;
    }
    if (length < m_capacity) {
        std::memmove(m_text, bytes, length);
        m_text[length] = '\0';
        m_length = length;
        return;
    }
    const unsigned capacity = CapacityFor(length);
    char* buffer = capacity ? new (std::nothrow) char[capacity] : nullptr;
    if (buffer) std::memcpy(buffer, bytes, length);
    clear();
    if (!buffer) return;
    buffer[length] = '\0';
    m_text = buffer;
    m_length = length;
    m_capacity = capacity;
}

void CPmcString::add_buffer(const char* bytes, unsigned length) {
    if (length == 0) return;
    const unsigned total = m_length + length;
    if (total < m_length) return;  // past 32 bits: kept as it was, as when memory runs out
    if (total < m_capacity) {
        std::memmove(m_text + m_length, bytes, length);
        m_text[total] = '\0';
        m_length = total;
        return;
    }
    const unsigned capacity = CapacityFor(total);
    char* buffer = capacity ? new (std::nothrow) char[capacity] : nullptr;
    // A failed growth keeps what the string held: callers building a text step by step see
    // the append fail, not the text before it vanish.
    if (!buffer) return;
    std::memcpy(buffer, m_text, m_length);
    // The new bytes may be this string's own; they are read before the old buffer goes.
    std::memcpy(buffer + m_length, bytes, length);
    buffer[total] = '\0';
    clear();
    m_text = buffer;
    m_length = total;
    m_capacity = capacity;
}

void CPmcString::clear() {
    if (m_capacity != 0) delete[] m_text;
    m_text = const_cast<char*>(m_pNullString);
    m_length = 0;
    m_capacity = 0;
}

bool operator==(const CPmcString& a, const CPmcString& b) {
    return a.compare(b) == 0;
}
bool operator==(const CPmcString& a, const char* b) {
    return a.compare(b) == 0;
}
bool operator==(const char* a, const CPmcString& b) {
    return b.compare(a) == 0;
}
bool operator!=(const CPmcString& a, const CPmcString& b) {
    return a.compare(b) != 0;
}
bool operator!=(const CPmcString& a, const char* b) {
    return a.compare(b) != 0;
}
bool operator!=(const char* a, const CPmcString& b) {
    return b.compare(a) != 0;
}
bool operator<(const CPmcString& a, const CPmcString& b) {
    return a.compare(b) < 0;
}
bool operator<(const CPmcString& a, const char* b) {
    return a.compare(b) < 0;
}
bool operator<(const char* a, const CPmcString& b) {
    return b.compare(a) > 0;
}
bool operator>(const CPmcString& a, const CPmcString& b) {
    return a.compare(b) > 0;
}
bool operator>(const CPmcString& a, const char* b) {
    return a.compare(b) > 0;
}
bool operator>(const char* a, const CPmcString& b) {
    return b.compare(a) < 0;
}
bool operator<=(const CPmcString& a, const CPmcString& b) {
    return a.compare(b) <= 0;
}
bool operator<=(const CPmcString& a, const char* b) {
    return a.compare(b) <= 0;
}
bool operator<=(const char* a, const CPmcString& b) {
    return b.compare(a) >= 0;
}
bool operator>=(const CPmcString& a, const CPmcString& b) {
    return a.compare(b) >= 0;
}
bool operator>=(const CPmcString& a, const char* b) {
    return a.compare(b) >= 0;
}
bool operator>=(const char* a, const CPmcString& b) {
    return b.compare(a) <= 0;
}
