// Why a connected headset could not be recognised.
#pragma once

#include <QString>
#include <cstdint>
#include <variant>

#include "services/updater_error.h"

class UpdaterRecognitionError final : public UpdaterError {
  public:
    struct UnsupportedDevice {
        uint16_t productId;
        bool operator==(const UnsupportedDevice&) const = default;
    };
    struct DeviceNotFound {
        // Set when a headset is present but its node refuses this user (no udev rule): the
        // description then says so and how to fix it.
        QString inaccessibleNode;
        // With a node: the udev rule's path when the rule is on the computer already (it came
        // after the headset was plugged in, or the user is not at the seat); empty when it
        // still has to be installed.
        QString udevRule;
        bool operator==(const DeviceNotFound&) const = default;
    };
    struct VersionFailed {
        bool operator==(const VersionFailed&) const = default;
    };
    // Kept for callers that name it; no operation raises it.
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    using Case = std::variant<UnsupportedDevice, DeviceNotFound, VersionFailed, Cancelled>;

    explicit UpdaterRecognitionError(Case value);

    static UpdaterRecognitionError unsupportedDevice(uint16_t productId);
    static UpdaterRecognitionError deviceNotFound(QString inaccessibleNode = {},
                                                  QString udevRule = {});
    static UpdaterRecognitionError versionFailed();
    static UpdaterRecognitionError cancelled();

    const Case& value() const noexcept { return value_; }
    template <typename C>
    bool is() const noexcept {
        return std::holds_alternative<C>(value_);
    }

    const char* typeName() const noexcept override { return "UpdaterRecognitionError"; }
    const char* caseName() const noexcept override;

    bool operator==(const UpdaterRecognitionError& other) const { return value_ == other.value_; }

  private:
    Case value_;
};
