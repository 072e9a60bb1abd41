#include "services/device_bridge.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <climits>
#include <cstring>
#include <variant>

#include "device/device_commands.h"
#include "device/device_progress.h"
#include "device/device_status.h"
#include "device/hid_transport.h"
#include "device/image_container.h"
#include "services/device_status_text.h"
#include "services/firmware_update_workflow_error.h"

namespace {

// Every text the device link writes goes into a buffer of this size, zero-filled first, so a
// call that writes nothing still leaves a terminated empty text.
constexpr size_t kTextBufferSize = 256;
using TextBuffer = std::array<char, kTextBufferSize>;

// The bytes before the first zero, as UTF-8 (invalid sequences become U+FFFD), trimmed.
QString decodeText(const TextBuffer& buffer) {
    const size_t length = strnlen(buffer.data(), buffer.size());
    return QString::fromUtf8(buffer.data(), static_cast<qsizetype>(length)).trimmed();
}

// Builds the device link's view of a payload and hands it to `call`; the path bytes and the
// payload's own bytes stay valid until `call` returns.
template <typename Fn>
int32_t withFirmwareSource(const FirmwarePayload& payload, Fn&& call) {
    if (const auto* file = std::get_if<FirmwarePayload::File>(&payload.value())) {
        const QByteArray path = QFile::encodeName(file->url.toLocalFile());
        const firmware_source source{path.constData(), nullptr, 0};
        return call(source);
    }
    const QByteArray& bytes = std::get<FirmwarePayload::Memory>(payload.value()).bytes;
    const firmware_source source{nullptr, reinterpret_cast<const uint8_t*>(bytes.constData()),
                                 static_cast<size_t>(bytes.size())};
    return call(source);
}

// The udev rule that opens the headsets to the user at the seat, where it is on this computer:
// copied by hand (/etc), or installed with the program. Empty when neither holds it.
QString udevRuleInPlace() {
    for (const QString& path : {QStringLiteral("/etc/udev/rules.d/70-halvik-headsets.rules"),
                                QStringLiteral(HALVIK_INSTALLED_UDEV_RULE)}) {
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}

// A headset that is present but refuses this user is worth telling apart: it is what every
// user meets first when the udev rule is missing, or came after the headset was plugged in.
UpdaterRecognitionError notFoundError(uint16_t productId) {
    std::array<char, PATH_MAX> node{};
    if (hid_find_inaccessible(productId, node.data(), node.size())) {
        return UpdaterRecognitionError::deviceNotFound(QString::fromLocal8Bit(node.data()),
                                                       udevRuleInPlace());
    }
    return UpdaterRecognitionError::deviceNotFound();
}

}  // namespace

UpdaterRecognitionError DeviceBridge::recognitionError(int32_t status, uint16_t productId) {
    switch (status < 0 ? -static_cast<int64_t>(status) : status) {
        case 1:
            return notFoundError(productId);
        case 2:
        case 21:
            return UpdaterRecognitionError::unsupportedDevice(productId);
        default:
            return UpdaterRecognitionError::versionFailed();
    }
}

DeviceProductInfo DeviceBridge::readProductInfo(uint16_t productId) {
    TextBuffer model{};
    TextBuffer base{};
    int32_t profile = 0;
    const int32_t status = device_get_product_info(productId, model.data(), model.size(),
                                                   base.data(), base.size(), &profile);
    if (status != DEVICE_OK) throw recognitionError(status, productId);

    DeviceProductInfo info;
    info.productId = productId;
    info.modelName = decodeText(model);
    if (info.modelName.isEmpty()) throw UpdaterRecognitionError::unsupportedDevice(productId);
    if (QString baseName = decodeText(base); !baseName.isEmpty()) {
        info.baseModelName = std::move(baseName);
    }
    info.languageProfile = profile == DEVICE_LANGUAGE_PROFILE_PARLANE
                               ? DeviceLanguageProfile::parLane
                               : DeviceLanguageProfile::none;
    return info;
}

QString DeviceBridge::readFirmwareVersion(uint16_t productId) {
    TextBuffer text{};
    const int32_t status = device_get_firmware_version(productId, text.data(), text.size());
    if (status != DEVICE_OK) throw recognitionError(status, productId);
    QString version = decodeText(text);
    if (version.isEmpty()) throw UpdaterRecognitionError::versionFailed();
    return version;
}

std::optional<QString> DeviceBridge::readDeviceModelName(uint16_t productId) {
    TextBuffer text{};
    if (device_get_model_name(productId, text.data(), text.size()) != DEVICE_OK) {
        return std::nullopt;
    }
    QString name = decodeText(text);
    if (name.isEmpty()) return std::nullopt;
    return name;
}

DetectedDevice DeviceBridge::detectConnectedDevice() {
    uint16_t productId = 0;
    const int32_t status = device_find_product_id(&productId);
    if (status != DEVICE_OK) throw recognitionError(status, 0);

    DeviceProductInfo info = readProductInfo(productId);
    QString version = readFirmwareVersion(productId);

    // The headset is asked for its own name only when the registry has no base name for it.
    QString displayName;
    if (info.baseModelName) {
        displayName = *info.baseModelName;
    } else if (std::optional<QString> reported = readDeviceModelName(productId)) {
        displayName = std::move(*reported);
    } else {
        displayName = info.modelName;
    }

    return DetectedDevice{productId, info.modelName, std::move(displayName), info.languageProfile,
                          std::move(version)};
}

void DeviceBridge::installFirmware(uint16_t productId, const FirmwarePayload& payload,
                                   ButtonPromptHandler handler, TransferProgressRelay* progress) {
    std::shared_ptr<ButtonPromptCallbackContext> context =
        ButtonPromptCallbackContext::create(std::move(handler));
    // The hook belongs to this worker thread for this call only.
    struct ProgressHook {
        explicit ProgressHook(TransferProgressRelay* relay) {
            if (relay) device_set_transfer_progress(transferProgressTrampoline, relay);
        }
        ~ProgressHook() { device_set_transfer_progress(nullptr, nullptr); }
    } hook(progress);
    const int32_t status = withFirmwareSource(payload, [&](const firmware_source& source) {
        return device_update_firmware(productId, &source, buttonPromptTrampoline, context.get());
    });
    // Same thread as the call, so this is that call's outcome.
    const device_update_outcome outcome = device_last_update_outcome();
    // The device link keeps no reference past the call.
    context.reset();
    if (status == DEVICE_OK) return;
    throw FirmwareUpdateWorkflowError::deviceOperationFailed(
        status, deviceStatusText(status), outcome.applied, outcome.restart_lost,
        QString::fromUtf8(outcome.stranger, static_cast<qsizetype>(strnlen(
                                                outcome.stranger, sizeof outcome.stranger))));
}

int32_t DeviceBridge::readImageProductId(const FirmwarePayload& payload) {
    return withFirmwareSource(
        payload, [](const firmware_source& source) { return image_get_product_id(&source); });
}
