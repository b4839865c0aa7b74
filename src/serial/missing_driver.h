// Finding a known USB-serial adapter that is plugged in but has no driver bound to it.
#pragma once

#include <string>

// The translated diag.missing_driver message naming the chip of the first recognised USB device under
// `usbDevicesRoot` none of whose interfaces has a driver, followed by a line naming the command that
// loads the chip's kernel module; empty when there is no such device.
std::string findMissingDriver(const std::string& usbDevicesRoot = "/sys/bus/usb/devices");
