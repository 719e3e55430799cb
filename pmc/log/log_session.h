// Log sessions: the plain session that formats and writes lines, and the "All" session that
// holds what every new session inherits and hands later settings on to every attached one.
#pragma once

#include "log/log_objects.h"
#include "pointer_array.h"

namespace pmclog {

// What every session keeps, under its lock.
struct SessionSettings {
    // With 0 no level passes the test in write_v, so a new session stays silent until a level is
    // set on it or inherited from "All".
    unsigned level = 0;
    // Counts steps of four blanks, not characters.
    unsigned indent = 0;
    unsigned header = NPmcLogging::kHeaderDefault;
    // Affects only the process and thread ids in the header, not numbers in the message.
    unsigned radix = 10;
};

// A session lives on the heap and ends only through destroy. Its lock covers the settings and the
// sink list, and is held during a whole write, so a slow sink delays other threads that use the
// same session.
class CPmcLogSession final : public IPmcLogSession {
  public:
    explicit CPmcLogSession(const char* name) : m_name(name) {}
    CPmcLogSession(const CPmcLogSession&) = delete;
    CPmcLogSession& operator=(const CPmcLogSession&) = delete;
    // Lets the manager check that the name was copied whole before it lists the session; a cut
    // name could not be found again.
    const CPmcString& name() const { return m_name; }

    NPmcResult::ECode query_interface(const char* id, void** out) override;
    NPmcResult::ECode query_interface(const char* id, void** out) const override;
    NPmcResult::ECode reserved(void*, void*) override { return NPmcResult::kNotSupported; }
    // The pointer is dead after this call, so the session must already be detached from "All" and
    // out of the manager's use.
    void destroy() override { delete this; }
    const char* get_name() override { return m_name.c_str(); }
    NPmcResult::ECode add_sink(IPmcLogSink* sink) override;
    void set_level(unsigned mask) override;
    unsigned get_level() override;
    void set_indent(unsigned count) override;
    unsigned get_indent() override;
    NPmcResult::ECode set_header(unsigned flags) override;
    unsigned get_header() override;
    NPmcResult::ECode set_radix(unsigned radix) override;
    unsigned get_radix() override;
    NPmcResult::ECode write(unsigned, IPmcLogMessage*) override {
        return NPmcResult::kNotAvailable;
    }
    NPmcResult::ECode write(unsigned level, const char* format, ...) override;
    NPmcResult::ECode write_v(unsigned level, const char* format, va_list args) override;

  private:
    // Private, so a session on the stack or a delete from outside does not compile.
    ~CPmcLogSession() = default;

    CPmcString m_name;
    SessionSettings m_settings;
    PmcPointerArray<IPmcLogSink> m_sinks;
    CPmcCriticalSection m_lock;
};

// Writes no lines itself: it is a template for new sessions and a switch for all attached ones. It
// is a member of the manager, hence the public destructor and the empty destroy.
class CPmcLogAllSession final : public IPmcLogSession, public IPmcLogSessionGroup {
  public:
    CPmcLogAllSession() : m_name("All") {}
    CPmcLogAllSession(const CPmcLogAllSession&) = delete;
    CPmcLogAllSession& operator=(const CPmcLogAllSession&) = delete;
    ~CPmcLogAllSession() = default;

    // Back to the state it starts in: nothing attached, no sinks, the default settings.
    void reset();

    NPmcResult::ECode query_interface(const char* id, void** out) override;
    NPmcResult::ECode query_interface(const char* id, void** out) const override;
    NPmcResult::ECode reserved(void*, void*) override { return NPmcResult::kNotSupported; }
    void destroy() override {}  // the manager's own part
    const char* get_name() override { return m_name.c_str(); }
    NPmcResult::ECode add_sink(IPmcLogSink* sink) override;
    void set_level(unsigned mask) override;
    unsigned get_level() override;
    void set_indent(unsigned count) override;
    unsigned get_indent() override;
    NPmcResult::ECode set_header(unsigned flags) override;
    unsigned get_header() override;
    NPmcResult::ECode set_radix(unsigned radix) override;
    unsigned get_radix() override;
    NPmcResult::ECode write(unsigned, IPmcLogMessage*) override {
        return NPmcResult::kNotAvailable;
    }
    // Text written to "All" is refused, not spread over the attached sessions; only settings and
    // sinks are passed on.
    NPmcResult::ECode write(unsigned, const char*, ...) override {
        return NPmcResult::kNotAvailable;
    }
    NPmcResult::ECode write_v(unsigned, const char*, va_list) override {
        return NPmcResult::kNotAvailable;
    }

    NPmcResult::ECode attach(IPmcLogSession* session) override;
    IPmcLogSession* detach(IPmcLogSession* session) override;

  private:
    CPmcString m_name;
    SessionSettings m_settings;
    PmcPointerArray<IPmcLogSink> m_sinks;
    // Pointers only: a session has to be detached, or this list reset, before it is destroyed.
    PmcPointerArray<IPmcLogSession> m_attached;
    // Held while calling the attached sessions, which take their own locks, so the order is this
    // lock first and then a session's; taking them the other way round could deadlock.
    CPmcCriticalSection m_lock;
};

}  // namespace pmclog
