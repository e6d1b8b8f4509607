// urlhost: loads the plugin into the stand-in host and calls one of its methods from the
// command line, or lists what it registered.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>

#include "host_emulator.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr int kFailure = 2;

constexpr char kUsage[] =
    "usage: urlhost [--plugin PATH] METHOD TEXT   print METHOD(TEXT) and a newline\n"
    "       urlhost [--plugin PATH] METHOD -      read raw bytes from standard input,\n"
    "                                             write the raw result bytes\n"
    "       urlhost [--plugin PATH] --list        print the interface version and the\n"
    "                                             registered declarations\n";

int Fail(const std::string& message) {
    std::cerr << "urlhost: " << message << "\n";
    return kFailure;
}

struct Options {
    std::string plugin = emulator::DefaultPluginPath();
    bool list = false;
    std::string method;
    std::string text;
    bool from_stdin = false;
};

// Fills options from argv; false with a message on bad arguments.
bool ParseArguments(int argc, char** argv, Options* options, std::string* message) {
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--plugin") {
            if (++i == argc) {
                *message = "--plugin needs a PATH";
                return false;
            }
            options->plugin = argv[i];
        } else if (arg == "--list") {
            options->list = true;
        } else if (positional == 0) {
            options->method = arg;
            ++positional;
        } else if (positional == 1) {
            options->from_stdin = arg == "-";
            options->text = arg;
            ++positional;
        } else {
            *message = "unexpected argument '" + arg + "'";
            return false;
        }
    }
    const bool ok = options->list ? positional == 0 : positional == 2;
    if (!ok) *message = options->list ? "--list takes no METHOD" : "need METHOD and TEXT";
    return ok;
}

std::string RegisteredNames() {
    std::string names;
    for (const emulator::MethodRecord* record : emulator::Host().records) {
        names += (names.empty() ? "" : ", ") + emulator::MethodName(*record);
    }
    return names.empty() ? "none" : names;
}

int List() {
    for (const std::string& event : emulator::Host().events) {
        if (event.rfind("version ", 0) == 0) std::cout << "interface " << event << "\n";
    }
    for (const emulator::MethodRecord* record : emulator::Host().records) {
        std::cout << record->declaration << "\n";
    }
    return 0;
}

int Call(const Options& options) {
    const emulator::MethodRecord* record = emulator::FindMethod(options.method);
    if (record == nullptr) {
        return Fail("no method '" + options.method +
                    "'; the plugin registered: " + RegisteredNames());
    }
    std::string argument = options.text;
    if (options.from_stdin) {
        argument.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    bool null_result = false;
    const std::string result = emulator::CallMethodOnBytes(*record, argument, &null_result);
    if (null_result) return Fail(options.method + " returned no string");
    std::cout.write(result.data(), static_cast<std::streamsize>(result.size()));
    if (!options.from_stdin) std::cout << "\n";
    std::cout.flush();
    return std::cout ? 0 : Fail("cannot write the result");
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // Results are bytes: no newline translation on either stream.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    Options options;
    std::string message;
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << kUsage;
        return 0;
    }
    if (!ParseArguments(argc, argv, &options, &message)) {
        std::cerr << "urlhost: " << message << "\n" << kUsage;
        return kFailure;
    }
    emulator::Plugin plugin{};
    if (!emulator::LoadPlugin(options.plugin, &plugin, &message)) return Fail(message);
    emulator::StartPlugin(plugin, 0);
    const int status = options.list ? List() : Call(options);
    emulator::UnloadPlugin(&plugin);
    return status;
}
