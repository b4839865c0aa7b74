// A serial device as a link: the termios port at one baud rate, opened at once.
#pragma once

#include "serial/link.h"
#include "serial/serial.h"

namespace serial {

class SerialLink : public Link {
public:
    SerialLink(const std::string& port, int baud);

    bool startOpening() override;
    void finishOpening(const std::function<bool()>&) override {}
    bool isOpen() const override { return port_.isOpen(); }
    void close() override { port_.close(); }
    int waitHandle() const override { return port_.nativeHandle(); }
    std::size_t available() override { return port_.available(); }
    std::string read(std::size_t size) override { return port_.read(size); }
    std::size_t write(const std::uint8_t* data, std::size_t size) override { return port_.write(data, size); }
    using Link::write;
    std::string description() const override;

private:
    Serial port_;
};

}  // namespace serial
