// The network link against a real peer on 127.0.0.1: how the peer closing reads, whichever call sees it.
#include "serial/tcp_link.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <string>

#include "grbl/loopback_server.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

// The peer closes at once; a write that follows reaches a closed socket, which answers with a reset. The
// link's socket then holds an error (EPIPE in its close-wait state) beside the end of the stream, and a
// poll reports the error first: that must still read as the peer closing, not as a lost link.
TEST(TcpLink, APeerThatClosedIsNamedSoWhicheverCallSeesItFirst) {
    std::atomic<int> accepted{0};
    testsupport::LoopbackServer closing([&](int, const std::atomic<bool>&) { accepted++; });
    for (const bool secondWrite : {false, true}) {
        const int before = accepted;
        serial::TcpLink link(*serial::parseNetworkAddress(closing.address()));
        link.finishOpening(nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return accepted > before; }, 20s));
        pollfd closed{link.waitHandle(), POLLRDHUP, 0};
        ASSERT_TRUE(testsupport::waitUntil([&] { return ::poll(&closed, 1, 0) > 0; }, 20s));
        ASSERT_EQ(link.write(std::string("?")), 1u);
        pollfd reset{link.waitHandle(), 0, 0};  // POLLERR is always reported
        ASSERT_TRUE(testsupport::waitUntil([&] { return ::poll(&reset, 1, 0) > 0 && (reset.revents & POLLERR); }, 20s));
        std::string message;
        try {
            if (secondWrite) link.write(std::string("G0X1\n"));
            else link.available();
        } catch (const std::exception& error) {
            message = error.what();
        }
        EXPECT_NE(message.find("closed the connection"), std::string::npos) << message;
        EXPECT_EQ(message.find("was lost"), std::string::npos) << message;
    }
}

}  // namespace
