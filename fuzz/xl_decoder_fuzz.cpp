// libFuzzer target of the PCL XL stream reader (xldump): any bytes, read as a job and as a
// fragment, must come back as operators or one fault, never a crash or an out-of-bounds read.
#include <cstddef>
#include <cstdint>

#include "tools/xldump/xl_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (XldMode mode : {XldMode::Job, XldMode::Fragment}) {
        XldStream stream;
        XldError error;
        if (Xld_Decode(data, size, mode, &stream, &error) == 0) {
            for (const XldOperator& op : stream.operators)
                Xld_FormatOperator(op);
        }
    }
    return 0;
}
