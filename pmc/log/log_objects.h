// The logging objects inside vqpmc: the sink and session classes, the null objects that stand in
// where an object cannot be had, and the answer to an interface query by its identifier.
#pragma once

#include <initializer_list>

#include "pmc_lock.h"
#include "pmc_log.h"
#include "pmc_string.h"

namespace pmclog {

struct InterfaceEntry {
    const char* id;
    void* object;
};

// The object of the identifier among the entries; -2 for NULLs, -4 (and NULL) for another.
NPmcResult::ECode AnswerQuery(const char* id, void** out,
                              std::initializer_list<InterfaceEntry> entries);

// True when the CPmcString holds all of the text (its allocation did not fail).
bool HoldsWhole(const CPmcString& s, const char* text);

// The static null objects; their destroy does nothing.
IPmcLogSink* NullStandardSink();
IPmcLogFileSink* NullFileSink();
IPmcLogSession* NullSession();
IPmcLogSessionGroup* NullSessionGroup();

// The null sink of a kind: the file one for "file", the standard one otherwise.
IPmcLogSink* NullSinkOfKind(const char* kind);

// The manager's two factories, static like the null objects.
IPmcLogSinkFactory* StdoutSinkFactory();
IPmcLogSinkFactory* FileSinkFactory();

}  // namespace pmclog
