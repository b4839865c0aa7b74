// Another program holding a file open and locked, as a serial terminal holding a port does: a shell
// opens the file, locks it and turns into "sleep", which keeps the descriptor until it is killed.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

extern char** environ;

namespace testsupport {

class HoldingProcess {
public:
    explicit HoldingProcess(const std::string& path) {
        std::string shell = "/bin/sh", dashC = "-c", script = "exec 3<>\"$1\" && flock -n 3 && exec sleep 60",
                    name = "holder", file = path;
        char* argv[] = {shell.data(), dashC.data(), script.data(), name.data(), file.data(), nullptr};
        if (posix_spawn(&pid_, shell.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~HoldingProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    // True once the lock is taken: the shell has become "sleep".
    bool holding() const {
        std::ifstream comm("/proc/" + std::to_string(pid_) + "/comm");
        std::string name;
        std::getline(comm, name);
        return name == "sleep";
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

}  // namespace testsupport
