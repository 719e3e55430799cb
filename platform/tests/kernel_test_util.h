// Shared by the kernel tests: how long a test waits for the threads it steers to block before
// it fails. Generous, as the tests run in parallel on loaded machines; a wait that is met
// returns at once.
#pragma once

namespace kernel_test {

constexpr int kBlockLimitMs = 10000;

}  // namespace kernel_test
