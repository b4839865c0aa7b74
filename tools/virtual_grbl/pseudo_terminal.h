// A pseudo-terminal whose slave side is the virtual controller's serial port, seen from the master side.
#pragma once

#include <cstddef>
#include <string>

#include "device_port.h"

namespace vgrbl {

// How clients are noticed: we keep a slave descriptor of our own open and watch the device node
// with inotify, which reports every successful open and close of it by any process. Holding the
// slave ourselves keeps the master from reporting hang-ups and lets us clear the exclusive-use flag
// (TIOCEXCL) a client leaves behind when it closes; on a pseudo-terminal that flag outlives the
// client's close and would otherwise refuse every later open by an unprivileged user.
class PseudoTerminal : public DevicePort {
public:
    // Opens the master and prepares the slave as a raw 8N1 line at `baudRate` (9600 to 230400).
    // Throws std::invalid_argument for another rate and std::system_error when the system has no
    // pseudo-terminal to give.
    explicit PseudoTerminal(int baudRate);
    ~PseudoTerminal() override;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }
    int watchFd() const override { return watch_; }  // readable when a client opened or closed the slave
    std::string clientPath() const override { return slavePath_; }
    int dataFd() const override { return master_; }
    bool resetsOnOpen() const override { return true; }
    // Closes the master: the slave device vanishes and a client holding it sees a hang-up.
    void close() override;

    // Reads the open and close events and says whether a client holds the slave open now. When
    // the last client has gone, its exclusive-use flag and any bytes it left unread are cleared.
    bool updateClientPresence() override;
    // The line speed the client set on the slave, in baud (0 when it cannot be read).
    int clientBaudRate() const override;

    // Non-blocking transfers; they return the bytes moved (0 when none could be).
    std::size_t read(char* buffer, std::size_t size) override;
    std::size_t write(const char* data, std::size_t size) override;

private:
    int master_ = -1;
    int ownSlave_ = -1;
    int watch_ = -1;
    int openCount_ = 0;
    std::string slavePath_;
};

}  // namespace vgrbl
