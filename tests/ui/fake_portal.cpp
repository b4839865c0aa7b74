/*
 * Starts a private dbus-daemon from a generated configuration and learns its address from the
 * first line the daemon prints. A fake portal then connects to that address and owns the desktop
 * portal name, serving it from a background thread. The thread's filter callback parses each
 * FileChooser OpenFile or SaveFile call into a PortalCall and records it under a mutex. Depending
 * on the configured behaviour, it replies with a request object path and may then send a Response
 * signal. The constructor waits until the serving thread has either started or failed, and the
 * destructor sets a stop flag and joins that thread.
 */
#include "fake_portal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "support/wait_until.h"

// Declared here so the spawned daemon inherits this process's environment unchanged.
extern char** environ;

namespace uitest {

PrivateSessionBus::PrivateSessionBus() {
    // The configuration and the listening socket both live in the temporary folder. The policy
    // lets any connection own any name, so the fake portal can take the portal's well-known name.
    const std::string config = dir_.file("bus.conf");
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path="
        << dir_.file("bus")
        << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    // The daemon's standard output goes to out[1]; the parent reads the printed address from
    // out[0].
    int out[2];
    // A failed pipe leaves pid_ at -1 and the address empty, so ok() reports false.
    if (pipe(out) != 0) return;
    const std::string configArgument = "--config-file=" + config;
    std::vector<char*> argv = {
        const_cast<char*>("dbus-daemon"),     const_cast<char*>(configArgument.c_str()),
        const_cast<char*>("--nofork"),        const_cast<char*>("--nopidfile"),
        const_cast<char*>("--print-address"), nullptr};
    // It prints its address once it accepts connections; its start-up notes on standard error are dropped.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so that, if the daemon dies, read sees end of file instead of
    // blocking on a pipe the parent itself keeps open.
    close(out[1]);
    // posix_spawnp returns an error number rather than setting pid_, so pid_ is reset to keep the
    // read loop and the destructor from touching a process that does not exist.
    if (spawned != 0) pid_ = -1;
    std::string line;
    pollfd readable{out[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&readable, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    // An empty line here makes ok() false.
    address_ = line;
}

PrivateSessionBus::~PrivateSessionBus() {
    if (pid_ <= 0) return;
    // The daemon runs with --nofork, so pid_ is the daemon itself; waitpid reaps it so no zombie
    // remains after the test.
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
}

namespace {

constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// Reads the filter name, then the (type, pattern) pairs, keeping only the patterns. The loop ends
// with r == 0 at the end of the array and with a negative r on a malformed entry, which fails the
// whole filter.
bool readFilter(sd_bus_message* m, FileFilter& filter) {
    const char* name = nullptr;
    if (sd_bus_message_read(m, "s", &name) <= 0) return false;
    filter.name = name;
    if (sd_bus_message_enter_container(m, 'a', "(us)") <= 0) return false;
    std::uint32_t type = 0;
    const char* pattern = nullptr;
    int r = 0;
    while ((r = sd_bus_message_read(m, "(us)", &type, &pattern)) > 0) filter.patterns.emplace_back(pattern);
    return r == 0 && sd_bus_message_exit_container(m) >= 0;
}

bool readFilters(sd_bus_message* m, std::vector<FileFilter>& filters) {
    // The filters option is a variant wrapping an array of structs, so each level is entered here
    // and the last line leaves the array and then the variant.
    if (sd_bus_message_enter_container(m, 'v', "a(sa(us))") <= 0) return false;
    if (sd_bus_message_enter_container(m, 'a', "(sa(us))") <= 0) return false;
    while (sd_bus_message_enter_container(m, 'r', "sa(us)") > 0) {
        FileFilter filter;
        if (!readFilter(m, filter) || sd_bus_message_exit_container(m) < 0) return false;
        filters.push_back(filter);
    }
    return sd_bus_message_exit_container(m) >= 0 && sd_bus_message_exit_container(m) >= 0;
}

bool readCurrentFilter(sd_bus_message* m, std::string& name) {
    FileFilter filter;
    // current_filter is a single struct in a variant; only its name is kept, and both containers
    // are left before returning.
    if (sd_bus_message_enter_container(m, 'v', "(sa(us))") <= 0) return false;
    if (sd_bus_message_enter_container(m, 'r', "sa(us)") <= 0 || !readFilter(m, filter)) return false;
    name = filter.name;
    return sd_bus_message_exit_container(m) >= 0 && sd_bus_message_exit_container(m) >= 0;
}

bool readString(sd_bus_message* m, std::string& text) {
    const char* value = nullptr;
    // The "v" signature with "s" reads a variant holding a string in one call.
    if (sd_bus_message_read(m, "v", "s", &value) <= 0) return false;
    text = value;
    return true;
}

bool readBytes(sd_bus_message* m, std::string& text) {
    const void* data = nullptr;
    std::size_t size = 0;
    if (sd_bus_message_enter_container(m, 'v', "ay") <= 0) return false;
    // current_folder arrives as a byte array in a variant rather than as a string.
    if (sd_bus_message_read_array(m, 'y', &data, &size) < 0) return false;
    text.assign(static_cast<const char*>(data), size);
    // A single trailing NUL byte is dropped, so the bytes "/tmp\0" (size 5) become "/tmp".
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return sd_bus_message_exit_container(m) >= 0;
}

// Reads the parent window and title strings, then walks the options dictionary entry by entry.
// Recognised keys are parsed into call and any other key has its whole variant skipped. Any
// failure returns false, leaving the fields already read in call.
bool readCall(sd_bus_message* m, PortalCall& call) {
    call.method = sd_bus_message_get_member(m);
    const char* parent = nullptr;
    const char* title = nullptr;
    if (sd_bus_message_read(m, "ss", &parent, &title) <= 0) return false;
    call.title = title;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read(m, "s", &key) <= 0) return false;
        bool read = false;
        if (std::strcmp(key, "handle_token") == 0)
            read = readString(m, call.handleToken);
        else if (std::strcmp(key, "filters") == 0)
            read = readFilters(m, call.filters);
        else if (std::strcmp(key, "current_filter") == 0)
            read = readCurrentFilter(m, call.currentFilter);
        else if (std::strcmp(key, "current_name") == 0)
            read = readString(m, call.currentName);
        else if (std::strcmp(key, "current_folder") == 0)
            read = readBytes(m, call.currentFolder);
        else
            read = sd_bus_message_skip(m, "v") >= 0;
        if (!read || sd_bus_message_exit_container(m) < 0) return false;
    }
    return sd_bus_message_exit_container(m) >= 0;
}

std::string requestPath(const char* sender, const std::string& token) {
    // A sender ":1.42" with token "t" gives "/org/freedesktop/portal/desktop/request/1_42/t": the
    // leading colon is stripped and dots become underscores.
    std::string name = sender[0] == ':' ? sender + 1 : sender;
    for (char& c : name) {
        if (c == '.') c = '_';
    }
    return "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
}

// Response(u code, a{sv} results) with the uris and a choices entry the client has to skip.
void sendResponse(sd_bus* bus, const std::string& path, const char* destination, std::uint32_t code,
                  const std::vector<std::string>& uris) {
    sd_bus_message* signal = nullptr;
    if (sd_bus_message_new_signal(bus, &signal, path.c_str(), kRequestInterface, "Response") < 0) return;
    // The destination makes the signal go only to the caller rather than to every listener on the
    // bus.
    sd_bus_message_set_destination(signal, destination);
    sd_bus_message_append(signal, "u", code);
    sd_bus_message_open_container(signal, 'a', "{sv}");
    // Appends the whole choices entry in one call: a variant holding an array of one (ss) pair.
    sd_bus_message_append(signal, "{sv}", "choices", "a(ss)", 1, "encoding", "utf8");
    sd_bus_message_open_container(signal, 'e', "sv");
    sd_bus_message_append(signal, "s", "uris");
    sd_bus_message_open_container(signal, 'v', "as");
    sd_bus_message_open_container(signal, 'a', "s");
    for (const std::string& uri : uris) sd_bus_message_append(signal, "s", uri.c_str());
    // These four closes undo the opens in reverse: the string array, the variant, the dictionary
    // entry, then the outer results array.
    sd_bus_message_close_container(signal);
    sd_bus_message_close_container(signal);
    sd_bus_message_close_container(signal);
    sd_bus_message_close_container(signal);
    sd_bus_send(bus, signal, nullptr);
    sd_bus_message_unref(signal);
}

}  // namespace

// Runs as a bus filter, so it sees every incoming message. Returning 0 leaves a message for other
// handlers, while 1 marks it as handled.
int FakePortal::onMessage(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto* portal = static_cast<FakePortal*>(userdata);
    // A Close on the request interface only sets closed_, whatever object path it was sent to.
    if (sd_bus_message_is_method_call(m, kRequestInterface, "Close")) {
        portal->closed_ = true;
        return 1;
    }
    const bool open = sd_bus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "OpenFile");
    const bool save = sd_bus_message_is_method_call(m, "org.freedesktop.portal.FileChooser", "SaveFile");
    if (!open && !save) return 0;
    PortalCall call;
    // The call is recorded even when parsing fails, so a test can inspect what arrived before the
    // bad option.
    const bool read = readCall(m, call);
    {
        const std::lock_guard<std::mutex> lock(portal->mutex_);
        portal->calls_.push_back(call);
    }
    if (!read) return sd_bus_reply_method_errorf(m, "org.freedesktop.DBus.Error.InvalidArgs", "bad options");
    // With NeverReply the method call is claimed but never answered, so the client is left waiting
    // on its reply.
    if (portal->behaviour_ == FakePortal::Behaviour::NeverReply) return 1;
    const std::string path = requestPath(sd_bus_message_get_sender(m), call.handleToken);
    // The handle path goes out before any Response, so the client knows which request object the
    // signal belongs to; KeepOpen stops after this reply.
    sd_bus_reply_method_return(m, "o", path.c_str());
    if (portal->behaviour_ == FakePortal::Behaviour::Answer) {
        sendResponse(sd_bus_message_get_bus(m), path, sd_bus_message_get_sender(m), portal->code_,
                     portal->uris_);
    }
    return 1;
}

FakePortal::FakePortal(const std::string& address, Behaviour behaviour, std::uint32_t code,
                       std::vector<std::string> uris)
    : behaviour_(behaviour), code_(code), uris_(std::move(uris)) {
    // The address is captured by value, because the constructor's reference argument does not
    // outlive the constructor.
    thread_ = std::thread([this, address] { serve(address); });
    // Waits for the serving thread to set ready_ or failed_, so start-up is settled before the
    // constructor returns.
    testsupport::waitUntil([&] { return ready_ || failed_; });
}

FakePortal::~FakePortal() {
    // The serve loop checks stop_ after each process or wait step, so join returns within roughly
    // one wait period.
    stop_ = true;
    thread_.join();
}

std::vector<PortalCall> FakePortal::calls() const {
    // The copy is made under the lock because onMessage appends to calls_ on the serving thread.
    const std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void FakePortal::serve(const std::string& address) {
    sd_bus* bus = nullptr;
    // The chain stops at the first failing step. The filter is installed before the name is
    // requested, so no call addressed to the portal name can arrive before onMessage is in place.
    const bool started = sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address.c_str()) >= 0 &&
                         sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0 &&
                         sd_bus_add_filter(bus, nullptr, onMessage, this) >= 0 &&
                         sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0) >= 0;
    if (!started) {
        failed_ = true;
        sd_bus_flush_close_unref(bus);
        return;
    }
    ready_ = true;
    while (!stop_) {
        // A positive result means a message was handled and more may be queued, so the loop goes
        // round again at once. Zero means the bus is idle, so it waits up to 20000 microseconds
        // (20 ms). A negative result ends serving.
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) break;
        if (processed == 0) sd_bus_wait(bus, 20000);
    }
    sd_bus_flush_close_unref(bus);
}

}  // namespace uitest
