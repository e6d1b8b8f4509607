// Each test loads its own copy of the built plugin file, so that the host entries that the plugin
// caches start empty, as in a newly loaded library.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_emulator.h"

#if defined(_WIN32)
#include <process.h>
#define CURRENT_PROCESS_ID _getpid()
#else
#include <unistd.h>
#define CURRENT_PROCESS_ID getpid()
#endif

class FreshPlugin : public ::testing::Test {
  protected:
    void SetUp() override {
        emulator::ResetHost();
        static int copies = 0;
        const std::filesystem::path built = emulator::DefaultPluginPath();
        copy = built;
        copy.replace_filename(built.stem().string() + "-test-" +
                              std::to_string(CURRENT_PROCESS_ID) + "-" + std::to_string(++copies) +
                              built.extension().string());
        std::filesystem::copy_file(built, copy, std::filesystem::copy_options::overwrite_existing);
        std::string error;
        ASSERT_TRUE(emulator::LoadPlugin(copy.string(), &plugin, &error)) << error;
    }

    void TearDown() override {
        emulator::UnloadPlugin(&plugin);
        std::error_code ignored;
        std::filesystem::remove(copy, ignored);
    }

    void Start(int resolver = 0) { emulator::StartPlugin(plugin, resolver); }

    // Starts the plugin as the host does and fails the test unless both methods are registered.
    void StartWithMethods() {
        std::string error;
        ASSERT_TRUE(emulator::StartPluginWithMethods(plugin, &error)) << error;
    }

    // Calls the method on a host string of the argument; the method must be registered.
    std::string Call(const char* method, const std::string& argument, bool* null_result = nullptr) {
        const emulator::MethodRecord* record = emulator::FindMethod(method);
        EXPECT_NE(record, nullptr) << method;
        return record == nullptr ? std::string()
                                 : emulator::CallMethodOnBytes(*record, argument, null_result);
    }

    int Lookups(emulator::HostEntry entry, int resolver = 0) {
        return emulator::Host().lookups[resolver][entry];
    }

    emulator::Plugin plugin{};
    std::filesystem::path copy;
};
