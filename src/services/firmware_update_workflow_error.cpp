#include "firmware_update_workflow_error.h"

#include "overloaded.h"

namespace {

using E = FirmwareUpdateWorkflowError;

QString describe(const E::Case& value) {
    return std::visit(
        Overloaded{
            [](const E::ServerStatusCode& c) {
                return QStringLiteral("Server error: ") + QString::number(c.statusCode);
            },
            [](const E::FirmwareNotFound& c) {
                return QStringLiteral("Firmware not found for ") + c.name;
            },
            [](const E::ImageVerificationFailed& c) {
                return QStringLiteral("Firmware image verification failed: ") + c.reason;
            },
            [](const E::ProductMismatch& c) {
                return QString::asprintf("Firmware product mismatch. Device: 0x%04X, Image: 0x%04X",
                                         c.expected, c.actual);
            },
            [](const E::VersionVerificationFailed& c) {
                return QStringLiteral("Firmware version verification failed. Expected ") +
                       c.expected + QStringLiteral(", current ") + c.current;
            },
            [](const E::DeviceOperationFailed& c) {
                return QStringLiteral("Device update failed (") + QString::number(c.code) +
                       QStringLiteral("): ") + c.message;
            },
            [](const E::InvalidServerResponse&) {
                return QStringLiteral("Invalid server response");
            },
            [](const E::EmptyFirmwareFileName&) {
                return QStringLiteral("Firmware file name is empty");
            },
            [](const E::DownloadedFileMissing&) {
                return QStringLiteral("Downloaded firmware file is missing");
            },
            [](const E::EmptyFirmwareData&) {
                return QStringLiteral("Downloaded firmware data is empty");
            },
            [](const E::OperationInProgress& c) {
                if (c.anotherUpdater) {
                    return QStringLiteral(
                        "Another updater is using the headset. Please try again when it has "
                        "finished.");
                }
                return QStringLiteral(
                    "The previous operation is still finishing. Please try again.");
            },
            [](const E::FirmwareSelectionChanged&) {
                return QStringLiteral(
                    "Downloaded firmware does not match the selected device or firmware");
            },
            [](const E::NoDetectedDevice&) { return QStringLiteral("Device not found"); },
        },
        value);
}

constexpr const char* kCaseNames[] = {
    "serverStatusCode",      "firmwareNotFound",          "imageVerificationFailed",
    "productMismatch",       "versionVerificationFailed", "deviceOperationFailed",
    "invalidServerResponse", "emptyFirmwareFileName",     "downloadedFileMissing",
    "emptyFirmwareData",     "operationInProgress",       "firmwareSelectionChanged",
    "noDetectedDevice",
};
static_assert(std::size(kCaseNames) == std::variant_size_v<E::Case>);

}  // namespace

FirmwareUpdateWorkflowError::FirmwareUpdateWorkflowError(Case value)
    : UpdaterError(describe(value)), value_(std::move(value)) {}

const char* FirmwareUpdateWorkflowError::caseName() const noexcept {
    return kCaseNames[value_.index()];
}

E E::serverStatusCode(int64_t statusCode) {
    return E(ServerStatusCode{statusCode});
}
E E::firmwareNotFound(QString name) {
    return E(FirmwareNotFound{std::move(name)});
}
E E::imageVerificationFailed(QString reason) {
    return E(ImageVerificationFailed{std::move(reason)});
}
E E::productMismatch(uint16_t expected, uint16_t actual) {
    return E(ProductMismatch{expected, actual});
}
E E::versionVerificationFailed(QString expected, QString current) {
    return E(VersionVerificationFailed{std::move(expected), std::move(current)});
}
E E::deviceOperationFailed(int32_t code, QString message, bool applied, bool restartLost) {
    return E(DeviceOperationFailed{code, std::move(message), applied, restartLost});
}
E E::invalidServerResponse() {
    return E(InvalidServerResponse{});
}
E E::emptyFirmwareFileName() {
    return E(EmptyFirmwareFileName{});
}
E E::downloadedFileMissing() {
    return E(DownloadedFileMissing{});
}
E E::emptyFirmwareData() {
    return E(EmptyFirmwareData{});
}
E E::operationInProgress(bool anotherUpdater) {
    return E(OperationInProgress{anotherUpdater});
}
E E::firmwareSelectionChanged() {
    return E(FirmwareSelectionChanged{});
}
E E::noDetectedDevice() {
    return E(NoDetectedDevice{});
}
