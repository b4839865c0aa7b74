// The serial port over real pseudo-terminals: data both ways, bounded waits, ownership and hang-ups.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "pty_pair.h"
#include "serial/serial.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The client's settings: inter-byte disabled, 50 ms for reads and writes.
serial::Timeout clientTimeout() {
    return serial::Timeout(serial::Timeout::max(), 50, 0, 50, 0);
}

// Each test gets its own fresh pseudo-terminal pair and a port that starts closed. Because port is
// declared after pty, it is destroyed before the pair's master descriptor is closed.
class SerialPortTest : public ::testing::Test {
protected:
    // Path, rate and timeout are all set before open(). The path is this test's own slave, so
    // tests never share a device.
    void openPort(std::uint32_t baud = 115200) {
        port.setPort(pty.slavePath());
        port.setBaudrate(baud);
        port.setTimeout(clientTimeout());
        port.open();
    }

    testsupport::PtyPair pty;
    serial::Serial port;
};

// Elapsed time truncated to whole milliseconds. That truncation is why the lower bounds use 45 ms
// against the 50 ms timeouts, while 1 s upper bounds only show that nothing hung.
std::chrono::milliseconds since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

}  // namespace

TEST_F(SerialPortTest, OpenAndCloseFollowIsOpen) {
    EXPECT_FALSE(port.isOpen());
    openPort();
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.getPort(), pty.slavePath());
    // Opening a port that is already open is an error, not a no-op.
    EXPECT_THROW(port.open(), serial::SerialException);
    port.close();
    EXPECT_FALSE(port.isOpen());
    port.close();  // closing twice is harmless
    // The name, rate and timeout set by openPort survive close(), so the same object reopens
    // without setting them again.
    port.open();
    EXPECT_TRUE(port.isOpen());
}

TEST_F(SerialPortTest, ConstructorWithPortNameOpensAtOnce) {
    // The constructor that takes a name opens the port itself, so there is no open() call.
    serial::Serial direct(pty.slavePath(), 115200, clientTimeout());
    EXPECT_TRUE(direct.isOpen());
}

// Every I/O call on a never-opened port throws the narrower PortNotOpenedException, including both
// write overloads (text, and pointer plus length).
TEST_F(SerialPortTest, OperationsOnClosedPortThrowPortNotOpened) {
    std::uint8_t byte = '?';
    EXPECT_THROW(port.available(), serial::PortNotOpenedException);
    EXPECT_THROW(port.read(1), serial::PortNotOpenedException);
    EXPECT_THROW(port.write("?\n"), serial::PortNotOpenedException);
    EXPECT_THROW(port.write(&byte, 1), serial::PortNotOpenedException);
    EXPECT_THROW(port.flushInput(), serial::PortNotOpenedException);
}

TEST_F(SerialPortTest, WritesLinesAndBytesToTheFarEnd) {
    openPort();
    // write returns the number of bytes sent: 4 here, and 13 for the G-code line with its newline.
    EXPECT_EQ(port.write("\r\n\r\n"), 4u);
    EXPECT_EQ(port.write("G0 X10 Y-2.5\n"), 13u);
    const std::uint8_t reset = 0x18;
    EXPECT_EQ(port.write(&reset, 1), 1u);
    // receiveUntil stops at the 0x18 byte; the three writes arrive in order, joined, with no
    // line-ending translation.
    EXPECT_EQ(pty.receiveUntil("\x18"), "\r\n\r\nG0 X10 Y-2.5\n\x18");
}

TEST_F(SerialPortTest, ReadsWhatAvailableReports) {
    openPort();
    EXPECT_EQ(port.available(), 0u);
    // Raw mode: CR, LF and bytes above 0x7F arrive untouched.
    const std::string reply = "ok\r\n<Idle|MPos:0.000,0.000,0.000>\r\n\xff\x85";
    pty.send(reply);
    // available() can lag behind the master's write, so the test waits for the full count; reading
    // exactly that many bytes then needs no timeout.
    ASSERT_TRUE(testsupport::waitUntil([&] { return port.available() == reply.size(); }));
    EXPECT_EQ(port.read(port.available()), reply);
    EXPECT_EQ(port.available(), 0u);
}

TEST_F(SerialPortTest, ReadWaitsWithinTheTimeoutForDataOnTheWay) {
    openPort();
    // The read timeout is raised to 2000 so the far end's 20 ms delay falls inside it and read(3)
    // must wait for all three bytes rather than return short.
    port.setTimeout(serial::Timeout(serial::Timeout::max(), 2000, 0, 50, 0));
    std::thread farEnd([&] {
        std::this_thread::sleep_for(20ms);
        pty.send("ok\n");
    });
    EXPECT_EQ(port.read(3), "ok\n");
    // Joined after the read so the thread never outlives pty.
    farEnd.join();
}

TEST_F(SerialPortTest, ReadWithNothingToReadReturnsAfterTheTimeout) {
    openPort();
    const auto start = Clock::now();
    // No data at all: read gives up after its 50 ms timeout and returns an empty string instead of
    // throwing.
    EXPECT_EQ(port.read(64), "");
    EXPECT_GE(since(start), 45ms);
    EXPECT_LT(since(start), 1s);
}

TEST_F(SerialPortTest, ReadReturnsWhatCameWhenFewerBytesArrive) {
    openPort();
    pty.send("o");
    ASSERT_TRUE(testsupport::waitUntil([&] { return port.available() == 1; }));
    const auto start = Clock::now();
    // One byte is queued and ten are asked for; read returns the one byte it got when its timeout
    // ends instead of waiting for the rest.
    EXPECT_EQ(port.read(10), "o");
    EXPECT_LT(since(start), 1s);
}

TEST_F(SerialPortTest, WriteToAFarEndThatNeverReadsStopsWithinTheTimeout) {
    openPort();
    // 4 MiB is far more than the pseudo-terminal can buffer while the master never reads, so write
    // must stop part way and return the partial count within its 50 ms timeout.
    const std::string flood(4 * 1024 * 1024, 'G');
    const auto start = Clock::now();
    std::size_t written = port.write(flood);
    EXPECT_LT(written, flood.size());
    EXPECT_LT(since(start), 1s);
    // The buffer stays full: the next write gives up after the timeout too.
    const auto again = Clock::now();
    // A write that moves nothing returns 0 rather than throwing.
    EXPECT_EQ(port.write("?"), 0u);
    EXPECT_GE(since(again), 45ms);
    EXPECT_LT(since(again), 1s);
}

TEST_F(SerialPortTest, FlushInputDropsWhatWasReceived) {
    openPort();
    pty.send("stale welcome\r\n");
    // 15 is the length of "stale welcome\r\n" (13 characters plus CR and LF).
    ASSERT_TRUE(testsupport::waitUntil([&] { return port.available() == 15; }));
    port.flushInput();
    EXPECT_EQ(port.available(), 0u);
    // Flushing output with nothing pending must leave input working; data sent afterwards still
    // arrives whole.
    port.flushOutput();
    pty.send("ok\n");
    ASSERT_TRUE(testsupport::waitUntil([&] { return port.available() == 3; }));
    EXPECT_EQ(port.read(3), "ok\n");
}

TEST_F(SerialPortTest, StandardBaudRatesAreAccepted) {
    for (std::uint32_t baud : {9600u, 57600u, 115200u, 19200u, 230400u}) {
        SCOPED_TRACE(baud);
        // Each iteration opens a new link on the same slave. It is destroyed at the end of the
        // iteration, which frees the port; otherwise the next open would hit the in-use refusal
        // shown below.
        serial::Serial link(pty.slavePath(), baud, clientTimeout());
        EXPECT_EQ(link.getBaudrate(), baud);
        link.setBaudrate(9600);  // changing the rate of an open port reconfigures it
        EXPECT_TRUE(link.isOpen());
    }
}

TEST_F(SerialPortTest, UnsupportedBaudRateFailsToOpen) {
    port.setPort(pty.slavePath());
    // 12345 is not a standard rate. open must throw, the message must name the rejected number,
    // and the port stays closed.
    port.setBaudrate(12345);
    try {
        port.open();
        FAIL() << "opened with an unsupported baud rate";
    } catch (const serial::SerialException& error) {
        EXPECT_NE(std::string(error.what()).find("12345"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(port.isOpen());
}

TEST_F(SerialPortTest, SecondOpenOfTheSamePortFailsAsInUse) {
    openPort();
    // A second object in the same process opening the held slave fails with EBUSY. The message
    // names the path and says "in use".
    serial::Serial second;
    second.setPort(pty.slavePath());
    try {
        second.open();
        FAIL() << "a port held open was opened a second time";
    } catch (const serial::SerialException& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(pty.slavePath()), std::string::npos) << message;
        EXPECT_NE(message.find("in use"), std::string::npos) << message;
        EXPECT_EQ(error.errorNumber(), EBUSY);
    }
    EXPECT_FALSE(second.isOpen());
    // Once the holder lets go, the port is free again.
    port.close();
    // second still holds its port name, so open() alone retries once port has closed.
    second.open();
    EXPECT_TRUE(second.isOpen());
}

TEST_F(SerialPortTest, PortHeldByAnotherProcessFailsAsInUse) {
    openPort();
    int toParent[2];
    ASSERT_EQ(pipe(toParent), 0);
    // The forked child tries to open the slave and reports through the pipe: 'o' opened, 'b'
    // SerialException, 'x' any other exception. The parent expects 'b', so the hold applies across
    // processes too.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char verdict = 'o';
        try {
            serial::Serial other(pty.slavePath(), 115200, clientTimeout());
        } catch (const serial::SerialException&) {
            verdict = 'b';
        } catch (...) {
            verdict = 'x';
        }
        (void)!::write(toParent[1], &verdict, 1);
        // _exit keeps the child from returning into the test framework and running on as a second
        // copy of the test run.
        _exit(0);
    }
    char verdict = 0;
    EXPECT_EQ(::read(toParent[0], &verdict, 1), 1);
    EXPECT_EQ(verdict, 'b');
    ::close(toParent[0]);
    ::close(toParent[1]);
    // Reaps the child so it does not stay a zombie.
    waitpid(child, nullptr, 0);
}

TEST_F(SerialPortTest, HangUpOfTheFarEndMakesAvailableThrow) {
    openPort();
    // Closing the master hangs up the slave. available() must report that as an IOException, not
    // as zero bytes.
    pty.closeMaster();
    EXPECT_THROW(port.available(), serial::IOException);
}

TEST_F(SerialPortTest, HangUpOfTheFarEndMakesReadAndWriteThrow) {
    openPort();
    pty.closeMaster();
    const auto start = Clock::now();
    try {
        port.read(1);
        FAIL() << "read after a hang-up returned";
    } catch (const serial::IOException& error) {
        EXPECT_NE(std::string(error.what()).find(pty.slavePath()), std::string::npos) << error.what();
    }
    EXPECT_THROW(port.write("?"), serial::IOException);
    // Both calls throw rather than block, so together they stay well under 1 s; the read's message
    // names the port path.
    EXPECT_LT(since(start), 1s);
    // The port object still closes cleanly afterwards.
    port.close();
    EXPECT_FALSE(port.isOpen());
}

TEST(SerialPortOpenFailure, MissingPathGivesAReadableMessage) {
    // A path that does not exist fails with ENOENT, and the message names the path.
    const std::string path = "/dev/brovane-no-such-port";
    serial::Serial port;
    port.setPort(path);
    try {
        port.open();
        FAIL() << "opened a port that does not exist";
    } catch (const serial::SerialException& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("does not exist"), std::string::npos) << message;
        EXPECT_EQ(error.errorNumber(), ENOENT);
    }
    EXPECT_FALSE(port.isOpen());
}

TEST(SerialPortOpenFailure, EmptyNameAndNonTerminalAreRefused) {
    serial::Serial unnamed;
    // A Serial with no port name set cannot open.
    EXPECT_THROW(unnamed.open(), serial::SerialException);

    serial::Serial notATerminal;
    // /dev/null exists but is not a terminal, so open refuses it with ENOTTY.
    notATerminal.setPort("/dev/null");
    try {
        notATerminal.open();
        FAIL() << "/dev/null opened as a serial port";
    } catch (const serial::SerialException& error) {
        EXPECT_NE(std::string(error.what()).find("not a serial port"), std::string::npos) << error.what();
        EXPECT_EQ(error.errorNumber(), ENOTTY);
    }
    EXPECT_FALSE(notATerminal.isOpen());
}

TEST(SerialPortOpenFailure, DeniedAccessPointsAtTheDialoutGroup) {
    // Root bypasses permission bits, so the open would not fail.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
    testsupport::TempDir temp;
    const std::string path = temp.file("ttyLOCKED");
    // The temporary stream creates an empty file and closes it at the end of the statement; mode 0
    // then makes open fail with EACCES, and the message names the path and the dialout group.
    std::ofstream(path).flush();
    chmod(path.c_str(), 0);
    serial::Serial port;
    port.setPort(path);
    try {
        port.open();
        FAIL() << "opened a port without permission";
    } catch (const serial::SerialException& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find("dialout"), std::string::npos) << message;
        EXPECT_EQ(error.errorNumber(), EACCES);
    }
}
