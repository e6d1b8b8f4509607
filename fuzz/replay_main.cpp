// Replays fuzz inputs without the fuzzing engine: feeds each file named on the command line, and
// each file in a named directory, once to the harness that this runner is linked with.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// Adds path, or the files of the directory path in name order; false with a message when it
// names neither, or a directory without files.
bool CollectInputs(const fs::path& path, std::vector<fs::path>* inputs) {
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        inputs->push_back(path);
        return true;
    }
    if (!fs::is_directory(path, error)) {
        std::fprintf(stderr, "fuzz replay: no such file or directory: %s\n", path.string().c_str());
        return false;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
        if (entry.is_regular_file(error)) files.push_back(entry.path());
    }
    if (error || files.empty()) {
        std::fprintf(stderr, "fuzz replay: no inputs in directory %s\n", path.string().c_str());
        return false;
    }
    std::sort(files.begin(), files.end());
    inputs->insert(inputs->end(), files.begin(), files.end());
    return true;
}

// Reads the file into an allocation of exactly its size, so that a read past its end is caught.
bool ReadInput(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in) return false;
    *bytes = std::vector<uint8_t>(size);
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE-OR-DIRECTORY...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (!CollectInputs(argv[i], &inputs)) return 2;
    }
    for (const fs::path& path : inputs) {
        std::vector<uint8_t> bytes;
        if (!ReadInput(path, &bytes)) {
            std::fprintf(stderr, "fuzz replay: cannot read %s\n", path.string().c_str());
            return 2;
        }
        // Flushed before the input is fed, since an abort drops what stdout still holds.
        std::printf("%s\n", path.string().c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
