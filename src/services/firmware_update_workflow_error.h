// The one error type of the firmware side: manifest, download, operation guards, the device
// bridge's installation and the installer raise it; the user interface shows its text.
#pragma once

#include <QString>
#include <cstdint>
#include <variant>

#include "services/updater_error.h"

class FirmwareUpdateWorkflowError final : public UpdaterError {
  public:
    struct ServerStatusCode {
        int64_t statusCode;
        bool operator==(const ServerStatusCode&) const = default;
    };
    struct FirmwareNotFound {
        QString name;
        bool operator==(const FirmwareNotFound&) const = default;
    };
    struct ImageVerificationFailed {
        QString reason;
        bool operator==(const ImageVerificationFailed&) const = default;
    };
    struct ProductMismatch {
        uint16_t expected;
        uint16_t actual;
        bool operator==(const ProductMismatch&) const = default;
    };
    struct VersionVerificationFailed {
        QString expected;
        QString current;
        bool operator==(const VersionVerificationFailed&) const = default;
    };
    struct DeviceOperationFailed {
        int32_t code;
        QString message;
        // How far the installation got, for what follows a failure; not part of the text.
        // applied: the headset took the apply command, so the new firmware may be installed.
        // restartLost: the headset did not come back on the bus after a restart.
        bool applied = false;
        bool restartLost = false;
        // With restartLost: the headset that answered in its place, by identity and node.
        QString stranger{};
        bool operator==(const DeviceOperationFailed&) const = default;
    };
    struct InvalidServerResponse {
        bool operator==(const InvalidServerResponse&) const = default;
    };
    struct EmptyFirmwareFileName {
        bool operator==(const EmptyFirmwareFileName&) const = default;
    };
    struct DownloadedFileMissing {
        bool operator==(const DownloadedFileMissing&) const = default;
    };
    struct EmptyFirmwareData {
        bool operator==(const EmptyFirmwareData&) const = default;
    };
    struct OperationInProgress {
        // Another process (another updater) has the headset open: the description says so.
        bool anotherUpdater = false;
        bool operator==(const OperationInProgress&) const = default;
    };
    struct FirmwareSelectionChanged {
        bool operator==(const FirmwareSelectionChanged&) const = default;
    };
    struct NoDetectedDevice {
        bool operator==(const NoDetectedDevice&) const = default;
    };

    // In declaration order.
    using Case =
        std::variant<ServerStatusCode, FirmwareNotFound, ImageVerificationFailed, ProductMismatch,
                     VersionVerificationFailed, DeviceOperationFailed, InvalidServerResponse,
                     EmptyFirmwareFileName, DownloadedFileMissing, EmptyFirmwareData,
                     OperationInProgress, FirmwareSelectionChanged, NoDetectedDevice>;

    explicit FirmwareUpdateWorkflowError(Case value);

    static FirmwareUpdateWorkflowError serverStatusCode(int64_t statusCode);
    static FirmwareUpdateWorkflowError firmwareNotFound(QString name);
    static FirmwareUpdateWorkflowError imageVerificationFailed(QString reason);
    static FirmwareUpdateWorkflowError productMismatch(uint16_t expected, uint16_t actual);
    static FirmwareUpdateWorkflowError versionVerificationFailed(QString expected, QString current);
    static FirmwareUpdateWorkflowError deviceOperationFailed(int32_t code, QString message,
                                                             bool applied = false,
                                                             bool restartLost = false,
                                                             QString stranger = QString());
    static FirmwareUpdateWorkflowError invalidServerResponse();
    static FirmwareUpdateWorkflowError emptyFirmwareFileName();
    static FirmwareUpdateWorkflowError downloadedFileMissing();
    static FirmwareUpdateWorkflowError emptyFirmwareData();
    static FirmwareUpdateWorkflowError operationInProgress(bool anotherUpdater = false);
    static FirmwareUpdateWorkflowError firmwareSelectionChanged();
    static FirmwareUpdateWorkflowError noDetectedDevice();

    const Case& value() const noexcept { return value_; }
    template <typename C>
    bool is() const noexcept {
        return std::holds_alternative<C>(value_);
    }

    const char* typeName() const noexcept override { return "FirmwareUpdateWorkflowError"; }
    const char* caseName() const noexcept override;

    bool operator==(const FirmwareUpdateWorkflowError& other) const {
        return value_ == other.value_;
    }

  private:
    Case value_;
};
