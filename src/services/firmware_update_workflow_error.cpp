/*
 * Builds the text of each FirmwareUpdateWorkflowError once, when it is constructed, and gives each
 * case a name. The constructor passes describe's text for the case to UpdaterError and keeps the
 * case itself. That means the message reflects the values the case was built with. caseName maps
 * the variant's index to a name through a table that has to follow the variant's declaration
 * order. The static factories only wrap their arguments in the matching case.
 */
#include "services/firmware_update_workflow_error.h"

#include <QCoreApplication>

#include "services/overloaded.h"

namespace {

using E = FirmwareUpdateWorkflowError;

// The texts are in English; the window's translator, when one is installed, gives them in the
// user's language.

// "0x3350": a USB product ID as the texts show it.
QString productId(uint16_t id) {
    // Upper-case hex, left-padded to four digits. For example, 0x3350 gives "3350" and then
    // "0x3350", while 0x1a gives "1A", then "001A", then "0x001A". A uint16_t never needs more
    // than four digits.
    return QStringLiteral("0x") + QString::number(id, 16).toUpper().rightJustified(4, u'0');
}

// One lambda per alternative of Case, each returning QString, so the visit has a single result
// type.
QString describe(const E::Case& value) {
    return std::visit(
        Overloaded{
            [](const E::ServerStatusCode& c) {
                // %1 is the number as given. For example, a statusCode of 404 reads "Server error:
                // 404".
                return QCoreApplication::translate("FirmwareUpdateWorkflowError",
                                                   "Server error: %1")
                    .arg(c.statusCode);
            },
            [](const E::FirmwareNotFound& c) {
                return QCoreApplication::translate("FirmwareUpdateWorkflowError",
                                                   "Firmware not found for %1")
                    .arg(c.name);
            },
            [](const E::ImageVerificationFailed& c) {
                return QCoreApplication::translate("FirmwareUpdateWorkflowError",
                                                   "Firmware image verification failed: %1")
                    .arg(c.reason);
            },
            [](const E::ProductMismatch& c) {
                // Both IDs go through productId. For example, expected 0x3350 and actual 0x3351
                // read "Device: 0x3350, Image: 0x3351".
                return QCoreApplication::translate(
                           "FirmwareUpdateWorkflowError",
                           "Firmware product mismatch. Device: %1, Image: %2")
                    .arg(productId(c.expected), productId(c.actual));
            },
            [](const E::VersionVerificationFailed& c) {
                // Either value may be empty. verifyInstalledVersion raises this case with two
                // empty strings when the expected version becomes empty after normalisation.
                return QCoreApplication::translate(
                           "FirmwareUpdateWorkflowError",
                           "Firmware version verification failed. Expected %1, current %2")
                    .arg(c.expected, c.current);
            },
            [](const E::DeviceOperationFailed& c) {
                // The code is printed in decimal, so a negative device status keeps its minus
                // sign. applied, restartLost and stranger leave the text unchanged.
                return QCoreApplication::translate("FirmwareUpdateWorkflowError",
                                                   "Device update failed (%1): %2")
                    .arg(QString::number(c.code), c.message);
            },
            [](const E::InvalidServerResponse&) {
                return QCoreApplication::translate("FirmwareUpdateWorkflowError",
                                                   "Invalid server response");
            },
            [](const E::EmptyFirmwareFileName&) {
                return QCoreApplication::translate("FirmwareUpdateWorkflowError",
                                                   "Firmware file name is empty");
            },
            [](const E::DownloadedFileMissing&) {
                return QCoreApplication::translate("FirmwareUpdateWorkflowError",
                                                   "Downloaded firmware file is missing");
            },
            [](const E::EmptyFirmwareData&) {
                return QCoreApplication::translate("FirmwareUpdateWorkflowError",
                                                   "Downloaded firmware data is empty");
            },
            [](const E::OperationInProgress& c) {
                // The headset pin sets anotherUpdater when the device selection is busy. The
                // session coordinator's refusal uses the plain form below.
                if (c.anotherUpdater) {
                    return QCoreApplication::translate(
                        "FirmwareUpdateWorkflowError",
                        "Another updater is using the headset. Please try again when it has "
                        "finished.");
                }
                return QCoreApplication::translate(
                    "FirmwareUpdateWorkflowError",
                    "The previous operation is still finishing. Please try again.");
            },
            [](const E::FirmwareSelectionChanged&) {
                return QCoreApplication::translate(
                    "FirmwareUpdateWorkflowError",
                    "Downloaded firmware does not match the selected device or firmware");
            },
            [](const E::NoDetectedDevice&) {
                return QCoreApplication::translate("FirmwareUpdateWorkflowError",
                                                   "Device not found");
            },
        },
        value);
}

// Indexed by value_.index(), so the entries must stay in the variant's declaration order. The
// static_assert catches a count mismatch but not a reordering.
constexpr const char* kCaseNames[] = {
    "serverStatusCode",      "firmwareNotFound",          "imageVerificationFailed",
    "productMismatch",       "versionVerificationFailed", "deviceOperationFailed",
    "invalidServerResponse", "emptyFirmwareFileName",     "downloadedFileMissing",
    "emptyFirmwareData",     "operationInProgress",       "firmwareSelectionChanged",
    "noDetectedDevice",
};
static_assert(std::size(kCaseNames) == std::variant_size_v<E::Case>);

}  // namespace

// Base classes are initialised before members, so describe reads value before it is moved into
// value_.
FirmwareUpdateWorkflowError::FirmwareUpdateWorkflowError(Case value)
    : UpdaterError(describe(value)), value_(std::move(value)) {}

// Returns a pointer to a string literal, so it stays valid after the error is gone.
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
// Takes the defaults from the header: applied and restartLost false and an empty stranger.
// installAndVerify treats an error as unconfirmed only when applied is true and code is not
// DEVICE_ERR_UPDATE_FAILURE.
E E::deviceOperationFailed(int32_t code, QString message, bool applied, bool restartLost,
                           QString stranger) {
    return E(
        DeviceOperationFailed{code, std::move(message), applied, restartLost, std::move(stranger)});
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
