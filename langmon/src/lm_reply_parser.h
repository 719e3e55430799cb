// The parser of the printer's PJL status replies: text read from the port in pieces of any
// size, each reply a command line, lines of keywords and a form feed. Replies drive the port's
// status variables and the queue of job-progress records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lm {

struct LmPortContext;
struct LmStatusVariable;
struct PjlReplyCommand;

struct LmReplyState {
    uint32_t hasPending;
    char* pendingText;  // owned: the unparsed rest of the last incomplete parse
    const PjlReplyCommand* currentCommand;
    uint32_t lastResult;
    uint32_t discarding;  // an unknown or abandoned reply is thrown away to its form feed
    uint32_t modeFlags;
    uint8_t* jobInfo;  // owned while not handed over: PrintingJobInfo2 being filled
    uint32_t jobInfoSize;
    uint32_t jobFlags;
    uint32_t repeatSeen;
};
static_assert(sizeof(LmReplyState) == 64);
static_assert(offsetof(LmReplyState, lastResult) == 24 && offsetof(LmReplyState, jobInfo) == 40);
static_assert(offsetof(LmReplyState, repeatSeen) == 56);

// Answers of the dispatcher and the command handlers, and of Lm_ParsePjlReplies.
enum : int {
    PJL_REPLY_CONSUMED = 0,    // one reply taken with its form feed; call again while text remains
    PJL_REPLY_INCOMPLETE = 1,  // keep the text from the cursor for the next read
    PJL_REPLY_STOP = 2,
    PJL_REPLY_COMPLETE = 5,
    PJL_REPLY_MORE = 6,  // need more text; from Lm_ParsePjlReplies: thrown away, nothing kept
};

constexpr uint32_t kReplyModeInquiry = 0x1;
constexpr uint32_t kReplyFlagVariables = 0x80000000;  // an INFO VARIABLES reply completed

// PrintingJobInfo2: the job progress record published per job.
constexpr uint32_t kJobInfoSize = 320;
constexpr size_t kJobInfoJobId = 288;
constexpr size_t kJobInfoPages = 292;

// A carried reply longer than this is given up and thrown away to its form feed.
constexpr size_t kMaxPendingReply = 64 * 1024;

// A node of the port's jobInfoQueue: a snapshot shaped as a status variable of which the data,
// changed flag and flags are used.
struct LmJobInfoNode {
    LmStatusVariable* snapshot;
    LmJobInfoNode* next;
};

// Allocates and resets the port's reply state (false when memory runs out), and frees it.
bool Lm_CreateReplyState(LmPortContext* context);
void Lm_FreeReplyState(LmPortContext* context);
void Lm_ResetReplyState(LmPortContext* context, LmReplyState* state, bool dropJobBuffer);
// Frees every node and snapshot of the port's jobInfoQueue, keeping the data PrintingJobInfo2
// holds.
void Lm_ClearJobInfoQueue(LmPortContext* context);

// Parses one reply of text (NUL-terminated) from its start; *cursor is left where parsing
// stopped. replyFlags collects kReplyFlagVariables. With publish, a complete reply is
// published and the job buffer dropped at the reset.
int Lm_ParsePjlReplies(const char* text, const char** cursor, LmPortContext* context,
                       uint32_t* replyFlags, bool publish);

// One read of the port: put after the reply text carried from the last read, parsed reply by
// reply, and the unparsed rest carried on in the port's partialReply. Bytes from a zero on are
// not text. Answers the last answer of Lm_ParsePjlReplies (PJL_REPLY_CONSUMED when all was
// taken).
int Lm_ParseReplyRead(LmPortContext* context, const char* bytes, size_t count, uint32_t* replyFlags,
                      bool publish);

// The job-information steps of a USTATUS JOB START, END and NAME reply, for a job reported
// another way; Commit hands the record over as the job of that id.
void Lm_BeginJobInfo(LmPortContext* context);
void Lm_EndJobInfo(LmPortContext* context);
void Lm_CommitJobInfo(LmPortContext* context, uint32_t jobId);

}  // namespace lm
