// The demo firmware server's content: a manifest announcing newer firmware for the
// registered products, with their images (built with the version records a virtual headset
// adopts), one product with English and French images, and a software manifest. Served by
// LoopbackHttpServer under /halvikbluetoothmanager/.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

struct DemoFirmwareSite {
    // Request target ("/halvikbluetoothmanager/Firmware", ...) → body.
    QMap<QByteArray, QByteArray> files;
};

DemoFirmwareSite buildDemoFirmwareSite();
