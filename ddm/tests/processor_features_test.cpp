// The library's own reading of the processor against the compiler's: the exports' roads and the
// linked engine's must be chosen as they were when the compiler's reader chose them.
#include <gtest/gtest.h>

#include "ddm/processor_features.h"

namespace {

#if defined(__x86_64__)
TEST(ProcessorFeatures, AnswerAsTheCompilersReaderDoes) {
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0;
    const bool avx512 =
        avx2 && __builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vl") != 0;
    const bool clockDrops = __builtin_cpu_is("skylake-avx512") != 0 ||
                            __builtin_cpu_is("cascadelake") != 0 ||
                            __builtin_cpu_is("cooperlake") != 0;
    const DdmProcessor first = Ddm_AskProcessor();
    EXPECT_EQ(first.avx2, avx2);
    EXPECT_EQ(first.avx512, avx512);
    // Only a processor with AVX-512 takes a road by its generation.
    if (avx512) {
        EXPECT_EQ(first.clockDrops, clockDrops);
    }
    const DdmProcessor again = Ddm_AskProcessor();
    EXPECT_EQ(again.avx2, first.avx2);
    EXPECT_EQ(again.avx512, first.avx512);
    EXPECT_EQ(again.clockDrops, first.clockDrops);
}
#endif

}  // namespace
