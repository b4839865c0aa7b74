/*
 * Opens web addresses through a replaceable opener held in a function-local static that starts as
 * launchWithXdgOpen. openUrl applies isOpenableUrl first, so any opener, including one installed
 * by setUrlOpener, only receives http or https addresses that are valid UTF-8 with no control
 * bytes.
 */
#include "consent/url_opener.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <utility>

#include "consent/utf8_text.h"

extern char** environ;

namespace {

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

UrlOpener& currentOpener() {
    static UrlOpener opener = launchWithXdgOpen;
    return opener;
}

}  // namespace

bool isOpenableUrl(const std::string& text) {
    if (!startsWith(text, "https://") && !startsWith(text, "http://")) return false;
    if (!isValidUtf8(text)) return false;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Refusing control bytes keeps newlines, tabs and DEL out of the address handed on.
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

bool openUrl(const std::string& text) {
    if (!isOpenableUrl(text)) return false;
    const UrlOpener& opener = currentOpener();
    // An empty opener, such as one set with setUrlOpener(nullptr), makes every call return false.
    return opener && opener(text);
}

UrlOpener setUrlOpener(UrlOpener opener) { return std::exchange(currentOpener(), std::move(opener)); }

bool launchWithXdgOpen(const std::string& url) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    // The browser may outlive this program: it must not inherit the serial port or any other open file.
    if (posix_spawn_file_actions_addclosefrom_np(&actions, 3) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }

    std::string program = "xdg-open";
    // Copies give argv the writable char pointers posix_spawnp takes; they must live until the
    // call returns.
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH and runs the program directly, so the address stays one argument
    // and never reaches a shell.
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return false;

    try {
        // The detached thread only waits for the child so it does not stay a zombie; it captures
        // just the pid.
        std::thread([pid] {
            int status = 0;
            // waitpid is retried when a signal interrupts it; any other error ends the wait.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to reap it: the finished opener stays a zombie until this program ends.
    }
    return true;
}
