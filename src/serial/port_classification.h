// Recognising USB-serial chips by hardware id, and received text that points at a wrong baud rate.
#pragma once

#include <string>

// True when the hardware id names a CH340, CP210x, FTDI or Arduino vendor (1A86, 10C4, 0403, 2341).
bool isKnownUsbSerial(const std::string& hardwareId);

// "CH340", "CP2102", "FTDI", "Arduino" by the first vendor found in that order, else "Unknown".
std::string chipName(const std::string& hardwareId);

// True when more than 30% of a non-empty text's bytes are neither printable ASCII nor CR nor LF.
bool looksGarbled(const std::string& text);
