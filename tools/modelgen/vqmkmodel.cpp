// vqmkmodel: writes the sample model's data files (P5000X1.DDD and its base file VQBASE.DDD)
// and the resource source of its texts into a folder; the build compiles the texts with vqrc
// and installs all three into the machine's driver folder. With --paper-page the model also has
// the features of the Paper tab and its margins.
#include <cstdio>
#include <cstring>
#include <string>

#include "modelgen/sample_model.h"

int main(int argc, char** argv) {
    const bool paperPage = argc == 3 && std::strcmp(argv[1], "--paper-page") == 0;
    if (argc != 2 && !paperPage) {
        std::fputs("usage: vqmkmodel [--paper-page] <output folder>\n", stderr);
        return 2;
    }
    const std::string dir = argv[argc - 1];
    modelgen::SampleCapabilities extra;
    extra.paperPageFeatures = paperPage;
    const modelgen::SampleModel sample = modelgen::BuildSampleModel(true, extra);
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
