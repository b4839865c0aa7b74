// One window per user for files opened from outside: a later start hands its file over a private Unix
// socket to the window already running, which opens it, and exits.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// <$XDG_RUNTIME_DIR>/brovane-control/instance.socket, else /tmp/brovane-control-<uid>/instance.socket.
std::string instanceSocketPath();

// Makes the socket's folder, private to the user; false when it cannot be made or is not the user's own
// folder with no access for others (then no socket is used at all).
bool prepareInstanceSocketFolder(const std::string& socketPath);

// The file a second start asks the running window to open: "open /absolute/path" (the request line
// without its "\n"); nothing for any other line.
std::optional<std::string> requestedFile(const std::string& line);

enum class HandOverResult {
    NoRunningWindow,  // nobody listens: this start opens its own window
    Opened,           // the running window opened the file
    Refused,          // the running window cannot open it now (a job runs, or the file is unreadable)
    Waiting,          // the running window took it and opens it once it can (e.g. after its consent dialog)
};

// Hands `absolutePath` to the window listening at `socketPath` and waits for its answer.
HandOverResult handFileToRunningWindow(const std::string& socketPath, const std::string& absolutePath,
                                       std::chrono::milliseconds answerDeadline = std::chrono::seconds(10));

class InstanceChannel {
public:
    // A file handed over, to be answered once with whether it was opened.
    struct Request {
        std::string path;
        std::shared_ptr<std::promise<bool>> answer;
    };

    // Listens at `socketPath` (removing a socket left by a window that is gone). Nothing when another
    // window listens there or the socket cannot be made. `wake` runs on the listener's thread after a
    // request was queued. Unanswered requests are reported as Waiting after `answerWait`.
    static std::unique_ptr<InstanceChannel> listen(const std::string& socketPath, std::function<void()> wake,
                                                   std::chrono::milliseconds answerWait = std::chrono::seconds(3));
    ~InstanceChannel();
    InstanceChannel(const InstanceChannel&) = delete;
    InstanceChannel& operator=(const InstanceChannel&) = delete;

    // The oldest handed-over file not yet taken.
    std::optional<Request> takeRequest();

private:
    InstanceChannel(std::string socketPath, int listenFd, int stopFd, std::function<void()> wake,
                    std::chrono::milliseconds answerWait);
    // A connected client: reading its request until its deadline, then awaiting the window's answer.
    struct Client {
        int fd = -1;
        std::string received;
        bool awaiting = false;
        std::future<bool> opened;
        std::chrono::steady_clock::time_point deadline;
    };
    void serve();
    int nextWakeMs(const std::vector<Client>& clients) const;
    void accept(std::vector<Client>& clients);
    void readFrom(Client& client);
    void answerIfDue(Client& client);  // writes the answer once the window gave it

    std::string socketPath_;
    int listenFd_;
    int stopFd_;
    std::function<void()> wake_;
    std::chrono::milliseconds answerWait_;
    std::mutex mutex_;
    std::vector<Request> queue_;
    std::thread thread_;
};
