/*
 * Turns a listed port into an identity and a label, and finds a remembered identity again in a
 * fresh list. portIdentityOf reads vendor:product and serial number out of the hardware id text
 * built by the port list, and both portDisplayName and findRememberedPort go through it, so the
 * keys searched here must match that text.
 */
#include "serial/port_identity.h"

#include "serial/port_classification.h"
#include "serial/virtual_port_registry.h"

namespace {

// The value after `key` in a hardware id, up to the next blank.
std::string fieldOf(const std::string& hardwareId, const std::string& key) {
    // The first occurrence of the key counts; for "USB VID:PID=1234:5678 SER=A1 LOCATION=1-2" and
    // key "SER=" the result is "A1", and a value at the end of the id runs to its end.
    const std::size_t at = hardwareId.find(key);
    if (at == std::string::npos) return "";
    const std::size_t start = at + key.size();
    const std::size_t end = hardwareId.find(' ', start);
    return hardwareId.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

PortIdentity portIdentityOf(const PortInfo& port) {
    return PortIdentity{port.port, fieldOf(port.hardwareId, "VID:PID="), fieldOf(port.hardwareId, "SER=")};
}

std::string portDisplayName(const PortInfo& port) {
    if (port.description == kVirtualPortDescription) return port.description + " (" + port.port + ")";
    const PortIdentity identity = portIdentityOf(port);
    if (identity.vendorProduct.empty()) return port.port;
    // A known chip names the adapter better than its maker's string; the product says which one.
    std::string name = port.description;
    const std::string chip = chipName(port.hardwareId);
    if (chip != "Unknown") {
        // A product that already starts with the chip name is used alone; otherwise the chip name
        // goes in front of it, or stands alone when the product is empty.
        name = port.product.rfind(chip, 0) == 0 ? port.product
                                                : chip + (port.product.empty() ? "" : " " + port.product);
    }
    return port.port + " - " + name + " (" + identity.vendorProduct + ")";
}

int findRememberedPort(const PortIdentity& remembered, const std::vector<PortInfo>& ports) {
    // With neither a path nor a vendor:product there is nothing to match, so no port is picked.
    if (remembered.path.empty() && remembered.vendorProduct.empty()) return -1;
    int samePath = -1;
    int sameProduct = -1;
    int productCount = 0;
    for (int i = 0; i < static_cast<int>(ports.size()); ++i) {
        const PortIdentity identity = portIdentityOf(ports[i]);
        if (remembered.vendorProduct.empty()) {
            if (identity.path == remembered.path) return i;
            continue;
        }
        if (identity.vendorProduct != remembered.vendorProduct) continue;
        // A remembered serial number decides alone: a same-product adapter with another serial
        // never matches, not even at the remembered path.
        if (!remembered.serialNumber.empty()) {
            if (identity.serialNumber == remembered.serialNumber) return i;
            continue;
        }
        if (identity.path == remembered.path) samePath = i;
        sameProduct = i;
        productCount++;
    }
    if (samePath >= 0) return samePath;
    // Two identical adapters without serial numbers, neither at the remembered path, are
    // ambiguous, so -1 is returned rather than a guess.
    return productCount == 1 ? sameProduct : -1;
}
