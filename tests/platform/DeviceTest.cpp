/*
 * Checks the static Device functions, the network modes and the starting of outside programs.
 * Device passes its questions on to the host given to the World, so the first test supplies a
 * headless host with chosen values and reads them back. The later tests call the helpers and the
 * desktop host directly, with a script or a missing path in place of a real opener.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "support/TempDir.h"

using namespace engine;

TEST(Device, ReadsTheHostAndCountsTheMemoryHooks) {
    // Device keeps its counters in static state shared by the tests, so they are reset before and
    // after use.
    Device::reset();
    LogCapture log;
    auto h = std::make_unique<HeadlessHost>();
    h->network = NetworkReachability::ViaCarrierDataNetwork;
    h->width = 800;
    h->height = 600;
    // Ownership moves into the options and then on to the World. This plain pointer is kept to
    // read the opened addresses and is valid only while the World lives.
    HeadlessHost* host = h.get();
    World::Options o;
    o.host = std::move(h);
    o.openSettings = false;
    World world(std::move(o));
    EXPECT_EQ(Device::reachability(), NetworkReachability::ViaCarrierDataNetwork);
    EXPECT_TRUE(Device::hasNetwork());
    EXPECT_EQ(Device::screenWidth(), 800);
    EXPECT_EQ(Device::screenHeight(), 600);
    EXPECT_EQ(Device::packageIdentifier(), "com.quillfen.nanaday");
    EXPECT_EQ(Device::platform(), RuntimePlatform::LinuxHeadless);
    Device::setSleepTimeout(Device::kNeverSleep);
    EXPECT_EQ(Device::sleepTimeout(), Device::kNeverSleep);
    Device::collectGarbage();
    Device::unloadUnusedAssets();
    Device::unloadUnusedAssets();
    EXPECT_EQ(Device::garbageCollections(), 1);
    EXPECT_EQ(Device::assetUnloads(), 2);
    // The number in the message is the running count, here the second call.
    EXPECT_TRUE(log.contains(LogLevel::Info, "Device: unloading unused assets 2 (nothing to unload)"));

    Device::openUrl("https://example.org/a b;c");
    Device::openUrl("");
    // The empty address never reaches the host. It leaves only a warning.
    EXPECT_EQ(host->openedUrls, std::vector<std::string>{"https://example.org/a b;c"});
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Device: no address to open"));
    Device::reset();
}

TEST(Device, NetworkModesFromTheCommandLine) {
    EXPECT_EQ(parseNetworkMode("none"), NetworkMode::None);
    EXPECT_EQ(parseNetworkMode("mobile"), NetworkMode::Mobile);
    EXPECT_EQ(parseNetworkMode("wifi"), NetworkMode::Wifi);
    EXPECT_EQ(parseNetworkMode("auto"), NetworkMode::Auto);
    // Mode names are case-sensitive, and an unknown one gives no value instead of a default.
    EXPECT_EQ(parseNetworkMode("Wifi"), std::nullopt);
    EXPECT_EQ(reachabilityFor(NetworkMode::None), NetworkReachability::NotReachable);
    EXPECT_EQ(reachabilityFor(NetworkMode::Mobile), NetworkReachability::ViaCarrierDataNetwork);
    EXPECT_EQ(reachabilityFor(NetworkMode::Wifi), NetworkReachability::ViaLocalAreaNetwork);
    // The answer for Auto depends on the machine running the test, so it is compared with the
    // interface check and not with a fixed value.
    EXPECT_EQ(reachabilityFor(NetworkMode::Auto) != NetworkReachability::NotReachable,
              anyNetworkInterfaceUp());
}

TEST(Device, AnAddressReachesTheOpenerAsOneArgumentNeverThroughAShell) {
    testing_support::TempDir dir;
    // A stand-in opener that writes each argument on its own line.
    auto script = dir.path / "opener";
    {
        // The inner block closes the stream before the script is started. Linux refuses to execute
        // a file that is still open for writing.
        std::ofstream s(script);
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/args\"; done\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    // A shell would cut this at the ampersand and the semicolon and run touch, which would leave a
    // file behind. Passed as one argument, it comes back as a single unchanged line.
    const std::string address =
        "https://x.example/?a=1&b=2; touch " + (dir.path / "pwned").string() + " $(id) `id`";
    auto status = spawnProcess(script.string(), {address}, true);
    ASSERT_EQ(status, 0);
    std::ifstream in(dir.path / "args");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    EXPECT_EQ(lines, std::vector<std::string>{address});
    EXPECT_FALSE(std::filesystem::exists(dir.path / "pwned"));

    std::string error;
    // A program that cannot be started gives a false result and an error text, unlike one that ran
    // and returned 0.
    EXPECT_FALSE(spawnProcess((dir.path / "missing").string(), {}, true, &error));
    EXPECT_FALSE(error.empty());
}

TEST(Device, TheDesktopHostRefusesAddressesTheOpenerWouldReadAsOptions) {
    LogCapture log;
    DesktopHost host;
    // This path does not exist, so even an accepted address opens nothing on the machine running
    // the test.
    host.opener = "/nonexistent/opener";
    host.openUrl("--help");
    host.openUrl("");
    EXPECT_TRUE(log.contains(LogLevel::Error, "Open URL refused: \"--help\""));
    // This address passes the check and fails only at the start of the opener, which shows that
    // the refusal above came earlier.
    host.openUrl("https://example.org");
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "Open URL: cannot start /nonexistent/opener: No such file or directory"));
    EXPECT_FALSE(host.isHeadless());
    EXPECT_EQ(host.popupAnswer(PopupKind::RateUs), std::nullopt);
}
