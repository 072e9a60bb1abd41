// What the firmware server's manifest offers for one product.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// One image file of one product.
struct FirmwareFilePacket {
    QString language;  // as written in the manifest, or "Unified" when the line names none
    QString fileName;  // as written; resolved against downloadBaseURL when downloading
    QString version;   // leading v/V removed, the product's version suffix appended

    bool operator==(const FirmwareFilePacket&) const = default;
};

struct FirmwareUpdateInfo {
    QString version = QStringLiteral("0.0");    // the first packet's; "0.0" when not listed
    QString fileName;                           // the first packet's; empty when not listed
    QUrl manifestURL;                           // absolute URL of the manifest read
    QUrl downloadBaseURL;                       // file names are resolved against it
    bool hasDifferentFiles = false;             // some packet names another file than the first
    QList<FirmwareFilePacket> languagePackets;  // in manifest order
    bool isFoundOnServer = false;

    bool operator==(const FirmwareUpdateInfo&) const = default;
};
