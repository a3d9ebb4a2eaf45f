// Runs a fuzz target once on each input, without libFuzzer: the arguments are
// files, or folders whose files, those of their subfolders too (as libFuzzer
// reads a corpus), are taken in path order (a folder that does not exist
// holds none). Each input is handed over in a buffer of exactly its
// size, so a sanitizer sees any read past its end. Exits 0 when every input
// ran; a fault stops the process, as it would in the fuzzer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (std::filesystem::is_directory(argv[i], error)) {
            std::vector<std::string> files;
            for (const auto &entry : std::filesystem::recursive_directory_iterator(argv[i]))
                if (entry.is_regular_file())
                    files.push_back(entry.path().string());
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (std::filesystem::exists(argv[i], error)) {
            inputs.push_back(argv[i]);
        }
    }
    for (const std::string &input : inputs) {
        FILE *file = fopen(input.c_str(), "rb");
        std::vector<uint8_t> bytes;
        if (file) {
            uint8_t chunk[65536];
            for (size_t n; (n = fread(chunk, 1, sizeof chunk, file)) > 0;)
                bytes.insert(bytes.end(), chunk, chunk + n);
        }
        if (!file || ferror(file)) {
            fprintf(stderr, "%s: cannot be read\n", input.c_str());
            return 1;
        }
        fclose(file);
        std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size() ? bytes.size() : 1]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    printf("%zu inputs ran\n", inputs.size());
    return 0;
}
