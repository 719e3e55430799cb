// vqpmc's diagnostic log: named sessions format one line per message and hand it to their sinks
// (standard output, a size-limited file). One manager per process owns every session and sink;
// its session "All" holds what new sessions inherit and passes later settings on to all of
// them. A session writes nothing until its level mask is set. Where an object cannot be had,
// the manager answers null objects that write nothing, never NULL.
#pragma once

#include <cstdarg>

#include "pmc_result.h"

namespace NPmcLogging {

enum ELogLevel : unsigned {
    kError = 1,
    kWarn = 2,
    kInfo = 4,
    kDebug = 8,
    kTrace = 16,
    kAll = 31,
};

// Header flags: which fields lead each line.
constexpr unsigned kHeaderTimeStamp = 1;
constexpr unsigned kHeaderProcessId = 2;
constexpr unsigned kHeaderThreadId = 4;
constexpr unsigned kHeaderDefault = 7;

// The identifiers query_interface answers.
inline constexpr char kIdIdentity[] = "da74598a-9178-43c9-86c6-cee9988f1b7f";
inline constexpr char kIdSink[] = "13102460-7602-11d5-82f1-00e02941dfe1";
inline constexpr char kIdFileSink[] = "2fb9f6c0-7602-11d5-82f1-00e02941dfe1";
inline constexpr char kIdSession[] = "5fe5b960-6b6f-11d5-82ea-00e02941dfe1";
inline constexpr char kIdSessionImpl[] = "d638c730-6b6f-11d5-82ea-00e02941dfe1";
inline constexpr char kIdSessionGroup[] = "a1fc9560-6b6f-11d5-82ea-00e02941dfe1";
inline constexpr char kIdAllImpl[] = "34430190-6b77-11d5-82ea-00e02941dfe1";

// Sink kinds.
inline constexpr char kKindStdout[] = "stdout";
inline constexpr char kKindFile[] = "file";
inline constexpr char kKindNullStandard[] = "null_standard";
inline constexpr char kKindNullFile[] = "null_file";

// The file sink's size limit until one is set.
constexpr unsigned kDefaultSizeLimit = 0x400000;

}  // namespace NPmcLogging

// No log-message object exists; the type names what pmc_log_write's second form would take.
class IPmcLogMessage {
  protected:
    ~IPmcLogMessage() = default;
};

class IPmcLogSinkOptions {
  public:
    virtual NPmcResult::ECode query_interface(const char* id, void** out) = 0;
    // The same answers as the slot before.
    virtual NPmcResult::ECode query_interface(const char* id, void** out) const = 0;
    virtual NPmcResult::ECode reserved(void* a, void* b) = 0;
    virtual bool find(const char* key) = 0;
    virtual const char* get_value() = 0;

  protected:
    ~IPmcLogSinkOptions() = default;
};

class IPmcLogSink {
  public:
    virtual NPmcResult::ECode query_interface(const char* id, void** out) = 0;
    // The same answers as the slot before.
    virtual NPmcResult::ECode query_interface(const char* id, void** out) const = 0;
    virtual NPmcResult::ECode reserved(void* a, void* b) = 0;
    virtual void destroy() = 0;
    virtual const char* get_kind() = 0;
    virtual const char* get_name() = 0;
    virtual NPmcResult::ECode write_line(const char* line) = 0;

  protected:
    ~IPmcLogSink() = default;
};

class IPmcLogFileSink : public IPmcLogSink {
  public:
    virtual bool set_size_limit(unsigned bytes) = 0;
    // The path as Windows names it; a file already open stays open.
    virtual NPmcResult::ECode set_path(const char* path) = 0;

  protected:
    ~IPmcLogFileSink() = default;
};

class IPmcLogSinkFactory {
  public:
    virtual IPmcLogSink* create(const char* name, IPmcLogSinkOptions* options) = 0;
    virtual const char* get_kind() = 0;

  protected:
    ~IPmcLogSinkFactory() = default;
};

class IPmcLogSession {
  public:
    virtual NPmcResult::ECode query_interface(const char* id, void** out) = 0;
    // The same answers as the slot before.
    virtual NPmcResult::ECode query_interface(const char* id, void** out) const = 0;
    virtual NPmcResult::ECode reserved(void* a, void* b) = 0;
    // Sessions handed out by the manager are its own; callers do not destroy them.
    virtual void destroy() = 0;
    virtual const char* get_name() = 0;
    // The sink is lent: a session never destroys its sinks.
    virtual NPmcResult::ECode add_sink(IPmcLogSink* sink) = 0;
    virtual void set_level(unsigned mask) = 0;
    virtual unsigned get_level() = 0;
    virtual void set_indent(unsigned count) = 0;
    virtual unsigned get_indent() = 0;
    virtual NPmcResult::ECode set_header(unsigned flags) = 0;
    virtual unsigned get_header() = 0;
    virtual NPmcResult::ECode set_radix(unsigned radix) = 0;
    virtual unsigned get_radix() = 0;
    virtual NPmcResult::ECode write(unsigned level, IPmcLogMessage* message) = 0;
    virtual NPmcResult::ECode write(unsigned level, const char* format, ...) = 0;
    virtual NPmcResult::ECode write_v(unsigned level, const char* format, va_list args) = 0;

  protected:
    ~IPmcLogSession() = default;
};

class IPmcLogSessionGroup {
  public:
    virtual NPmcResult::ECode attach(IPmcLogSession* session) = 0;
    virtual IPmcLogSession* detach(IPmcLogSession* session) = 0;

  protected:
    ~IPmcLogSessionGroup() = default;
};

class IPmcLogManager {
  public:
    virtual IPmcLogSession* get_session(const char* name, IPmcLogSink* sink,
                                        NPmcResult::ECode* code) = 0;
    virtual IPmcLogSessionGroup* get_session_group(const char* name, NPmcResult::ECode* code) = 0;
    virtual IPmcLogSession* get_session(const char* name, NPmcResult::ECode* code) = 0;
    // The same lookup as the slot before get_session.
    virtual IPmcLogSessionGroup* get_session_group(const char* name,
                                                   NPmcResult::ECode* code) const = 0;
    virtual IPmcLogSink* get_sink(const char* kind, const char* name) = 0;
    virtual IPmcLogSink* find_sink(const char* name, NPmcResult::ECode* code) = 0;
    virtual NPmcResult::ECode add_factory(IPmcLogSinkFactory* factory) = 0;
    virtual void reset() = 0;

  protected:
    ~IPmcLogManager() = default;
};

// Exported by their plain names, as importers bind them.
extern "C" {
IPmcLogManager* pmc_get_log_manager();
IPmcLogSession* pmc_get_log_session(const char* name);
void pmc_set_log_level(const char* name, unsigned mask);
void pmc_set_log_header(const char* name, unsigned flags);
IPmcLogMessage* pmc_create_log_message();
}
// Looks the session up and writes under the manager's lock, so a reset on another thread
// cannot take the session away mid-write.
NPmcResult::ECode pmc_log_write(const char* name, NPmcLogging::ELogLevel level, const char* format,
                                ...);
NPmcResult::ECode pmc_log_write(const char* name, NPmcLogging::ELogLevel level,
                                IPmcLogMessage* message);
