// The headsets on the bus as the command-line tool lists them, and the choice of one when
// several are connected (--device NODE, SERIAL or PORT).
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ConnectedHeadset {
    uint16_t productId;
    QString modelName;     // from the product registry, or "(not a supported model)"
    QString node;          // the device node ("/dev/hidraw3"), or a virtual headset's name
    std::string nodeName;  // the node as the HID layer names it ("hidraw3", "sim:1")
    QString serial;        // the serial number, "" when it has none
    QString port;          // the USB port path, "" when it has none
    // What the headset is followed by across its restarts ("serial:VH0001", hid_transport.h).
    std::string identity;
};

// Every connected headset, in enumeration order.
std::vector<ConnectedHeadset> connectedHeadsets();

// "serial VH0001", "port usb-0000:00:14.0-2/input3", or "no serial or port".
QString identityText(const ConnectedHeadset& headset);
// "0x3350  VX-E  /dev/hidraw3  serial VH0001", one line each.
QString headsetLines(const std::vector<ConnectedHeadset>& headsets);
// {"devices": [{"productId", "modelName", "node", "serial", "port"}]}, with "error" first
// when given.
QByteArray headsetsJson(const std::vector<ConnectedHeadset>& headsets,
                        const QString& error = QString());

// Why the device work of a command cannot start on a headset.
struct HeadsetRefusal {
    enum class Reason {
        several,        // several headsets and no --device
        notFound,       // nothing connected answers to --device
        indistinct,     // the headset shares its identity with another one connected
        anotherUpdater  // another process is using the headset
    };
    Reason reason;
    QString text;  // the lines for standard error
    std::vector<ConnectedHeadset> headsets;
};

// Makes the device work that follows use the headset `device` names (its node, serial number
// or port path) or, without --device, the one headset connected, and follow it by its
// identity whatever node it moves to. With nothing connected and no --device, nothing is
// chosen (the device work then says the headset is not found).
std::optional<HeadsetRefusal> chooseHeadset(const std::optional<QString>& device);

// The node of the headset device work will use: the chosen one, else the first found.
QString selectedHeadsetNode(uint16_t productId);
