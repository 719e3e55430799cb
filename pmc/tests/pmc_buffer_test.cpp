// IPmcBuffer and the result codes every operation reports.
#include <gtest/gtest.h>

#include <string>

#include "buffer_object.h"
#include "no_memory.h"
#include "pmc_result.h"

namespace {

using namespace NPmcResult;

// Pins the numbers of the result codes and checks how IPmcBuffer assigns, appends, compares,
// clones and behaves when memory runs out. The tests hold buffers in a unique_ptr whose deleter
// calls destroy(), so a buffer is released even when an assertion ends a test early. Failures of
// allocation come from a NoMemoryAfter guard, which acts only while it is in scope.
struct BufferDeleter {
    void operator()(IPmcBuffer* b) const { b->destroy(); }
};
using Buffer = std::unique_ptr<IPmcBuffer, BufferDeleter>;

// EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
// returning void.
Buffer NewBuffer() {
    IPmcBuffer* b = Pmc_NewBuffer();
    EXPECT_NE(b, nullptr);
    return Buffer(b);
}

// An empty buffer has a null data(), which is mapped to an empty string here.
std::string Contents(const IPmcBuffer& b) {
    return b.data() ? std::string(b.data(), b.size()) : std::string();
}

// The numbers are written out because the sequence has gaps, such as -8 followed by -10, and a
// code that shifted would otherwise go unnoticed.
TEST(PmcResult, CodesHaveTheirNumbers) {
    const struct {
        ECode code;
        int value;
    } cases[] = {{kSuccess, 0},
                 {kFailed, -1},
                 {kInvalidArgument, -2},
                 {kOutOfMemory, -3},
                 {kNoInterface, -4},
                 {kNotSupported, -5},
                 {kNotAvailable, -6},
                 {kNoSuchElement, -7},
                 {kEmpty, -8},
                 {kOpenFailed, -10},
                 {kRowOutOfRange, -11},
                 {kSocketFailed, -201},
                 {kBindFailed, -202},
                 {kTimeout, -203},
                 {kReceiveFailed, -204},
                 {kSendFailed, -205},
                 {kSocketLibraryMissing, -206},
                 {kAnswerTooBig, -210},
                 {kRequestTooBig, -211},
                 {kCannotSplit, -212},
                 {kDecodeError, -250},
                 {kRequestIdMismatch, -251},
                 {kIndexOutOfRange, -401}};
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(c.code), c.value);
}

TEST(PmcBuffer, EmptyHoldsNoCopy) {
    Buffer b = NewBuffer();
    EXPECT_EQ(b->data(), nullptr);
    EXPECT_EQ(b->size(), 0u);
    EXPECT_TRUE(b->equals(""));
    EXPECT_TRUE(b->equals("", 0));
    // The casts choose between the text and buffer overloads, as a bare nullptr would fit both. A
    // null argument is not equal even to an empty buffer.
    EXPECT_FALSE(b->equals(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(b->equals(static_cast<const IPmcBuffer*>(nullptr)));
}

TEST(PmcBuffer, KeepsANulAfterItsBytes) {
    Buffer b = NewBuffer();
    // The length is explicit because the text form stops at the first NUL: these five bytes would
    // be taken as "ab".
    ASSERT_EQ(b->assign("ab\0cd", 5), kSuccess);
    EXPECT_EQ(b->size(), 5u);
    EXPECT_EQ(b->data()[5], '\0');
    EXPECT_TRUE(b->equals("ab\0cd", 5));
    EXPECT_FALSE(b->equals("ab"));
    ASSERT_EQ(b->assign("text"), kSuccess);
    EXPECT_STREQ(b->data(), "text");
    // Assigning null text is a success that empties the buffer, not an invalid argument.
    EXPECT_EQ(b->assign(static_cast<const char*>(nullptr)), kSuccess);
    EXPECT_EQ(b->data(), nullptr);
}

TEST(PmcBuffer, AssignOfNothingEmpties) {
    Buffer b = NewBuffer();
    ASSERT_EQ(b->assign("full"), kSuccess);
    // A length of 0 counts as nothing even with a valid pointer, and data() goes back to null as
    // in a new buffer.
    EXPECT_EQ(b->assign("x", 0), kSuccess);
    EXPECT_EQ(b->size(), 0u);
    EXPECT_EQ(b->data(), nullptr);
    ASSERT_EQ(b->assign("y"), kSuccess);
    EXPECT_FALSE(b->equals("y", 0));
}

TEST(PmcBuffer, Appends) {
    Buffer b = NewBuffer(), other = NewBuffer();
    ASSERT_EQ(other->assign("!"), kSuccess);
    EXPECT_EQ(b->append("ab"), kSuccess);
    EXPECT_EQ(b->append("cd", 1), kSuccess);
    EXPECT_EQ(b->append(other.get()), kSuccess);
    EXPECT_EQ(b->append(static_cast<const char*>(nullptr)), kSuccess);
    EXPECT_EQ(b->append(static_cast<const IPmcBuffer*>(nullptr)), kSuccess);
    EXPECT_EQ(b->append("zz", 0), kSuccess);
    // "ab", "c" and "!" have made "abc!", and the null and zero-length appends changed nothing.
    // Appending the buffer to itself doubles it to eight bytes, so the source has to stay readable
    // while the buffer grows.
    EXPECT_EQ(b->append(b.get()), kSuccess);  // its own bytes
    EXPECT_STREQ(b->data(), "abc!abc!");
    EXPECT_TRUE(b->equals(std::string("abc!abc!").c_str()));
}

TEST(PmcBuffer, KeepsItsContentsWhenMemoryRunsOut) {
    Buffer b = NewBuffer();
    ASSERT_EQ(b->assign("kept"), kSuccess);
    {
        // With no allocation allowed, both calls have to report the failure and leave the old
        // bytes and size as they were.
        pmctest::NoMemoryAfter none(0);
        EXPECT_EQ(b->assign("other"), kOutOfMemory);
        EXPECT_EQ(b->append("more"), kOutOfMemory);
    }
    EXPECT_EQ(Contents(*b), "kept");
}

TEST(PmcBuffer, Clones) {
    Buffer b = NewBuffer();
    ASSERT_EQ(b->assign("copy me"), kSuccess);
    IPmcBuffer* copy = nullptr;
    ASSERT_EQ(b->clone(&copy), kSuccess);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->equals(b.get()));
    // Equal contents at different addresses: the clone has its own bytes. It is a raw pointer, so
    // the test destroys it itself.
    EXPECT_NE(copy->data(), b->data());
    copy->destroy();

    // Neither the object nor its copy of the bytes: no clone, and the caller hears why.
    for (int allowed : {0, 1}) {
        pmctest::NoMemoryAfter limit(allowed);
        // A non-null marker that is never dereferenced: the check for null below then proves that
        // a failed clone clears the caller's pointer.
        copy = reinterpret_cast<IPmcBuffer*>(&b);
        EXPECT_EQ(b->clone(&copy), kOutOfMemory) << allowed;
        EXPECT_EQ(copy, nullptr);
    }
}

}  // namespace
