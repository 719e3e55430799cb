// Running out of memory in the library: every allocation vqpmc makes is a nothrow new, which
// this test program replaces, so a test can let a number of them succeed and fail the rest.
#pragma once

namespace pmctest {

// While alive, the first `allowed` nothrow allocations succeed and every later one fails.
class NoMemoryAfter {
  public:
    explicit NoMemoryAfter(int allowed);
    ~NoMemoryAfter();
    NoMemoryAfter(const NoMemoryAfter&) = delete;
    NoMemoryAfter& operator=(const NoMemoryAfter&) = delete;
};

}  // namespace pmctest
