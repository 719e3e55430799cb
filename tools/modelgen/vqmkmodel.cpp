// vqmkmodel: writes the sample model's data files (P5000X1.DDD and its base file VQBASE.DDD)
// and the resource source of its texts into a folder; the build compiles the texts with vqrc
// and installs all three into the machine's driver folder.
#include <cstdio>
#include <string>

#include "modelgen/sample_model.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vqmkmodel <output folder>\n", stderr);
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
