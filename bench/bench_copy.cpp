// The baseline of the settings benchmarks: the same bytes copied by memcpy behind an exported
// function of a shared library of its own. No exported call can cost less, so a setting's get
// or set is judged by how many times this it takes.
#include <cstddef>
#include <cstring>

extern "C" __attribute__((visibility("default"))) void Bench_CopyBytes(void* to, const void* from,
                                                                       std::size_t size) {
    std::memcpy(to, from, size);
}
