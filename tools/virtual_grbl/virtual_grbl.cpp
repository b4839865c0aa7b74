/*
 * Runs a simulated controller on its own thread behind a DevicePort. The run loop polls a wake
 * eventfd, the port's watch descriptor and its data descriptor, then calls step under the mutex.
 * step tracks clients arriving and leaving, and passes received bytes through a latency queue
 * (arriving_) and a byte-rate pacer (inbound_) into the controller. It then advances simulated
 * time and sends the controller's replies through outbound_ to writeOutput. Every public method
 * takes the same mutex, and those that change behaviour call wake so the loop reacts without
 * waiting out its poll timeout.
 */
#include "virtual_grbl.h"

#include "pseudo_terminal.h"
#include "tcp_listener.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace vgrbl {

namespace {

// Poll timeouts: 1 ms while anything is pending, so the timed queues drain promptly, and 10 ms
// when idle.
constexpr int kBusyPollMs = 1;
constexpr int kIdlePollMs = 10;
// The smallest gap between chunks when split writes are on.
constexpr auto kSplitWriteGap = std::chrono::milliseconds(2);
// Caps the reads in one step, so a client that floods the port cannot keep the loop from advancing
// the controller.
constexpr int kMaxReadsPerStep = 16;

// Overrides go through store, so they are coerced and checked like "$N=" writes; the first one
// rejected throws with its status code.
Settings makeSettings(Profile profile, const std::vector<std::pair<int, double>>& overrides) {
    Settings settings(profile);
    for (const auto& [id, value] : overrides) {
        const int result = settings.store(id, value);
        if (result != 0) {
            char text[96];
            std::snprintf(text, sizeof text, "setting $%d=%g rejected with error:%d", id, value, result);
            throw std::invalid_argument(text);
        }
    }
    return settings;
}

// A non-negative TCP port selects the network listener; otherwise a pseudo-terminal is opened at
// the configured baud rate.
std::unique_ptr<DevicePort> makePort(const Options& options) {
    if (options.tcpPort >= 0) return std::make_unique<TcpListener>(options.listenAddress, options.tcpPort);
    return std::make_unique<PseudoTerminal>(options.baudRate);
}

FirmwareProfile profileOf(const Options& options) {
    FirmwareProfile profile = firmwareProfile(options.firmware);
    if (options.receiveBufferBytes > 0) profile.receiveBuffer = options.receiveBufferBytes;
    return profile;
}

}  // namespace

// Members initialise in declaration order, and this list relies on options_, port_, devicePath_
// and controller_ being declared in that order.
VirtualGrbl::VirtualGrbl(Options options)
    : options_(std::move(options)),
      port_(makePort(options_)),
      devicePath_(port_->clientPath()),
      controller_(makeSettings(options_.profile, options_.settings), options_.plateTopZ, options_.buildOptions) {
    if (options_.tcpPort >= 0) options_.baudPacing = false;  // a network link has no baud rate
    controller_.setFirmware(profileOf(options_));
    controller_.setRecording(options_.keepRecord);
    controller_.setVariableSpindle(options_.variableSpindle);
    controller_.setToolSensor(options_.toolSensor);
    controller_.setProbeWorld(options_.plateShape, options_.plateHole, options_.box, options_.toolDiameter);
    controller_.setToolLengths(options_.toolLengths);
    controller_.takeOutput();  // the power-up greeting goes nowhere: no client yet
    settingsMemoryBlank_ = options_.blankSettingsMemory;
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    // The thread starts last, after every member it touches has been set up.
    thread_ = std::thread(&VirtualGrbl::run, this);
}

VirtualGrbl::~VirtualGrbl() {
    {
        // The flag is set under the lock and the loop is then woken, so join returns after one
        // more pass.
        std::lock_guard<std::mutex> lock(mutex_);
        stopRequested_ = true;
    }
    wake();
    thread_.join();
    ::close(wakeFd_);
}

// Replaces every byte by one with the high bit set: nothing a client could take for text.
void VirtualGrbl::scramble(std::string& bytes) {
    // A linear congruential step on noiseSeed_; seven bits from the seed's upper half are ORed
    // with 0x80, so every output byte lies between 0x80 and 0xFF.
    for (char& c : bytes) {
        noiseSeed_ = noiseSeed_ * 1103515245u + 12345u;
        c = static_cast<char>(0x80 | ((noiseSeed_ >> 16) & 0x7F));
    }
}

void VirtualGrbl::wake() {
    const std::uint64_t one = 1;
    // The eventfd adds the writes up and one read in run clears it, so several wakes before the
    // loop reads count as one.
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void VirtualGrbl::run() {
    Clock::time_point last = Clock::now();
    for (;;) {
        bool watchPty = false;
        int timeout = kIdlePollMs;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopRequested_) return;
            if (hangUpRequested_) {
                port_->close();
                hungUp_ = true;
                hungUpChanged_.notify_all();
                return;
            }
            // While the board is unresponsive only the wake descriptor is polled: client bytes
            // stay in the port and no step runs.
            watchPty = !unresponsive_;
            if (controller_.busy() || !outbound_.empty() || booting_ || !inbound_.empty() || !arriving_.empty()) {
                timeout = kBusyPollMs;
            }
        }
        pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {port_->watchFd(), POLLIN, 0}, {port_->dataFd(), POLLIN, 0}};
        // The result of poll is not checked; a timeout simply leads to another step.
        poll(fds, watchPty ? 3 : 1, timeout);
        if (fds[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        const Clock::time_point now = Clock::now();
        // Real time since the previous pass; both pacing credits and controller time are derived
        // from it.
        const double realSeconds = std::chrono::duration<double>(now - last).count();
        last = now;

        // The lock is held for the whole step, so public calls wait until the step has finished.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!unresponsive_) step(now, realSeconds, port_->updateClientPresence());
    }
}

void VirtualGrbl::step(Clock::time_point now, double realSeconds, bool client) {
    if (client && !clientOpen_) {
        // The port was opened: like an Arduino on DTR, the board resets and greets after booting. A
        // network board keeps running and says nothing until asked.
        clientOpen_ = true;
        // For a TCP port booting_ stays false, so powerUp is not called again and the controller
        // keeps its state.
        booting_ = port_->resetsOnOpen();
        bootUntil_ = now + options_.bootDelay;
        arriving_.clear();
        inbound_.clear();
        outbound_.clear();
        // Throws away whatever the controller produced while no client was listening.
        controller_.takeOutput();
    } else if (!client && clientOpen_) {
        clientOpen_ = false;
        booting_ = false;
        arriving_.clear();
        inbound_.clear();
        outbound_.clear();
    }
    // 0 means the speed is unknown (TCP, or an unlisted termios speed) and counts as matching.
    const int clientBaud = clientOpen_ ? port_->clientBaudRate() : 0;
    const bool baudMatches = clientBaud == 0 || clientBaud == options_.baudRate;

    char buffer[4096];
    for (int i = 0; i < kMaxReadsPerStep; ++i) {
        const std::size_t n = port_->read(buffer, sizeof buffer);
        if (n == 0) break;
        // Bytes sent while the board boots, or at the wrong speed, never reach the controller.
        if (clientOpen_ && !booting_ && baudMatches) arriving_.push_back({now, std::string(buffer, n)});
    }
    // Each chunk waits `latency` after it was read before the controller sees it, and chunks leave
    // in the order they arrived.
    while (!arriving_.empty() && now >= arriving_.front().produced + options_.latency) {
        inbound_ += arriving_.front().bytes;
        arriving_.pop_front();
    }

    if (booting_) {
        if (now < bootUntil_) return;  // in reset: no time passes, nothing is said
        booting_ = false;
        // A blank settings memory is reported once, at the first boot only: error:7 and the
        // settings dump, queued before powerUp's output.
        if (settingsMemoryBlank_) {
            settingsMemoryBlank_ = false;
            outbound_.push_back({now, "error:7\r\n" + controller_.settings().dump()});
        }
        controller_.powerUp();
    }

    if (frozenInRun_) {
        // Only the status queries get through, answered from the frozen state.
        const std::size_t queries = static_cast<std::size_t>(std::count(inbound_.begin(), inbound_.end(), '?'));
        inbound_.erase(std::remove(inbound_.begin(), inbound_.end(), '?'), inbound_.end());
        if (queries > 0) controller_.receive(std::string(queries, '?'));
        std::string output = controller_.takeOutput();
        if (clientOpen_ && !output.empty()) outbound_.push_back({now, std::move(output)});
        if (options_.baudPacing) {
            // Send credit builds up only while output is waiting, so a quiet line cannot save up a
            // burst.
            sendCredit_ = outbound_.empty() ? 0.0 : sendCredit_ + realSeconds * options_.baudRate / 10.0;
        }
        writeOutput(now, baudMatches);
        return;
    }
    // Ten bits per byte on the line: 115200 baud gives 11520 bytes per second.
    const double bytesPerSecond = options_.baudRate / 10.0;
    std::size_t deliver = inbound_.size();
    if (options_.baudPacing) {
        receiveCredit_ += realSeconds * bytesPerSecond;
        // For example, at 115200 baud, 1 ms since the last step gives 11.52 of credit; with 50
        // bytes queued, 11 are delivered and 0.52 carries over.
        deliver = std::min(deliver, static_cast<std::size_t>(receiveCredit_));
        receiveCredit_ -= static_cast<double>(deliver);
        if (deliver == inbound_.size()) receiveCredit_ = 0;  // no credit builds up while the line is quiet
    }
    if (deliver > 0) {
        controller_.receive(std::string_view(inbound_).substr(0, deliver));
        inbound_.erase(0, deliver);
    }
    // Controller time runs at realSeconds times timeScale, so a scale of 2.0 finishes moves in
    // half the real time.
    controller_.advance(realSeconds * options_.timeScale);

    std::string output = controller_.takeOutput();
    if (clientOpen_ && !output.empty()) outbound_.push_back({now, std::move(output)});
    if (options_.baudPacing) {
        sendCredit_ = outbound_.empty() ? 0.0 : sendCredit_ + realSeconds * bytesPerSecond;
    }
    writeOutput(now, baudMatches);
}

void VirtualGrbl::writeOutput(Clock::time_point now, bool baudMatches) {
    while (!outbound_.empty()) {
        Outbound& next = outbound_.front();
        // A block is held back until answerDelay_ plus latency has passed since it was produced.
        if (now < next.produced + answerDelay_ + options_.latency) break;
        std::size_t allowed = next.bytes.size();
        // Credit is truncated, so a credit of 0.9 lets nothing through yet.
        if (options_.baudPacing) allowed = std::min(allowed, static_cast<std::size_t>(sendCredit_));
        if (splitBytes_ > 0) {
            if (now < nextSplitWrite_) break;
            // In split mode each chunk is at most splitBytes_ long, and at most one chunk goes out
            // per kSplitWriteGap.
            allowed = std::min(allowed, splitBytes_);
        }
        if (allowed == 0) break;
        std::string chunk = next.bytes.substr(0, allowed);
        // Scrambling is done after the cut, so the byte count sent and the credit spent are
        // unchanged.
        if (!baudMatches) scramble(chunk);  // what a receiver at the wrong speed makes of the bits
        const std::size_t written = port_->write(chunk.data(), chunk.size());
        // Only the bytes written leave the queue; the rest is tried again in a later step.
        next.bytes.erase(0, written);
        if (options_.baudPacing) sendCredit_ -= static_cast<double>(written);
        if (next.bytes.empty()) outbound_.pop_front();
        if (written < allowed) break;  // the client's side is full; try again later
        if (splitBytes_ > 0) {
            nextSplitWrite_ = now + kSplitWriteGap;
            break;
        }
    }
}

bool VirtualGrbl::clientConnected() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clientOpen_;
}

std::string VirtualGrbl::stateText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return controller_.stateText();
}

Vec3 VirtualGrbl::machinePosition() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return controller_.machinePosition();
}

Vec3 VirtualGrbl::workOffset() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return controller_.workOffset();
}

std::string VirtualGrbl::modes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return controller_.modes();
}

double VirtualGrbl::setting(int id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return controller_.settings().value(id);
}

// Returns a copy, so the caller can read it after the lock has been released.
std::vector<ReceivedItem> VirtualGrbl::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return controller_.record().items();
}

std::vector<std::string> VirtualGrbl::receivedLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> lines;
    for (const ReceivedItem& item : controller_.record().items()) {
        if (!item.realtime) lines.push_back(item.text);
    }
    return lines;
}

// Joins the real-time bytes in the order they arrived, for example "?!~".
std::string VirtualGrbl::receivedRealtime() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string bytes;
    for (const ReceivedItem& item : controller_.record().items()) {
        if (item.realtime) bytes += item.text;
    }
    return bytes;
}

ReceiveCounters VirtualGrbl::counters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return controller_.record().counters();
}

void VirtualGrbl::clearRecord() {
    std::lock_guard<std::mutex> lock(mutex_);
    controller_.record().clear();
}

// Forwarded under the lock without a wake, so it applies to lines the controller handles from then
// on.
void VirtualGrbl::failLine(long k, int errorCode) {
    std::lock_guard<std::mutex> lock(mutex_);
    controller_.failLine(k, errorCode);
}

void VirtualGrbl::dropLineByte(long k, long position) {
    std::lock_guard<std::mutex> lock(mutex_);
    controller_.dropLineByte(k, position);
}

void VirtualGrbl::raiseAlarm(int code) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        controller_.raiseAlarm(code);
    }
    // Wakes the loop so the alarm's output is sent without waiting out the idle poll.
    wake();
}

void VirtualGrbl::sendNoise(std::size_t bytes) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string noise(bytes, '\0');
        scramble(noise);
        // Noise is dropped when no client is connected; otherwise it goes out with the same
        // latency, delay and pacing as replies.
        if (clientOpen_) outbound_.push_back({Clock::now(), std::move(noise)});
    }
    wake();
}

void VirtualGrbl::say(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Like the controller's replies, the text waits for latency, answer delay and pacing, and
        // it is dropped when no client is connected.
        if (clientOpen_) outbound_.push_back({Clock::now(), text});
    }
    wake();
}

void VirtualGrbl::setUnresponsive(bool on) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        unresponsive_ = on;
    }
    wake();
}

void VirtualGrbl::setFrozenInRun(bool on) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frozenInRun_ = on;
    }
    wake();
}

void VirtualGrbl::resetBoard() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Clears only the bytes already waiting in inbound_; bytes in arriving_ and outbound_
        // stay. powerUp runs at once, with no boot delay.
        inbound_.clear();
        controller_.powerUp();
    }
    wake();
}

void VirtualGrbl::setSplitWrites(std::size_t bytesPerWrite) {
    std::lock_guard<std::mutex> lock(mutex_);
    // 0 turns splitting off; the new size applies from the next writeOutput.
    splitBytes_ = bytesPerWrite;
}

void VirtualGrbl::setAnswerDelay(std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(mutex_);
    answerDelay_ = delay;
}

void VirtualGrbl::hangUp() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Once the port is hung up, a further call returns at once.
    if (hungUp_) return;
    hangUpRequested_ = true;
    // The lock is released so the loop can take it, see the request, close the port and set
    // hungUp_.
    lock.unlock();
    wake();
    lock.lock();
    // The predicate form checks hungUp_ again, so a notify sent before this wait begins is not
    // lost.
    hungUpChanged_.wait(lock, [this] { return hungUp_; });
}

void VirtualGrbl::setProbePlate(std::optional<double> topZ) {
    std::lock_guard<std::mutex> lock(mutex_);
    controller_.setProbePlate(topZ);
}

void VirtualGrbl::setToolSensor(std::optional<ToolSensor> sensor) {
    std::lock_guard<std::mutex> lock(mutex_);
    controller_.setToolSensor(sensor);
}

std::optional<double> VirtualGrbl::lowestTipZ(int number) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return controller_.lowestTipZ(number);
}

void VirtualGrbl::setTimeScale(double timeScale) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes effect from the next step's advance; time that has already passed is not rescaled.
    options_.timeScale = timeScale;
}

}  // namespace vgrbl
