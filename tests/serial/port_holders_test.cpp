// Naming the programs that hold a port: from the kernel's lock table, else from the open descriptors of
// every process, over a fake /proc and over the real one.
#include "serial/port_holders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pty_pair.h"
#include "serial/serial.h"
#include "support/holding_process.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;

namespace {

class FakeProc : public ::testing::Test {
protected:
    FakeProc() {
        std::ofstream(device).flush();
        fs::create_directories(proc);
    }

    // "<hex major>:<hex minor>:<inode>" of the device, as the lock table writes it.
    std::string lockPlace() const {
        struct stat st {};
        ::stat(device.c_str(), &st);
        char text[64];
        std::snprintf(text, sizeof text, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
        return text;
    }
    void process(const std::string& pid, const std::string& name) {
        fs::create_directories(proc / pid / "fd");
        std::ofstream(proc / pid / "comm") << name << "\n";
    }
    void openFile(const std::string& pid, int fd, const fs::path& target) {
        fs::create_symlink(target, proc / pid / "fd" / std::to_string(fd));
    }
    void locks(const std::string& table) { std::ofstream(proc / "locks") << table; }
    std::vector<std::string> holders() const { return findPortHolders(device.string(), proc.string()); }

    testsupport::TempDir temp;
    fs::path device = temp.path() / "ttyUSB0";
    fs::path proc = temp.path() / "proc";
};

TEST_F(FakeProc, TheLockOwnerIsNamed) {
    process("4242", "minicom");
    process("77", "bash");
    openFile("77", 0, "/dev/pts/1");
    locks("1: POSIX  ADVISORY  WRITE 77 00:05:999 0 EOF\n"
          "2: FLOCK  ADVISORY  WRITE 4242 " + lockPlace() + " 0 EOF\n"
          "2: -> FLOCK  ADVISORY  WRITE 77 " + lockPlace() + " 0 EOF\n");
    EXPECT_EQ(holders(), std::vector<std::string>{"minicom"});
}

TEST_F(FakeProc, WithoutALiveLockOwnerEveryOtherProcessWithTheDeviceOpenIsNamedOnce) {
    locks("1: FLOCK  ADVISORY  WRITE 999999 " + lockPlace() + " 0 EOF\n");  // its owner has ended
    process("120", "screen");
    openFile("120", 4, device);
    openFile("120", 5, device);
    process("31", "cu");
    openFile("31", 3, device);
    process("32", "screen");
    openFile("32", 3, device);
    process("50", "editor");
    openFile("50", 3, temp.path() / "notes.txt");
    process(std::to_string(getpid()), "ourselves");
    openFile(std::to_string(getpid()), 9, device);
    EXPECT_EQ(holders(), (std::vector<std::string>{"cu", "screen"}));
}

TEST_F(FakeProc, NothingFoundIsEmpty) {
    EXPECT_TRUE(holders().empty());
    EXPECT_TRUE(findPortHolders(device.string(), (temp.path() / "missing").string()).empty());
}

TEST(PortHolders, RealProcessesAreFoundByTheirLockOrTheirDescriptor) {
    // A port this process holds (our own lock).
    testsupport::PtyPair pty;
    serial::Serial port(pty.slavePath(), 115200);
    std::ifstream comm("/proc/self/comm");
    std::string ownName;
    std::getline(comm, ownName);
    EXPECT_EQ(findPortHolders(pty.slavePath()), std::vector<std::string>{ownName});

    // A file another process holds, whose lock was taken by a helper that has ended.
    testsupport::TempDir temp;
    const std::string file = temp.file("ttyFAKE");
    std::ofstream(file).flush();
    testsupport::HoldingProcess holder(file);
    ASSERT_TRUE(testsupport::waitUntil([&] { return holder.holding(); }));
    EXPECT_EQ(findPortHolders(file), std::vector<std::string>{"sleep"});
}

}  // namespace
