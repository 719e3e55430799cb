// The resource compiler as the build runs it: a sound source gives a container the layer
// loads; a faulty source stops the build with an error and leaves no output behind.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <windows.h>

#include "build_paths.h"
#include "machine_test.h"
#include "plat/machine.h"

namespace {

class ResourceCompiler : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        std::filesystem::create_directories(Root() + "/c");
    }
    // Runs vqrc on `source`; answers its exit status.
    int Compile(const std::string& source, const std::string& output) {
        std::string in = Root() + "/c/src.rc.txt";
        std::ofstream(in, std::ios::binary) << source;
        std::string command =
            std::string(VQ_VQRC_PATH) + " '" + in + "' '" + output + "' 2>/dev/null";
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(ResourceCompiler, CompilesEscapesAndRawDataIntoALoadableContainer) {
    std::ofstream(Root() + "/c/raw.bin", std::ios::binary) << "abc";
    ASSERT_EQ(Compile("// comment\n# comment\n\nSTRING 7 \"a\\tb \\\"c\\\" \\u20ac \\x41\"\r\n"
                      "RCDATA 6 260 raw.bin\n",
                      Root() + "/c/out.xrs"),
              0);
    HMODULE module = LoadLibraryExW(u"C:\\out.xrs", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << GetLastError();
    WCHAR text[32];
    ASSERT_EQ(LoadStringW(module, 7, text, 32), 11);
    EXPECT_EQ(std::u16string(text), u"a\tb \"c\" \u20ac A");
    HRSRC raw = FindResourceW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(260));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(SizeofResource(module, raw), 3u);
}

TEST_F(ResourceCompiler, RefusesFaultySources) {
    const char* sources[] = {
        "STRING 1 \"a\"\nSTRING 1 \"b\"\n",  // defined twice
        "STRING 65536 \"a\"\n",              // id beyond 16 bits
        "STRING x \"a\"\n",
        "STRING 1 \"unterminated\n",
        "STRING 1 \"a\" trailing\n",
        "STRING 1 \"bad \\q escape\"\n",
        "STRING 1 \"bad \\x4 escape\"\n",
        "STRING 1 \"\xc3\x28 bad UTF-8\"\n",
        "STRING 1 \"\xed\xa0\x80 surrogate\"\n",
        "RCDATA 1 missing.bin\n",
        "RCDATA 1 6 raw.bin\n",  // type 6 is the string table's
        "ICON 1 a.ico\n",
        "DIALOGEX 1 0 0 10 10\nCAPTION \"no end\"\n",
        "DIALOGEX 1 0 0 10\nEND\n",  // a size missing
        "DIALOGEX 1 0 0 10 10\nSTYLE WS_CHILD|WS_NOSUCH\nEND\n",
        "DIALOGEX 1 0 0 10 10\nSTYLE WS_CHILD||WS_VISIBLE\nEND\n",
        "DIALOGEX 1 0 0 10 40000\nEND\n",                                // beyond 16 bits
        "DIALOGEX 1 0 0 10 10\nCONTROL \"x\" 5 Button 0 0 0 10\nEND\n",  // a size missing
        "DIALOGEX 1 0 0 10 10\nMENU 3\nEND\n",
        "DIALOGEX 1 0 0 10 10\nEND\nDIALOGEX 1 0 0 10 10\nEND\n",  // defined twice
    };
    std::ofstream(Root() + "/c/raw.bin") << "x";
    for (const char* source : sources) {
        std::string out = Root() + "/c/bad.xrs";
        EXPECT_EQ(Compile(source, out), 1) << source;
        EXPECT_FALSE(std::filesystem::exists(out)) << source;
    }
}

}  // namespace
