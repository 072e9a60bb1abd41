// The headsets on the bus as the command-line tool lists them, and the choice of one when
// several are connected (--device NODE).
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
    std::string identity;  // as the HID layer names it ("hidraw3", "sim:1")
};

// Every connected headset, in enumeration order.
std::vector<ConnectedHeadset> connectedHeadsets();

// "0x3350  VX-E  /dev/hidraw3", one line each.
QString headsetLines(const std::vector<ConnectedHeadset>& headsets);
// {"devices": [{"productId", "modelName", "node"}]}
QByteArray headsetsJson(const std::vector<ConnectedHeadset>& headsets);

// Makes the device work that follows use the headset `device` names (its node, or its
// identity), or, without --device, makes sure there is no doubt which headset is meant.
// The refusal's text otherwise: no such headset, or several connected, with the list.
std::optional<QString> chooseHeadset(const std::optional<QString>& device);

// The node of the headset device work will use: the chosen one, else the first found.
QString selectedHeadsetNode(uint16_t productId);
