// Log sessions and the layout of a log line: a header of fixed columns (time stamp, process id,
// thread id, session name, level word), the indent and the message, cut at 1024 characters.
// A session writes to its sinks in the order they were added while it holds its lock, so lines
// of one session never interleave.
#include "log/log_session.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

using NPmcResult::ECode;
namespace L = NPmcLogging;

namespace pmclog {
namespace {

// Counts characters without the terminator, for which Line keeps one extra byte.
constexpr unsigned kLineMax = 1024;
constexpr unsigned kIndentStep = 4;

struct LevelWord {
    unsigned level;
    const char* word;
};
// Each word is seven characters with its comma and blank, so messages line up whatever the level.
constexpr LevelWord kLevelWords[] = {
    {L::kError, "Error, "}, {L::kWarn, "Warn , "},  {L::kInfo, "Info , "},
    {L::kDebug, "Debug, "}, {L::kTrace, "Trace, "}, {L::kAll, "All  , "},
};

// A line being built: appends are cut where the line is full.
class Line {
  public:
    void append(const char* text, size_t length) {
        // With 1020 characters used, room is 4, so a ten-character text loses its last six.
        const size_t room = kLineMax - m_used;
        if (length > room) length = room;
        std::memcpy(m_text + m_used, text, length);
        m_used += length;
        m_text[m_used] = '\0';
    }
    void append(const char* text) { append(text, std::strlen(text)); }
    void blanks(size_t count) {
        // Stopping at the full line bounds the work, however large an indent was set.
        while (count > 0 && m_used < kLineMax) {
            m_text[m_used++] = ' ';
            --count;
        }
        m_text[m_used] = '\0';
    }
    void format_v(const char* format, va_list args) {
        if (m_used >= kLineMax) return;
        // The size includes the terminator. vsnprintf returns the length it wanted, not what it
        // wrote, so the count is capped below: with 70 used and a 2000-character message, 954 are
        // added and the line ends at 1024.
        int n = std::vsnprintf(m_text + m_used, kLineMax - m_used + 1, format, args);
        if (n > 0)
            m_used += static_cast<size_t>(n) < kLineMax - m_used ? static_cast<size_t>(n)
                                                                 : kLineMax - m_used;
        // On a formatting error m_used has not moved, so this cuts off whatever was partly
        // written.
        m_text[m_used] = '\0';
    }
    const char* text() const { return m_text; }

  private:
    char m_text[kLineMax + 1] = {};
    size_t m_used = 0;
};

// An id that is switched off still takes its eight columns. For id 4660, radix 16 gives "00001234"
// and radix 10 gives "4660" after four blanks.
void AppendId(Line* line, bool shown, DWORD id, unsigned radix) {
    if (!shown) {
        line->blanks(8);
    } else {
        char text[16];
        if (radix == 16)
            std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(id));
        else
            std::snprintf(text, sizeof text, "%8d", static_cast<int>(id));
        line->append(text);
    }
    line->append(", ");
}

// The columns are 23 for the stamp, 8 for each id and 16 for the name, each followed by a comma
// and a blank, then the 7 of the level word. The message or its indent therefore usually starts
// after 70 characters.
void BuildHeader(Line* line, const SessionSettings& s, const char* name, unsigned level) {
    if (s.header & L::kHeaderTimeStamp) {
        SYSTEMTIME t;
        GetLocalTime(&t);
        char stamp[64];
        std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d:%03d", t.wYear, t.wMonth,
                      t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
        line->append(stamp);
    } else {
        // The same width as the stamp, which is 10 for the date, 8 for the time, 3 for the
        // milliseconds and 2 separators.
        line->blanks(23);
    }
    line->append(", ");
    AppendId(line, (s.header & L::kHeaderProcessId) != 0, GetCurrentProcessId(), s.radix);
    AppendId(line, (s.header & L::kHeaderThreadId) != 0, GetCurrentThreadId(), s.radix);
    char column[24];
    // Pads and cuts to exactly 16: "snmp" gets twelve blanks, and a longer name loses its tail in
    // the line only, not in lookups.
    std::snprintf(column, sizeof column, "%-16.16s", name);
    line->append(column);
    line->append(", ");
    // The level must equal a table entry as a whole; a combination that is not in the table gets
    // no word, and its message starts seven columns earlier.
    for (const LevelWord& word : kLevelWords)
        if (word.level == level) line->append(word.word);
}

// A sink of that name already in the list.
bool HasSinkNamed(const PmcPointerArray<IPmcLogSink>& sinks, const char* name) {
    for (unsigned i = 0; i < sinks.size(); ++i)
        if (std::strcmp(sinks[i]->get_name(), name) == 0) return true;
    return false;
}

bool IsRadix(unsigned radix) {
    return radix == 10 || radix == 16;
}

}  // namespace

// ---- Plain session -------------------------------------------------------------------------

ECode CPmcLogSession::query_interface(const char* id, void** out) {
    IPmcLogSession* session = this;
    return AnswerQuery(
        id, out, {{L::kIdIdentity, session}, {L::kIdSession, session}, {L::kIdSessionImpl, this}});
}

ECode CPmcLogSession::query_interface(const char* id, void** out) const {
    return const_cast<CPmcLogSession*>(this)->query_interface(id, out);
}

// A sink whose name is already present is skipped and reported as success. The session keeps just
// the pointer, so the sink has to stay alive as long as the session may write.
ECode CPmcLogSession::add_sink(IPmcLogSink* sink) {
    if (!sink) return NPmcResult::kInvalidArgument;
    const CPmcSectionLock hold(m_lock);
    ECode code = NPmcResult::kSuccess;
    if (!HasSinkNamed(m_sinks, sink->get_name()) && !m_sinks.push_back(sink))
        code = NPmcResult::kOutOfMemory;
    return code;
}

// The mask selects by bits: write_v lets a level through when it shares at least one bit with it,
// and 0 silences the session.
void CPmcLogSession::set_level(unsigned mask) {
    const CPmcSectionLock hold(m_lock);
    m_settings.level = mask;
}

unsigned CPmcLogSession::get_level() {
    const CPmcSectionLock hold(m_lock);
    return m_settings.level;
}

void CPmcLogSession::set_indent(unsigned count) {
    // Only the count is kept: the indent is written as blanks up to what the line can hold.
    const CPmcSectionLock hold(m_lock);
    m_settings.indent = count;
}

unsigned CPmcLogSession::get_indent() {
    const CPmcSectionLock hold(m_lock);
    return m_settings.indent;
}

ECode CPmcLogSession::set_header(unsigned flags) {
    const CPmcSectionLock hold(m_lock);
    m_settings.header = flags;
    return NPmcResult::kSuccess;
}

unsigned CPmcLogSession::get_header() {
    const CPmcSectionLock hold(m_lock);
    return m_settings.header;
}

ECode CPmcLogSession::set_radix(unsigned radix) {
    // Checked before anything is stored, so a refused value leaves the old radix in force.
    if (!IsRadix(radix)) return NPmcResult::kInvalidArgument;
    const CPmcSectionLock hold(m_lock);
    m_settings.radix = radix;
    return NPmcResult::kSuccess;
}

unsigned CPmcLogSession::get_radix() {
    const CPmcSectionLock hold(m_lock);
    return m_settings.radix;
}

ECode CPmcLogSession::write(unsigned level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The variable arguments are handled in write_v alone, so both ways of writing filter and
    // format alike.
    ECode code = write_v(level, format, args);
    va_end(args);
    return code;
}

// Formats once and hands the same text to each sink, because a va_list cannot be walked again
// after vsnprintf has used it. A level that is filtered out counts as success.
ECode CPmcLogSession::write_v(unsigned level, const char* format, va_list args) {
    const CPmcSectionLock hold(m_lock);
    ECode result = NPmcResult::kSuccess;
    // Tested before the line is built, so a silenced level costs no time stamp and no formatting.
    if ((level & m_settings.level) != 0) {
        Line line;
        BuildHeader(&line, m_settings, m_name.c_str(), level);
        // Widened before multiplying, so a huge indent does not wrap around in a 64-bit build; an
        // indent of 3 gives 12 blanks.
        line.blanks(static_cast<size_t>(m_settings.indent) * kIndentStep);
        if (format)
            line.format_v(format, args);
        else
            line.append("(client was about to output null message...)");
        for (unsigned i = 0; i < m_sinks.size(); ++i) {
            ECode code = m_sinks[i]->write_line(line.text());
            // A failing sink does not stop the ones after it; the code returned is that of the
            // last failure.
            if (code != NPmcResult::kSuccess) result = code;
        }
    }
    return result;
}

// ---- "All" ---------------------------------------------------------------------------------

void CPmcLogAllSession::reset() {
    const CPmcSectionLock hold(m_lock);
    m_settings = SessionSettings{};
    m_sinks.clear();
    m_attached.clear();
}

ECode CPmcLogAllSession::query_interface(const char* id, void** out) {
    // The two bases lie at different addresses within the object, so each pointer is converted
    // before it becomes void*. The identity is the session base, the same one that kIdSession
    // gives.
    IPmcLogSession* session = this;
    IPmcLogSessionGroup* group = this;
    return AnswerQuery(id, out,
                       {{L::kIdIdentity, session},
                        {L::kIdSession, session},
                        {L::kIdSessionImpl, this},
                        {L::kIdSessionGroup, group},
                        {L::kIdAllImpl, this}});
}

ECode CPmcLogAllSession::query_interface(const char* id, void** out) const {
    return const_cast<CPmcLogAllSession*>(this)->query_interface(id, out);
}

// Adds the sink for future sessions and passes it to the attached ones. If an attached session
// fails, the rest still get it and the sink stays listed here, so an error can mean a partial
// result. A name already listed here changes nothing in the attached sessions.
ECode CPmcLogAllSession::add_sink(IPmcLogSink* sink) {
    if (!sink) return NPmcResult::kInvalidArgument;
    const CPmcSectionLock hold(m_lock);
    ECode result = NPmcResult::kSuccess;
    if (!HasSinkNamed(m_sinks, sink->get_name())) {
        if (!m_sinks.push_back(sink)) {
            result = NPmcResult::kOutOfMemory;
        } else {
            for (unsigned i = 0; i < m_attached.size(); ++i) {
                ECode code = m_attached[i]->add_sink(sink);
                if (code != NPmcResult::kSuccess) result = code;
            }
        }
    }
    return result;
}

// Overwrites levels set on single sessions; a level set on one session afterwards holds until the
// next call here.
void CPmcLogAllSession::set_level(unsigned mask) {
    // The lock stays held while the attached sessions are changed, so a session attached meanwhile
    // gets either the old value and then the new one, or the new one at once.
    const CPmcSectionLock hold(m_lock);
    m_settings.level = mask;
    for (unsigned i = 0; i < m_attached.size(); ++i)
        m_attached[i]->set_level(mask);
}

unsigned CPmcLogAllSession::get_level() {
    const CPmcSectionLock hold(m_lock);
    return m_settings.level;
}

void CPmcLogAllSession::set_indent(unsigned count) {
    const CPmcSectionLock hold(m_lock);
    m_settings.indent = count;
    for (unsigned i = 0; i < m_attached.size(); ++i)
        m_attached[i]->set_indent(count);
}

unsigned CPmcLogAllSession::get_indent() {
    const CPmcSectionLock hold(m_lock);
    return m_settings.indent;
}

ECode CPmcLogAllSession::set_header(unsigned flags) {
    const CPmcSectionLock hold(m_lock);
    m_settings.header = flags;
    for (unsigned i = 0; i < m_attached.size(); ++i)
        m_attached[i]->set_header(flags);
    return NPmcResult::kSuccess;
}

unsigned CPmcLogAllSession::get_header() {
    const CPmcSectionLock hold(m_lock);
    return m_settings.header;
}

ECode CPmcLogAllSession::set_radix(unsigned radix) {
    // Stored unchecked; the attached sessions refuse what they cannot use.
    const CPmcSectionLock hold(m_lock);
    m_settings.radix = radix;
    for (unsigned i = 0; i < m_attached.size(); ++i)
        m_attached[i]->set_radix(radix);
    return NPmcResult::kSuccess;
}

unsigned CPmcLogAllSession::get_radix() {
    const CPmcSectionLock hold(m_lock);
    return m_settings.radix;
}

// Gives a new session the current settings and sinks, then lists it for later changes. A session
// that is already attached is left as it is and reported as success.
ECode CPmcLogAllSession::attach(IPmcLogSession* session) {
    if (!session) return NPmcResult::kInvalidArgument;
    const CPmcSectionLock hold(m_lock);
    ECode code = NPmcResult::kSuccess;
    // An index equal to the size means not found.
    if (m_attached.index_of(session) == m_attached.size()) {
        session->set_level(m_settings.level);
        session->set_header(m_settings.header);
        // The result is dropped on purpose of the flow: if a radix other than 10 or 16 is stored
        // here, the new session refuses it and keeps its own default.
        session->set_radix(m_settings.radix);
        session->set_indent(m_settings.indent);
        for (unsigned i = 0; i < m_sinks.size() && code == NPmcResult::kSuccess; ++i)
            code = session->add_sink(m_sinks[i]);
        // Listed last, so a failure leaves the session unattached. It may hold some of the sinks
        // by then, which is why the manager discards it.
        if (code == NPmcResult::kSuccess && !m_attached.push_back(session))
            code = NPmcResult::kOutOfMemory;
    }
    return code;
}

// Hands the session back without destroying it or taking away its settings or sinks; NULL or an
// unknown session gives NULL.
IPmcLogSession* CPmcLogAllSession::detach(IPmcLogSession* session) {
    const CPmcSectionLock hold(m_lock);
    const unsigned index = session ? m_attached.index_of(session) : m_attached.size();
    IPmcLogSession* found = index < m_attached.size() ? m_attached.remove_at(index) : nullptr;
    return found;
}

// ---- The null session ----------------------------------------------------------------------

namespace {

// Stands in for both a session and a group, so callers can go on without checking for NULL. It has
// no data, so threads can share it without a lock, and it reports success for writes that go
// nowhere.
class NullSessionObject final : public IPmcLogSession, public IPmcLogSessionGroup {
  public:
    ECode query_interface(const char* id, void** out) override {
        IPmcLogSession* session = this;
        IPmcLogSessionGroup* group = this;
        return AnswerQuery(
            id, out,
            {{L::kIdIdentity, session}, {L::kIdSession, session}, {L::kIdSessionGroup, group}});
    }
    ECode query_interface(const char* id, void** out) const override {
        return const_cast<NullSessionObject*>(this)->query_interface(id, out);
    }
    ECode reserved(void*, void*) override { return NPmcResult::kNotSupported; }
    void destroy() override {}
    const char* get_name() override { return "null_session"; }
    ECode add_sink(IPmcLogSink*) override { return NPmcResult::kSuccess; }
    void set_level(unsigned) override {}
    unsigned get_level() override { return 0; }
    void set_indent(unsigned) override {}
    unsigned get_indent() override { return 0; }
    ECode set_header(unsigned) override { return NPmcResult::kSuccess; }
    unsigned get_header() override { return 0; }
    ECode set_radix(unsigned) override { return NPmcResult::kSuccess; }
    unsigned get_radix() override { return 10; }
    ECode write(unsigned, IPmcLogMessage*) override { return NPmcResult::kSuccess; }
    ECode write(unsigned, const char*, ...) override { return NPmcResult::kSuccess; }
    ECode write_v(unsigned, const char*, va_list) override { return NPmcResult::kSuccess; }
    ECode attach(IPmcLogSession*) override { return NPmcResult::kSuccess; }
    IPmcLogSession* detach(IPmcLogSession*) override { return nullptr; }
};

// Initialised at compile time, so it is ready even for code that runs in the constructors of other
// static objects.
constinit NullSessionObject g_nullSession;

}  // namespace

IPmcLogSession* NullSession() {
    return &g_nullSession;
}

IPmcLogSessionGroup* NullSessionGroup() {
    // The same object as NullSession gives, seen through its other base, so the two pointers may
    // differ in address.
    return &g_nullSession;
}

}  // namespace pmclog
