// A firmware server on loopback for the workflow tests: a manifest and images under
// /halvikbluetoothmanager/.
#pragma once

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <vector>

#include "sim/loopback_http_server.h"
#include "tests/device/device_test_fixture.h"

class FirmwareTestServer {
  public:
    FirmwareTestServer() {
        if (!server_.listen()) ADD_FAILURE() << "cannot listen on loopback";
    }
    QUrl baseURL() const { return server_.baseUrl().resolved(QUrl("halvikbluetoothmanager/")); }

    void serve(const QByteArray& name, QByteArray body, int status = 200) {
        LoopbackHttpServer::Response response;
        response.status = status;
        response.body = std::move(body);
        server_.setRoute("/halvikbluetoothmanager/" + name, std::move(response));
    }
    void hold(const QByteArray& name) {
        LoopbackHttpServer::Response response;
        response.hold = true;
        server_.setRoute("/halvikbluetoothmanager/" + name, std::move(response));
    }
    void serveManifest(const QByteArray& text) { serve("Firmware", text); }
    // An image for `product` that makes a virtual headset report `version`.
    void serveImage(const QByteArray& name, uint16_t product, const sim_firmware_version& version,
                    uint8_t promptSeed = 0x22) {
        serve(name, imageBody(product, version, promptSeed));
    }
    // The same image from a slow server: the head announces its whole length, then the body
    // follows in pieces of `pieceSize` bytes, one every `interval`.
    void serveImageInPieces(const QByteArray& name, uint16_t product,
                            const sim_firmware_version& version, qsizetype pieceSize,
                            std::chrono::milliseconds interval) {
        LoopbackHttpServer::Response response;
        response.body = imageBody(product, version, 0x22);
        response.pieceSize = pieceSize;
        response.pieceInterval = interval;
        server_.setRoute("/halvikbluetoothmanager/" + name, std::move(response));
    }
    // Request targets received, in order.
    QList<QByteArray> targets() const {
        QList<QByteArray> found;
        for (const auto& request : server_.requests())
            found << request.target;
        return found;
    }

  private:
    static QByteArray imageBody(uint16_t product, const sim_firmware_version& version,
                                uint8_t promptSeed) {
        const std::vector<uint8_t> image =
            test_image(product, test_firmware(1500, version), test_pattern(300, promptSeed));
        return QByteArray(reinterpret_cast<const char*>(image.data()),
                          static_cast<qsizetype>(image.size()));
    }

    LoopbackHttpServer server_;
};
