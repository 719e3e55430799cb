// The one guard every exported entry point of the package runs its body in: no C++ exception
// may cross into a caller that is C or another runtime, so an allocation failure or any other
// exception becomes the entry's own defined failure result.
#pragma once

#include <utility>

namespace vq {

template <class R, class F>
R GuardedExport(R failure, F&& body) noexcept {
    try {
        return std::forward<F>(body)();
    } catch (...) {
        return failure;
    }
}

// For entries without a result (void exports): an exception ends the call silently.
template <class F>
void GuardedExportVoid(F&& body) noexcept {
    try {
        std::forward<F>(body)();
    } catch (...) {
    }
}

}  // namespace vq
