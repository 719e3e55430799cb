// The log manager: one per process, made the first time it is asked for (while the library
// loads), owning every session and sink by name. The library's own sessions "socket" and
// "snmp" are made at load; the SNMP and socket code writes to them by name, through the
// manager, so a reset that replaces them never leaves it holding a session that is gone.
#include <cstring>
#include <new>

#include "log/log_session.h"

using NPmcResult::ECode;
namespace L = NPmcLogging;

namespace {

using pmclog::CPmcLogAllSession;

// Registry of sessions, sinks and sink factories under one lock. Lookups compare names exactly,
// and sessions or sinks that are missing are made on demand, so a caller needs no setup step.
// Helpers whose names end in Locked expect m_lock to be held already.
class CPmcLogManager final : public IPmcLogManager {
  public:
    CPmcLogManager() {
        // The built-in factories go in first, and FactoryLocked takes the first match, so a
        // factory added later for the same kind is not reached.
        m_factories.push_back(pmclog::StdoutSinkFactory());
        m_factories.push_back(pmclog::FileSinkFactory());
        // "All" sits in the list like any other session, so get_session("All") finds it instead of
        // making a plain session of that name.
        m_sessions.push_back(&m_all);
    }
    ~CPmcLogManager() { reset(); }
    CPmcLogManager(const CPmcLogManager&) = delete;
    CPmcLogManager& operator=(const CPmcLogManager&) = delete;

    // Finds the session or creates it; the result is not NULL, because failures come back as the
    // null session with the reason in `code`. `sink` counts only when the session is created here;
    // for an existing session it is ignored.
    IPmcLogSession* get_session(const char* name, IPmcLogSink* sink, ECode* code) override {
        ECode local;
        if (!code) code = &local;
        if (!name) {
            *code = NPmcResult::kInvalidArgument;
            return pmclog::NullSession();
        }
        const CPmcSectionLock hold(m_lock);
        IPmcLogSession* session = FindLocked(name);
        *code = NPmcResult::kSuccess;
        if (!session) session = CreateLocked(name, sink, code);
        return session;
    }

    IPmcLogSession* get_session(const char* name, ECode* code) override {
        return get_session(name, nullptr, code);
    }

    // Looks up only and creates nothing. An unknown name gives kNotAvailable, and a session that
    // does not answer the group identifier gives kFailed, both with NULL. "snmp", for example, is
    // a plain session and ends in kFailed, while "All" yields its group.
    IPmcLogSessionGroup* get_session_group(const char* name, ECode* code) override {
        ECode local;
        if (!code) code = &local;
        if (!name) {
            *code = NPmcResult::kInvalidArgument;
            return pmclog::NullSessionGroup();
        }
        IPmcLogSession* session = nullptr;
        {
            const CPmcSectionLock hold(m_lock);
            session = FindLocked(name);
        }
        if (!session) {
            *code = NPmcResult::kNotAvailable;
            return nullptr;
        }
        void* group = nullptr;
        session->query_interface(L::kIdSessionGroup, &group);
        *code = group ? NPmcResult::kSuccess : NPmcResult::kFailed;
        // The cast back from void* is right only because the query stores a pointer already
        // converted to IPmcLogSessionGroup, not the address of the whole object.
        return static_cast<IPmcLogSessionGroup*>(group);
    }

    IPmcLogSessionGroup* get_session_group(const char* name, ECode* code) const override {
        // Without the cast this would pick the const overload again and call itself without end.
        return const_cast<CPmcLogManager*>(this)->get_session_group(name, code);
    }

    // Returns the sink of that name or has the factory of `kind` make it. A NULL argument gives a
    // null sink, but a kind without a factory gives NULL, so callers must be ready for both.
    IPmcLogSink* get_sink(const char* kind, const char* name) override {
        if (!kind || !name) return pmclog::NullSinkOfKind(kind);
        const CPmcSectionLock hold(m_lock);
        IPmcLogSink* sink = nullptr;
        IPmcLogSinkFactory* factory = FactoryLocked(kind);
        if (factory) {
            sink = FindSinkLocked(name);
            if (sink) {
                // Sink names are shared across kinds: if "x" already exists as another kind,
                // asking for it as a "file" sink gives the null file sink and leaves the existing
                // one alone.
                if (std::strcmp(sink->get_kind(), kind) != 0) sink = pmclog::NullSinkOfKind(kind);
            } else {
                sink = factory->create(name, nullptr);
                // The factory's null sink is kept out of the list, so a later request for the same
                // name tries again. A real sink that cannot be listed is destroyed here, since
                // nothing else would own it.
                if (sink != pmclog::NullSinkOfKind(kind) && !m_sinks.push_back(sink)) {
                    sink->destroy();
                    sink = pmclog::NullSinkOfKind(kind);
                }
            }
        }
        return sink;
    }

    IPmcLogSink* find_sink(const char* name, ECode* code) override {
        ECode local;
        if (!code) code = &local;
        if (!name) {
            *code = NPmcResult::kInvalidArgument;
            return pmclog::NullStandardSink();
        }
        IPmcLogSink* sink = nullptr;
        {
            const CPmcSectionLock hold(m_lock);
            sink = FindSinkLocked(name);
        }
        *code = NPmcResult::kSuccess;
        // An unknown name also reports kSuccess; only the returned null sink shows that nothing
        // was found.
        return sink ? sink : pmclog::NullStandardSink();
    }

    ECode add_factory(IPmcLogSinkFactory* factory) override {
        if (!factory) return NPmcResult::kInvalidArgument;
        const CPmcSectionLock hold(m_lock);
        return m_factories.push_back(factory) ? NPmcResult::kSuccess : NPmcResult::kOutOfMemory;
    }

    void reset() override {
        const CPmcSectionLock hold(m_lock);
        // The order matters: "All" drops its pointers first, then the sessions go, and the sinks
        // they point to go last. Session and sink pointers handed out earlier are invalid
        // afterwards, while the factories stay registered.
        m_all.reset();
        for (unsigned i = 0; i < m_sessions.size(); ++i)
            if (m_sessions[i] != &m_all) m_sessions[i]->destroy();
        for (unsigned i = 0; i < m_sinks.size(); ++i)
            m_sinks[i]->destroy();
        m_sessions.clear();
        m_sinks.clear();
        m_sessions.push_back(&m_all);  // the list's room is kept, so this cannot fail
    }

    // The session's write and its lookup under the manager's lock (the order is the manager's
    // lock, then the session's, then a sink's).
    ECode write_v(const char* name, unsigned level, const char* format, va_list args) {
        // Holding the lock over both lookup and write keeps a reset in another thread from
        // destroying the session in between. A missing session is created, so "snmp" comes back by
        // itself at the first write after a reset.
        const CPmcSectionLock hold(m_lock);
        ECode code = NPmcResult::kSuccess;
        IPmcLogSession* session = name ? FindLocked(name) : nullptr;
        if (!session && name) session = CreateLocked(name, nullptr, &code);
        if (!name) code = NPmcResult::kInvalidArgument;
        // The null session would answer kSuccess and hide the error from CreateLocked, so it is
        // not written to.
        if (session && session != pmclog::NullSession())
            code = session->write_v(level, format, args);
        return code;
    }

  private:
    IPmcLogSession* FindLocked(const char* name) {
        for (unsigned i = 0; i < m_sessions.size(); ++i)
            if (std::strcmp(m_sessions[i]->get_name(), name) == 0) return m_sessions[i];
        return nullptr;
    }

    // Builds a session in steps, each run only if the one before succeeded, and undoes everything
    // on failure, so a half-made session is never listed.
    IPmcLogSession* CreateLocked(const char* name, IPmcLogSink* sink, ECode* code) {
        auto* session = new (std::nothrow) pmclog::CPmcLogSession(name);
        if (!session) {
            *code = NPmcResult::kOutOfMemory;
            return pmclog::NullSession();
        }
        *code = pmclog::HoldsWhole(session->name(), name) ? NPmcResult::kSuccess
                                                          : NPmcResult::kOutOfMemory;
        // Attaching comes before the caller's sink, so the sinks of "All" come first in the output
        // order. If one of them has the same name as the caller's sink, that one is kept.
        if (*code == NPmcResult::kSuccess) *code = m_all.attach(session);
        if (*code == NPmcResult::kSuccess && sink) *code = session->add_sink(sink);
        if (*code == NPmcResult::kSuccess && !m_sessions.push_back(session))
            *code = NPmcResult::kOutOfMemory;
        if (*code != NPmcResult::kSuccess) {
            // Detach before destroy, or "All" would keep a pointer to a deleted session. If the
            // session was never attached, detach finds nothing and changes nothing.
            m_all.detach(session);
            session->destroy();
            return pmclog::NullSession();
        }
        return session;
    }

    IPmcLogSink* FindSinkLocked(const char* name) {
        for (unsigned i = 0; i < m_sinks.size(); ++i)
            if (std::strcmp(m_sinks[i]->get_name(), name) == 0) return m_sinks[i];
        return nullptr;
    }

    IPmcLogSinkFactory* FactoryLocked(const char* kind) {
        for (unsigned i = 0; i < m_factories.size(); ++i)
            if (std::strcmp(m_factories[i]->get_kind(), kind) == 0) return m_factories[i];
        return nullptr;
    }

    CPmcCriticalSection m_lock;
    CPmcLogAllSession m_all;
    PmcPointerArray<IPmcLogSession> m_sessions;
    PmcPointerArray<IPmcLogSink> m_sinks;
    // Not owned: reset and the destructor leave the factories alone, so an added factory must
    // outlive its use here.
    PmcPointerArray<IPmcLogSinkFactory> m_factories;
};

// Made once, also when threads ask together; ended at process end after the library's other
// statics, which are made after it.
CPmcLogManager& Manager() {
    static CPmcLogManager manager;
    return manager;
}

// The library's own sessions exist from its load on.
struct LibrarySessions {
    // Asking by name is enough to create a session; the results are dropped because the manager
    // owns them.
    LibrarySessions() {
        pmc_get_log_session("socket");
        pmc_get_log_session("snmp");
    }
} g_librarySessions;

}  // namespace

IPmcLogManager* pmc_get_log_manager() {
    return &Manager();
}

// With no code passed, failure shows only as the null session, so the helpers below can use the
// result without a check.
IPmcLogSession* pmc_get_log_session(const char* name) {
    return Manager().get_session(name, nullptr, nullptr);
}

void pmc_set_log_level(const char* name, unsigned mask) {
    // For "All" this changes every attached session and what later ones inherit; for a NULL name
    // it lands on the null session and has no effect.
    pmc_get_log_session(name)->set_level(mask);
}

void pmc_set_log_header(const char* name, unsigned flags) {
    pmc_get_log_session(name)->set_header(flags);
}

ECode pmc_log_write(const char* name, NPmcLogging::ELogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Goes through the manager's write_v rather than a session pointer, so the session cannot
    // vanish between lookup and write.
    ECode code = Manager().write_v(name, level, format, args);
    va_end(args);
    return code;
}

ECode pmc_log_write(const char* name, NPmcLogging::ELogLevel level, IPmcLogMessage* message) {
    return pmc_get_log_session(name)->write(level, message);
}

IPmcLogMessage* pmc_create_log_message() {
    return nullptr;
}
