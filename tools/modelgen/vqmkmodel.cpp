// vqmkmodel: writes the sample model's data files (P5000X1.DDD and its base file VQBASE.DDD)
// and the resource source of its texts into a folder; the build compiles the texts with vqrc
// and installs all three into the machine's driver folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "modelgen/sample_model.h"

namespace {

constexpr char kUsage[] =
    "usage: vqmkmodel <output folder>\n"
    "  writes the sample model's data files (P5000X1.DDD, VQBASE.DDD) and the source of its\n"
    "  texts (P5000X1R.rc.txt) into the folder\n"
    "  --help   this text\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // An option is not a folder: a mistyped one is told, not written into.
    if (argc != 2 || argv[1][0] == '-') {
        if (argc == 2)
            std::fprintf(stderr, "vqmkmodel: unknown option %s\n", argv[1]);
        else
            std::fputs("vqmkmodel: one output folder is needed\n", stderr);
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string dir = argv[1];
    const modelgen::SampleModel sample = modelgen::BuildSampleModel(true);
    const std::string rc = modelgen::SampleResourceSource(sample);
    const modelgen::Bytes rcBytes(rc.begin(), rc.end());
    if (!modelgen::WriteFile(dir + "/" + sample.modelFileName, sample.model) ||
        !modelgen::WriteFile(dir + "/" + sample.baseFileName, sample.base) ||
        !modelgen::WriteFile(dir + "/P5000X1R.rc.txt", rcBytes)) {
        std::fprintf(stderr, "vqmkmodel: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
