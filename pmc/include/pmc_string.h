// CPmcString: vqpmc's exported byte string of ANSI text, constructed and called directly by the
// library's importers, so its three fields are an exchanged layout. Its searches know the
// double-byte characters of the process's code page: a match never begins on a trail byte.
#pragma once

class CPmcString {
  public:
    // No position in results, to the end in counts.
    static const unsigned npos;
    // The shared empty text of every string that owns no buffer, so c_str() is never NULL.
    static const char* const m_pNullString;

    CPmcString();
    CPmcString(const CPmcString& other);
    CPmcString(const char* text, unsigned length);
    CPmcString(const char* text);
    ~CPmcString();

    CPmcString& operator=(const CPmcString& other);
    CPmcString& operator=(const char* text);
    CPmcString& assign(const CPmcString& other);
    CPmcString& assign(const char* text, unsigned length);
    CPmcString& assign(const char* text);

    const char* c_str() const { return m_text; }
    int compare(const CPmcString& other) const;
    int compare(const char* text) const;

    CPmcString& operator+=(const CPmcString& other);
    CPmcString& operator+=(const char* text);
    CPmcString& operator+=(char c);
    CPmcString& append(const CPmcString& other);
    CPmcString& append(const char* text);
    CPmcString& append(const char* text, unsigned length);
    CPmcString& append(char c);

    unsigned find(const char* needle, unsigned start) const;
    unsigned find(char c, unsigned start) const;
    unsigned rfind(const char* needle, unsigned start) const;
    unsigned rfind(char c) const;
    CPmcString& erase(unsigned pos, unsigned count);
    void substr(CPmcString& out, unsigned pos, unsigned count) const;

    unsigned size() const { return m_length; }
    unsigned length() const { return m_length; }
    bool empty() const { return m_length == 0; }
    bool is_mbblead(unsigned pos) const;

  private:
    friend struct CPmcStringLayout;
    void set_buffer(const char* bytes, unsigned length);
    void add_buffer(const char* bytes, unsigned length);
    void clear();

    unsigned m_length;
    unsigned m_capacity;  // buffer size with room for the NUL; 0 while m_text is m_pNullString
    char* m_text;
};
static_assert(sizeof(CPmcString) == 8 + sizeof(void*));

bool operator==(const CPmcString& a, const CPmcString& b);
bool operator==(const CPmcString& a, const char* b);
bool operator==(const char* a, const CPmcString& b);
bool operator!=(const CPmcString& a, const CPmcString& b);
bool operator!=(const CPmcString& a, const char* b);
bool operator!=(const char* a, const CPmcString& b);
bool operator<(const CPmcString& a, const CPmcString& b);
bool operator<(const CPmcString& a, const char* b);
bool operator<(const char* a, const CPmcString& b);
bool operator>(const CPmcString& a, const CPmcString& b);
bool operator>(const CPmcString& a, const char* b);
bool operator>(const char* a, const CPmcString& b);
bool operator<=(const CPmcString& a, const CPmcString& b);
bool operator<=(const CPmcString& a, const char* b);
bool operator<=(const char* a, const CPmcString& b);
bool operator>=(const CPmcString& a, const CPmcString& b);
bool operator>=(const CPmcString& a, const char* b);
bool operator>=(const char* a, const CPmcString& b);
