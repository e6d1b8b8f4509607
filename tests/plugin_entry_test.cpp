// The plugin's entry and registration, and its host entry lookups, through the built library.
#include <string>
#include <vector>

#include "plugin_fixture.h"

namespace {

using emulator::Host;
using emulator::kPluginRegisterMethod;
using emulator::kREALBuildString;
using emulator::kRegisterPluginVersion;

// Runs the built library against an emulated host and judges it by what that host records: the
// ordered events, the method records it receives, and the lookups counted per entry and per
// resolver. The fixture loads a new copy of the library for each test, so no cached entry carries
// over from one test to the next. A test sets which entries the host lacks, starts the plugin one
// or more times, and then reads the counts, where a number that stops growing shows that an entry
// was cached.
const char kEncodeDeclaration[] = "URLCharEncode(theStr as String) as String";
const char kDecodeDeclaration[] = "URLCharDecode(theStr as String) as String";
const std::vector<std::string> kFullStart = {"version 5",
                                             std::string("method ") + kEncodeDeclaration,
                                             std::string("method ") + kDecodeDeclaration};

using PluginEntry = FreshPlugin;

TEST_F(PluginEntry, LoadingTheLibraryLooksUpAndRegistersNothing) {
    for (int entry = 0; entry < emulator::kHostEntryCount; ++entry) {
        EXPECT_EQ(Lookups(static_cast<emulator::HostEntry>(entry)), 0);
    }
    EXPECT_TRUE(Host().events.empty());
}

TEST_F(PluginEntry, AnnouncesVersionFiveThenRegistersEncodeThenDecode) {
    Start();
    EXPECT_EQ(Host().events, kFullStart);
    ASSERT_EQ(Host().records.size(), 2u);
    for (const emulator::MethodRecord* record : Host().records) {
        EXPECT_NE(record->handler, nullptr);
        EXPECT_EQ(record->reserved, 0u);
    }
    EXPECT_STREQ(Host().records[0]->declaration, kEncodeDeclaration);
    EXPECT_STREQ(Host().records[1]->declaration, kDecodeDeclaration);
    EXPECT_NE(Host().records[0]->handler, Host().records[1]->handler);
    EXPECT_EQ(Host().unknown_lookups, 0);
}

TEST_F(PluginEntry, GoesOnWithoutEachMissingHostEntry) {
    const struct {
        emulator::HostEntry missing;
        std::vector<std::string> events;
        // The version entry is asked for once a start and the registration entry once for each of
        // the two records while it is missing. REALBuildString waits for the first method call,
        // hence 0.
        int lookups_of_missing;  // after one start
    } cases[] = {
        {kRegisterPluginVersion, {kFullStart[1], kFullStart[2]}, 1},
        {kPluginRegisterMethod, {"version 5"}, 2},
        {kREALBuildString, kFullStart, 0},
    };
    for (const auto& c : cases) {
        // Each case needs an unused copy of the library, since an entry found in the previous case
        // would stay cached. The lack is set after SetUp because SetUp resets the host.
        TearDown();
        SetUp();
        Host().lacks[c.missing] = true;
        Start();
        EXPECT_EQ(Host().events, c.events) << emulator::kHostEntryNames[c.missing];
        EXPECT_EQ(Lookups(c.missing), c.lookups_of_missing) << emulator::kHostEntryNames[c.missing];
    }
}

TEST_F(PluginEntry, CachesAFoundRegistrationEntryAndRetriesAMissingOne) {
    Host().lacks[kPluginRegisterMethod] = true;
    Start();
    Start();
    EXPECT_EQ(Lookups(kPluginRegisterMethod), 4) << "asked again for every record";
    Host().lacks[kPluginRegisterMethod] = false;
    Start();
    Start();
    // The two starts without the entry made 2 x 2 = 4 lookups. The third start's first record
    // makes the fifth, and the remaining three registrations reuse what it found.
    EXPECT_EQ(Lookups(kPluginRegisterMethod), 5) << "found once, then kept";
    EXPECT_EQ(Host().records.size(), 4u);
    EXPECT_EQ(Lookups(kRegisterPluginVersion), 4) << "looked up at every start";
}

TEST_F(PluginEntry, AcceptsANullResolverAndRegistersNothing) {
    plugin.main(nullptr);
    EXPECT_TRUE(Host().events.empty());
    Start();
    EXPECT_EQ(Host().events, kFullStart) << "a later start with a real resolver still works";
}

TEST_F(PluginEntry, StartedAgainThroughAnotherResolverRepeatsTheWholeStartWithTheCachedEntries) {
    Start(0);
    // This call makes the plugin find REALBuildString through resolver 0, so the zero count for
    // resolver 1 below shows caching.
    EXPECT_EQ(Call("URLCharEncode", "a b"), "a%20b");
    Start(1);
    EXPECT_EQ(Call("URLCharEncode", "a b"), "a%20b");
    std::vector<std::string> twice = kFullStart;
    twice.insert(twice.end(), kFullStart.begin(), kFullStart.end());
    EXPECT_EQ(Host().events, twice);
    EXPECT_EQ(Host().records[0], Host().records[2]) << "the same static records";
    EXPECT_EQ(Host().records[1], Host().records[3]);
    EXPECT_EQ(Lookups(kRegisterPluginVersion, 1), 1);
    EXPECT_EQ(Lookups(kPluginRegisterMethod, 1), 0);
    EXPECT_EQ(Lookups(kREALBuildString, 1), 0);
    EXPECT_EQ(Lookups(kREALBuildString, 0), 1);
}

TEST_F(PluginEntry, AnEntryMissingAtFirstIsLookedUpThroughTheNewResolver) {
    Host().lacks[kPluginRegisterMethod] = true;
    Start(0);
    Host().lacks[kPluginRegisterMethod] = false;
    Start(1);
    // Both records fail through resolver 0. Through resolver 1 the first record finds the entry
    // and the second reuses it.
    EXPECT_EQ(Lookups(kPluginRegisterMethod, 0), 2);
    EXPECT_EQ(Lookups(kPluginRegisterMethod, 1), 1);
    EXPECT_EQ(Host().records.size(), 2u);
}

TEST_F(PluginEntry, WithoutREALBuildStringEveryCallGivesNullAndLooksItUpAgain) {
    Host().lacks[kREALBuildString] = true;
    Start();
    for (int call = 1; call <= 3; ++call) {
        bool null_result = false;
        // Odd calls encode and even ones decode, so the count rising by one each time covers both
        // methods.
        Call(call % 2 ? "URLCharEncode" : "URLCharDecode", "x y", &null_result);
        EXPECT_TRUE(null_result);
        EXPECT_EQ(Lookups(kREALBuildString), call);
        EXPECT_EQ(Host().strings_failed, 0) << "the host is not out of memory";
    }
    Host().lacks[kREALBuildString] = false;
    for (int call = 0; call < 3; ++call) EXPECT_EQ(Call("URLCharDecode", "%41"), "A");
    // Three failed lookups and one that succeeds; the last two calls use the cached entry.
    EXPECT_EQ(Lookups(kREALBuildString), 4);
}

}  // namespace
