// The demo firmware server's content: a firmware manifest announcing a newer version for
// every registered product, with their images (carrying the version record a virtual
// headset adopts on installation), English and French images for the VX-E, and a software
// manifest. Served by LoopbackHttpServer under /halvikbluetoothmanager/.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

struct DemoFirmwareSiteOptions {
    // The firmware version every image installs, as a virtual headset reports it.
    QString firmwareVersion = QStringLiteral("1.1.0build4");
    // The updater version the software manifest offers.
    QString updaterVersion = QStringLiteral("0.1.0");
};

struct DemoFirmwareSite {
    // Request target ("/halvikbluetoothmanager/Firmware", ...) → body.
    QMap<QByteArray, QByteArray> files;
};

inline constexpr char kDemoSitePath[] = "/halvikbluetoothmanager/";

// Empty when `options.firmwareVersion` is not a version a virtual headset can report.
DemoFirmwareSite buildDemoFirmwareSite(const DemoFirmwareSiteOptions& options = {});

class LoopbackHttpServer;
// Gives `server` a route for every file of `site`, answered with status 200.
void serveDemoFirmwareSite(LoopbackHttpServer& server, const DemoFirmwareSite& site);
