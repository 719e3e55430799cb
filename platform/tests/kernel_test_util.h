// Helpers shared by the kernel tests: real-time polling for a state another thread reaches.
#pragma once

#include <chrono>
#include <thread>

namespace kernel_test {

// Generous limit: the tests run in parallel on loaded machines; success returns at once.
template <class Condition>
bool Eventually(Condition condition) {
    const auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Lets other threads run for a moment, to show that something does NOT happen.
inline void RealPause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

}  // namespace kernel_test
