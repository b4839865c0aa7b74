// A pseudo-terminal whose slave side is the virtual controller's serial port, seen from the master side.
#pragma once

#include <cstddef>
#include <string>

namespace vgrbl {

class PseudoTerminal {
public:
    // Opens the master and prepares the slave as a raw 8N1 line at `baudRate` (9600 to 230400).
    // Throws std::invalid_argument for another rate and std::system_error when the system has no
    // pseudo-terminal to give.
    explicit PseudoTerminal(int baudRate);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }
    bool isOpen() const { return master_ >= 0; }
    // Closes the master: the slave device vanishes and a client holding it sees a hang-up.
    void close();

    // Whether a client holds the slave open. Found from the master's hang-up flag: the slave was
    // opened and closed once at creation, so the master reports POLLHUP until a client opens it
    // (before a first open Linux reports nothing) and again after the last client closed it.
    bool clientPresent() const;
    // The line speed the client set on the slave, in baud (0 when it cannot be read).
    int clientBaudRate() const;

    // Non-blocking transfers; they return the bytes moved (0 when none could be).
    std::size_t read(char* buffer, std::size_t size);
    std::size_t write(const char* data, std::size_t size);

private:
    int master_ = -1;
    std::string slavePath_;
};

}  // namespace vgrbl
