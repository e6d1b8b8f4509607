// urlhost: loads the plugin into the host emulator and calls one of its methods from the
// command line, or lists what it registered.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "host_emulator.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cwchar>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kFailure = 2;

constexpr char kSynopsis[] =
    "usage: urlhost [--plugin PATH] [--hex] METHOD TEXT\n"
    "       urlhost [--plugin PATH] [--hex] METHOD -\n"
    "       urlhost [--plugin PATH] --list\n"
    "       urlhost --help | --version\n";

constexpr char kHelp[] =
    "\n"
    "Loads the plugin as the host does, lets it register its methods and calls one of them.\n"
    "\n"
    "  METHOD TEXT    print METHOD(TEXT) and a newline\n"
    "                   $ urlhost URLCharEncode 'a b'\n"
    "                   a%20b\n"
    "  METHOD -       read the argument's bytes from standard input and write the result's\n"
    "                 bytes, unchanged and without a newline\n"
    "                   $ printf 'a\\r\\n' | urlhost URLCharEncode -\n"
    "                   a%0D%0A\n"
    "  --hex          print the result as hex instead: two upper-case digits per byte,\n"
    "                 separated by spaces, and a newline; binary results stay readable\n"
    "                   $ urlhost --hex URLCharDecode 'a%00b%FF'\n"
    "                   61 00 62 FF\n"
    "  --plugin PATH  load the plugin at PATH instead of the one beside urlhost\n"
    "                   $ urlhost --plugin Plugins/URLCharCodec.dll --list\n"
    "  --list         print the interface version the plugin gave and its declarations\n"
    "                   $ urlhost --list\n"
    "                   interface version 5\n"
    "                   URLCharEncode(theStr as String) as String\n"
    "                   URLCharDecode(theStr as String) as String\n"
    "  --help, -h     print this help\n"
    "                   $ urlhost --help\n"
    "  --version      print the version of urlhost and of the plugin built with it\n"
    "                   $ urlhost --version\n"
    "                   urlhost " URLHOST_VERSION
    "\n"
    "\n"
    "Exit status: 0 on success; 2 on bad arguments, a plugin that cannot be loaded or has no\n"
    "REALPluginMain, an unknown METHOD, standard input that cannot be read, memory that runs\n"
    "out, or a method that returns no string. When the plugin itself runs out of memory, its\n"
    "result is the empty string.\n";

constexpr char kHelpHint[] = "'urlhost --help' shows each option with an example\n";
constexpr char kVersion[] = "urlhost " URLHOST_VERSION "\n";

int Fail(const std::string& message) {
    std::cerr << "urlhost: " << message << "\n";
    return kFailure;
}

struct Options {
    std::string plugin = emulator::DefaultPluginPath();
    bool list = false;
    bool hex = false;
    bool help = false;
    bool version = false;
    std::string method;
    std::string text;
    bool from_stdin = false;
};

// Sets the flag that arg names; false when arg is no flag.
bool SetFlag(const std::string& arg, Options* options) {
    if (arg == "--list") {
        options->list = true;
    } else if (arg == "--hex") {
        options->hex = true;
    } else if (arg == "--help" || arg == "-h") {
        options->help = true;
    } else if (arg == "--version") {
        options->version = true;
    } else {
        return false;
    }
    return true;
}

// The fault in a set of otherwise well-formed arguments, or empty when they fit together.
std::string CombinationFault(const Options& options, size_t count, int operands) {
    if (options.help || options.version) {
        return count == 2 ? "" : "--help and --version take no other arguments";
    }
    if (options.list) {
        if (operands > 0) return "--list takes no METHOD";
        return options.hex ? "--hex applies to a METHOD call, not to --list" : "";
    }
    return operands == 2 ? "" : "need METHOD and TEXT";
}

// Takes arg as METHOD, then as TEXT; false with a message when it is neither.
bool TakeOperand(const std::string& arg, Options* options, int* operands, std::string* message) {
    if (*operands == 0 && arg.rfind('-', 0) == 0) {
        *message = "unknown option '" + arg + "'";
        return false;
    }
    if (*operands == 2) {
        *message = "unexpected argument '" + arg + "'";
        return false;
    }
    if (*operands == 0) {
        options->method = arg;
    } else {
        options->text = arg;
        options->from_stdin = arg == "-";
    }
    ++*operands;
    return true;
}

// Fills options from the command line's arguments, the program's name first; false with a
// message on bad arguments.
bool ParseArguments(const std::vector<std::string>& args, Options* options, std::string* message) {
    int operands = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (SetFlag(arg, options)) continue;
        if (arg != "--plugin") {
            if (!TakeOperand(arg, options, &operands, message)) return false;
        } else if (++i < args.size()) {
            options->plugin = args[i];
        } else {
            *message = "--plugin needs a PATH";
            return false;
        }
    }
    *message = CombinationFault(*options, args.size(), operands);
    return message->empty();
}

// Writes bytes as two upper-case hex digits each, separated by spaces, and a newline.
void WriteHex(const std::string& bytes) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (!text.empty()) text += ' ';
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    std::cout << text << "\n";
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

// Whether standard input is a directory. One opens as standard input but gives no bytes, and
// the C runtimes name that cause differently, or not at all.
bool StandardInputIsDirectory() {
#if defined(_WIN32)
    FILE_BASIC_INFO info{};
    return GetFileInformationByHandleEx(GetStdHandle(STD_INPUT_HANDLE), FileBasicInfo, &info,
                                        sizeof info) &&
           (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
    struct stat status {};
    return fstat(STDIN_FILENO, &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

// Appends all of standard input to bytes; false with a message when a read fails, the bytes do
// not fit in memory, or they are more than a host string can hold. The reason a read fails is
// the system's own unless the cause is plain.
bool ReadStandardInput(std::string* bytes, std::string* message) {
    constexpr size_t kLongestHostString = INT32_MAX;
    char chunk[1 << 16];
    size_t count = 0;
    try {
        while ((count = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) {
            if (count > kLongestHostString - bytes->size()) {
                *message = "standard input holds more than " + std::to_string(kLongestHostString) +
                           " bytes, the most a string holds";
                return false;
            }
            bytes->append(chunk, count);
        }
    } catch (const std::bad_alloc&) {
        *message = "out of memory reading standard input";
        return false;
    }
    if (!std::ferror(stdin)) return true;
    const char* reason = std::strerror(errno);
    *message = std::string("cannot read standard input: ") +
               (StandardInputIsDirectory() ? "is a directory" : reason);
    return false;
}

int Call(const Options& options) {
    const emulator::MethodRecord* record = emulator::FindMethod(options.method);
    if (record == nullptr) {
        return Fail("no method '" + options.method +
                    "'; the plugin registered: " + RegisteredNames());
    }
    std::string argument = options.from_stdin ? std::string() : options.text;
    std::string message;
    if (options.from_stdin && !ReadStandardInput(&argument, &message)) return Fail(message);
    bool no_result = false;
    const std::string result = emulator::CallMethodOnBytes(*record, argument, &no_result);
    if (emulator::Host().strings_failed > 0) {
        return Fail("out of memory: the host cannot allocate a string of " +
                    std::to_string(emulator::Host().failed_length) + " bytes");
    }
    if (no_result) return Fail(options.method + " returned no string");
    if (options.hex) {
        WriteHex(result);
    } else {
        std::cout.write(result.data(), static_cast<std::streamsize>(result.size()));
        if (!options.from_stdin) std::cout << "\n";
    }
    std::cout.flush();
    return std::cout ? 0 : Fail("cannot write the result");
}

// Runs the command line's arguments, each the UTF-8 of what was typed; gives the exit status.
int Run(const std::vector<std::string>& args) {
    Options options;
    std::string message;
    if (!ParseArguments(args, &options, &message)) {
        std::cerr << "urlhost: " << message << "\n" << kSynopsis << kHelpHint;
        return kFailure;
    }
    if (options.help || options.version) {
        std::cout << (options.help ? std::string(kSynopsis) + kHelp : kVersion);
        return 0;
    }
    emulator::Plugin plugin{};
    if (!emulator::LoadPlugin(options.plugin, &plugin, &message)) return Fail(message);
    emulator::StartPlugin(plugin, 0);
    int status = kFailure;
    try {
        status = options.list ? List() : Call(options);
    } catch (const std::bad_alloc&) {
        status = Fail("out of memory");
    }
    emulator::UnloadPlugin(&plugin);
    return status;
}

#if defined(_WIN32)
// The UTF-8 form of a wide text; unpaired surrogates become U+FFFD.
std::string Utf8(const wchar_t* text) {
    const int length = static_cast<int>(std::wcslen(text));
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

// The arguments as typed, taken from the wide command line rather than from the ANSI code
// page, which would lose every character outside it.
std::vector<std::string> Arguments(int /*argc*/, char** /*argv*/) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    args.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(Utf8(wide[i]));
    LocalFree(wide);
    return args;
}
#else
std::vector<std::string> Arguments(int argc, char** argv) { return {argv, argv + argc}; }
#endif

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
    // Results are bytes: no newline translation on either stream.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    return Run(Arguments(argc, argv));
}
