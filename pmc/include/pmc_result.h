// The result of every vqpmc operation and of the RIR interface above it: 0 success, every failure
// negative. Getters that answer a number report through a code pointer and answer -1 (0xFFFF for
// a 16-bit getter, NULL for a pointer) when they fail.
#pragma once

#include <cstdint>

namespace NPmcResult {

enum ECode : std::int32_t {
    kSuccess = 0,
    kFailed = -1,  // the object exists but is not of the asked kind, or a socket option failed
    kInvalidArgument = -2,
    kOutOfMemory = -3,
    kNoInterface = -4,
    kNotSupported = -5,
    kNotAvailable = -6,
    kNoSuchElement = -7,
    kEmpty = -8,
    kOpenFailed = -10,
    kRowOutOfRange = -11,  // a table row index past the rows read
    kSocketFailed = -201,
    kBindFailed = -202,
    kTimeout = -203,
    kReceiveFailed = -204,
    kSendFailed = -205,
    kSocketLibraryMissing = -206,
    kAnswerTooBig = -210,
    kRequestTooBig = -211,
    kCannotSplit = -212,
    kDecodeError = -250,
    kRequestIdMismatch = -251,
    kIndexOutOfRange = -401,
};
static_assert(sizeof(ECode) == 4);

}  // namespace NPmcResult
