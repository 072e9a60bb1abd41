#include "updater_recognition_error.h"

#include <QString>

#include "overloaded.h"

namespace {

using E = UpdaterRecognitionError;

QString describe(const E::Case& value) {
    return std::visit(
        Overloaded{
            [](const E::UnsupportedDevice& c) {
                return QString::asprintf("Unsupported device: 0x%04X", c.productId);
            },
            [](const E::DeviceNotFound&) { return QStringLiteral("Device not found"); },
            [](const E::VersionFailed&) {
                return QStringLiteral("Failed to read firmware version");
            },
            [](const E::Cancelled&) { return QStringLiteral("Recognition cancelled"); },
        },
        value);
}

constexpr const char* kCaseNames[] = {"unsupportedDevice", "deviceNotFound", "versionFailed",
                                      "cancelled"};
static_assert(std::size(kCaseNames) == std::variant_size_v<E::Case>);

}  // namespace

UpdaterRecognitionError::UpdaterRecognitionError(Case value)
    : UpdaterError(describe(value)), value_(std::move(value)) {}

const char* UpdaterRecognitionError::caseName() const noexcept {
    return kCaseNames[value_.index()];
}

E E::unsupportedDevice(uint16_t productId) {
    return E(UnsupportedDevice{productId});
}
E E::deviceNotFound() {
    return E(DeviceNotFound{});
}
E E::versionFailed() {
    return E(VersionFailed{});
}
E E::cancelled() {
    return E(Cancelled{});
}
