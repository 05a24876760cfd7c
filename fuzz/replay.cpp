// Runs the fuzzer's checks over the files named on the command line, with
// no fuzzing engine, so that every build, by any compiler, can run them on
// the seed corpus. Exits 0 when every file passes; a broken check aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: lagrange_fuzz_replay FILE...\n");
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "lagrange_fuzz_replay: cannot read %s\n", argv[i]);
            return 1;
        }
        std::string bytes{std::istreambuf_iterator<char>(file), {}};
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    std::printf("lagrange_fuzz_replay: %d inputs passed every check\n", argc - 1);
    return 0;
}
