#include "app/instance_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/scoped_env.h"

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

// Takes the next request within a deadline, as the frame loop would after being woken.
std::optional<InstanceChannel::Request> nextRequest(InstanceChannel& channel) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::optional<InstanceChannel::Request> request = channel.takeRequest()) return request;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
}

}  // namespace

TEST(InstanceChannel, SocketPathFollowsTheRuntimeFolder) {
    {
        ScopedEnv runtime("XDG_RUNTIME_DIR", std::string("/run/user/1000"));
        EXPECT_EQ(instanceSocketPath(), "/run/user/1000/brovane-control/instance.socket");
    }
    ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(instanceSocketPath(), "/tmp/brovane-control-" + std::to_string(getuid()) + "/instance.socket");
}

TEST(InstanceChannel, HandsFilesToTheRunningWindowAndReportsWhatItDid) {
    TempDir temp;
    const std::string socket = temp.file("brovane-control/instance.socket");
    EXPECT_EQ(handFileToRunningWindow(socket, "/home/op/part.nc"), HandOverResult::NoRunningWindow);

    std::atomic<int> wakes{0};
    std::unique_ptr<InstanceChannel> channel =
        InstanceChannel::listen(socket, [&] { ++wakes; }, std::chrono::milliseconds(300));
    ASSERT_TRUE(channel);
    struct stat folder {};
    ASSERT_EQ(stat(temp.file("brovane-control").c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // A second window finds the first one listening and does not take the socket over.
    EXPECT_FALSE(InstanceChannel::listen(socket, nullptr));

    for (const bool opened : {true, false}) {
        std::thread answering([&] {
            std::optional<InstanceChannel::Request> request = nextRequest(*channel);
            ASSERT_TRUE(request);
            EXPECT_EQ(request->path, "/home/op/dir with spaces/part 1.nc");
            request->answer->set_value(opened);
        });
        EXPECT_EQ(handFileToRunningWindow(socket, "/home/op/dir with spaces/part 1.nc"),
                  opened ? HandOverResult::Opened : HandOverResult::Refused);
        answering.join();
    }
    EXPECT_GE(wakes.load(), 2);

    // A window that cannot open the file yet (its consent dialog is up) keeps it for later.
    EXPECT_EQ(handFileToRunningWindow(socket, "/later.nc"), HandOverResult::Waiting);
    std::optional<InstanceChannel::Request> kept = channel->takeRequest();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->path, "/later.nc");

    channel.reset();
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_EQ(handFileToRunningWindow(socket, "/home/op/part.nc"), HandOverResult::NoRunningWindow);
}

TEST(InstanceChannel, TakesOverASocketLeftByAWindowThatIsGone) {
    TempDir temp;
    const std::string socket = temp.file("brovane-control/instance.socket");
    ASSERT_TRUE(prepareInstanceSocketFolder(socket));
    // A bound socket whose owner never listens: what a crashed window leaves behind.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", socket.c_str());
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);
    ASSERT_TRUE(std::filesystem::exists(socket));

    EXPECT_EQ(handFileToRunningWindow(socket, "/part.nc"), HandOverResult::NoRunningWindow);
    EXPECT_TRUE(InstanceChannel::listen(socket, nullptr));
}

TEST(InstanceChannel, RefusesAFolderOthersCanWrite) {
    TempDir temp;
    const std::string folder = temp.file("shared");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    EXPECT_FALSE(prepareInstanceSocketFolder(folder + "/instance.socket"));
    EXPECT_FALSE(InstanceChannel::listen(folder + "/instance.socket", nullptr));
}

// Local clients that connect and say nothing (or too much) are dropped in their own time: a real second
// start meanwhile is served at once, not after each of them in turn.
TEST(InstanceChannel, SilentClientsDoNotHoldUpARealSecondStart) {
    TempDir temp;
    const std::string socket = temp.file("brovane-control/instance.socket");
    std::unique_ptr<InstanceChannel> channel = InstanceChannel::listen(socket, nullptr, std::chrono::seconds(10));
    ASSERT_TRUE(channel);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        if (i % 5 == 0) ::send(fd, "open /no/line/end", 17, MSG_NOSIGNAL);
        silent.push_back(fd);
    }
    std::thread answering([&] {
        std::optional<InstanceChannel::Request> request = nextRequest(*channel);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->path, "/home/op/part.nc");
        request->answer->set_value(true);
    });
    // Served one at a time with 2 s each, the silent twenty would make this start wait 40 s.
    EXPECT_EQ(handFileToRunningWindow(socket, "/home/op/part.nc", std::chrono::seconds(10)), HandOverResult::Opened);
    answering.join();
    for (const int fd : silent) ::close(fd);
}
