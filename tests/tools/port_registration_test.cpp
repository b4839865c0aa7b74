// Registering a virtual controller for the port list, and the brovane-virtual-grbl program's life cycle.
#include "serial_session.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"
#include "virtual_grbl/port_registration.h"

#include "serial/port_list.h"
#include "serial/virtual_port_registry.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn passes the test's own environment on, so the XDG_RUNTIME_DIR set by ScopedEnv
// reaches the spawned program.
extern char** environ;

namespace fs = std::filesystem;

TEST(PortRegistration, LinksTheDeviceAndRemovesTheLinkAtTheEnd) {
    testsupport::TempDir temp;
    const std::string folder = temp.file("run/ports");
    std::string link;
    {
        vgrbl::PortRegistration registration(folder, "/dev/pts/77");
        link = registration.linkPath();
        EXPECT_EQ(fs::path(link).parent_path(), fs::path(folder));
        EXPECT_EQ(fs::path(link).filename(), "virtual-grbl-" + std::to_string(getpid()));
        EXPECT_EQ(fs::read_symlink(link), "/dev/pts/77");
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "the folder is private";
    }
    // The link disappears once the registration goes out of scope.
    EXPECT_FALSE(fs::is_symlink(link));
}

TEST(PortRegistration, AnnouncesAUsbIdentityBesideTheLinkUntilTheEnd) {
    testsupport::TempDir temp;
    const std::string folder = temp.file("run/ports");
    std::string identity;
    // With a serial as the third part, " SER=" and the serial are added to the announced text,
    // with its case kept.
    for (const char* announced : {"1A86:7523", "1A86:7523:Ab12"}) {
        vgrbl::PortRegistration registration(folder, "/dev/pts/77", announced);
        identity = registration.linkPath() + kVirtualPortIdentitySuffix;
        std::ifstream in(identity);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, std::string(announced) == "1A86:7523" ? "USB VID:PID=1A86:7523" : "USB VID:PID=1A86:7523 SER=Ab12");
    }
    // Each identity file is deleted together with its registration.
    EXPECT_FALSE(fs::exists(identity));
    vgrbl::PortRegistration plain(folder, "/dev/pts/77");
    EXPECT_FALSE(fs::exists(plain.linkPath() + kVirtualPortIdentitySuffix));
}

TEST(PortRegistration, ClearsLinksOfControllersThatDied) {
    testsupport::TempDir temp;
    const fs::path folder = temp.path() / "ports";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    // The child is reaped, so its pid no longer names a running process when the registration
    // scans the folder.
    waitpid(dead, nullptr, 0);
    fs::create_symlink("/dev/pts/5", folder / ("virtual-grbl-" + std::to_string(dead)));
    // The parent of the test process is alive, so the link named after it must survive.
    fs::create_symlink("/dev/pts/6", folder / ("virtual-grbl-" + std::to_string(getppid())));
    fs::create_symlink("/dev/pts/7", folder / "someone-else");
    vgrbl::PortRegistration registration(folder.string(), "/dev/pts/8");
    EXPECT_FALSE(fs::is_symlink(folder / ("virtual-grbl-" + std::to_string(dead))));
    EXPECT_TRUE(fs::is_symlink(folder / ("virtual-grbl-" + std::to_string(getppid())))) << "still running";
    EXPECT_TRUE(fs::is_symlink(folder / "someone-else"));
}

TEST(PortRegistration, RefusesAFolderOthersCanWriteTo) {
    testsupport::TempDir temp;
    const fs::path folder = temp.path() / "ports";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
    // A folder open to everyone makes the constructor throw before it writes anything, which
    // leaves the folder empty.
    EXPECT_THROW(vgrbl::PortRegistration(folder.string(), "/dev/pts/8"), std::runtime_error);
    EXPECT_TRUE(fs::is_empty(folder));
}

namespace {

// Runs the program with its output on a pipe; the first line it prints names the device.
class VirtualGrblProgram {
public:
    explicit VirtualGrblProgram(const std::string& program, const std::vector<std::string>& extra = {}) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, stdout is the pipe's write end and the read end is closed, so only the
        // parent holds it.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {program, "--boot-delay", "10", "--time-scale", "20"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // On failure pid_ is set to -1, so the destructor kills and waits for nothing.
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its own write end, so the child's exit is the only thing that can end
        // the pipe.
        close(out[1]);
        output_ = out[0];
    }
    ~VirtualGrblProgram() {
        // A program still running at the end is killed and reaped. stop() sets pid_ to -1, so it
        // is not signalled twice.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
    }

    // Reads the program's output until `text` has appeared (or a few seconds passed).
    std::string readUntil(const std::string& text) {
        testsupport::waitUntil([&] {
            // A zero timeout keeps each waitUntil check from blocking. Each check reads at most
            // 256 bytes and adds them to printed_.
            pollfd p{output_, POLLIN, 0};
            if (poll(&p, 1, 0) > 0) {
                char buffer[256];
                const ssize_t n = read(output_, buffer, sizeof buffer);
                if (n > 0) printed_.append(buffer, static_cast<std::size_t>(n));
            }
            return printed_.find(text) != std::string::npos;
        });
        // Returns all output so far, even when the wait ran out before the text appeared.
        return printed_;
    }
    // Sends the signal and returns the exit status, or -1.
    int stop(int signal) {
        kill(pid_, signal);
        int status = 0;
        const pid_t ended = waitpid(pid_, &status, 0);
        pid_ = -1;
        // Only a normal exit gives its code. A program ended by the signal itself gives -1.
        return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string printed_;
};

}  // namespace

TEST(VirtualGrblProgramRun, RegistersItsDeviceAndCleansUpOnSigintAndSigterm) {
    const std::string program = std::string(BROVANE_BINARY_DIR) + "/tools/brovane-virtual-grbl";
    if (!fs::exists(program)) GTEST_SKIP() << "build the brovane-virtual-grbl target to run this test";
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        testsupport::TempDir runtime;
        testsupport::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().string());
        VirtualGrblProgram run(program);
        const std::string printed = run.readUntil("Press Ctrl+C to stop.\n");
        const std::string prefix = "Virtual GRBL 1.1h controller on ";
        ASSERT_EQ(printed.rfind(prefix, 0), 0u) << printed;
        // The device path is the rest of the first line after the prefix.
        const std::string device = printed.substr(prefix.size(), printed.find('\n') - prefix.size());

        const fs::path folder = virtualPortRegistryDirectory();
        ASSERT_EQ(folder.string().rfind(runtime.path().string(), 0), 0u);
        // The folder must hold exactly one entry: the link. An identity file would make a second
        // entry.
        ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        EXPECT_EQ(fs::read_symlink(fs::directory_iterator(folder)->path()), device);

        {
            // The client is scoped so the device is closed before the program is stopped.
            SerialSession client(device);
            ASSERT_TRUE(client.waitFor("Grbl 1.1h ['$' for help]\r\n"));
            client.send("$$\n");
            EXPECT_TRUE(client.waitFor("$132=200.000\r\nok\r\n"));
            client.send("?");
            EXPECT_TRUE(client.waitFor("<Idle|MPos:0.000,0.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>\r\n"));
        }
        // The program must exit with code 0 on both signals and remove its registration on the way
        // out.
        EXPECT_EQ(run.stop(signal), 0);
        EXPECT_TRUE(fs::is_empty(folder)) << "the registration is gone";
    }
}

TEST(VirtualGrblProgramRun, AnnouncesTheUsbIdentityItIsGivenAndRefusesAMalformedOne) {
    const std::string program = std::string(BROVANE_BINARY_DIR) + "/tools/brovane-virtual-grbl";
    if (!fs::exists(program)) GTEST_SKIP() << "build the brovane-virtual-grbl target to run this test";
    testsupport::TempDir runtime;
    testsupport::ScopedEnv xdg("XDG_RUNTIME_DIR", runtime.path().string());
    {
        VirtualGrblProgram run(program, {"--usb-identity", "1a86:7523:A1b2"});
        const std::string printed = run.readUntil("Press Ctrl+C to stop.\n");
        const std::vector<PortInfo> ports = listVirtualPorts(virtualPortRegistryDirectory());
        ASSERT_EQ(ports.size(), 1u) << printed;
        // The lower-case "1a86" given on the command line is announced in upper case, while the
        // serial keeps its case.
        EXPECT_EQ(ports[0].hardwareId, "USB VID:PID=1A86:7523 SER=A1b2");
        EXPECT_EQ(run.stop(SIGTERM), 0);
        EXPECT_TRUE(fs::is_empty(virtualPortRegistryDirectory())) << "the identity goes with the link";
    }
    for (const char* malformed : {"1A86", "1A86:75", "1A86:7523:", "1A86:7523:a b", "XYZW:7523"}) {
        VirtualGrblProgram run(program, {"--usb-identity", malformed});
        // Signal 0 delivers nothing, so stop() just waits for the program to refuse the identity
        // and exit by itself with code 2.
        EXPECT_EQ(run.stop(0), 2) << malformed;
    }
}
