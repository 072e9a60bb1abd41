/*
 * Builds the recognition error that reports why a connected headset could not be recognised. The
 * constructor turns the chosen case into its user text once, through describe, and keeps the case
 * itself for caseName, is() and equality. The static factories each wrap one case, so callers need
 * not name the variant. caseName reads the script name from a table indexed by the variant's
 * alternative index.
 */
#include "services/updater_recognition_error.h"

#include <QCoreApplication>
#include <QString>

#include "services/overloaded.h"

namespace {

using E = UpdaterRecognitionError;

// The texts are in English; the window's translator, when one is installed, gives them in the
// user's language.

QString describe(const E::Case& value) {
    // One lambda per alternative of Case: std::visit will not compile if an alternative has no
    // lambda, so a new case must get its text here.
    return std::visit(
        Overloaded{
            [](const E::UnsupportedDevice& c) {
                // The ID is shown as four upper-case hex digits, e.g. productId 26 gives "1a",
                // then "1A", then "001A", so the text reads "Unsupported device: 0x001A".
                return QCoreApplication::translate("UpdaterRecognitionError",
                                                   "Unsupported device: %1")
                    .arg(QStringLiteral("0x") +
                         QString::number(c.productId, 16).toUpper().rightJustified(4, u'0'));
            },
            [](const E::DeviceNotFound& c) {
                // With no node the plain text is used, whatever udevRule holds.
                if (c.inaccessibleNode.isEmpty())
                    return QCoreApplication::translate("UpdaterRecognitionError",
                                                       "Device not found");
                // A rule already installed only needs the headset plugged in again, so this text
                // names that rule instead of asking for an install.
                if (!c.udevRule.isEmpty()) {
                    return QCoreApplication::translate(
                               "UpdaterRecognitionError",
                               "The headset was found on %1 but cannot be opened: permission "
                               "denied. The udev rule %2 lets the user logged in at this "
                               "computer open it: unplug the headset and plug it in again.")
                        .arg(c.inaccessibleNode, c.udevRule);
                }
                // The rule as the source tree holds it, for a program run from its build.
                return QCoreApplication::translate(
                           "UpdaterRecognitionError",
                           "The headset was found on %1 but cannot be opened: permission "
                           "denied. Install packaging/udev/70-halvik-headsets.rules in "
                           "/etc/udev/rules.d/, then unplug the headset and plug it in again.")
                    .arg(c.inaccessibleNode);
            },
            [](const E::VersionFailed&) {
                return QCoreApplication::translate("UpdaterRecognitionError",
                                                   "Failed to read firmware version");
            },
            [](const E::Cancelled&) {
                return QCoreApplication::translate("UpdaterRecognitionError",
                                                   "Recognition cancelled");
            },
        },
        value);
}

// Must list the names in the order of Case's alternatives; the static_assert checks only that the
// counts match, not the order.
constexpr const char* kCaseNames[] = {"unsupportedDevice", "deviceNotFound", "versionFailed",
                                      "cancelled"};
static_assert(std::size(kCaseNames) == std::variant_size_v<E::Case>);

}  // namespace

UpdaterRecognitionError::UpdaterRecognitionError(Case value)
    : UpdaterError(describe(value)), value_(std::move(value)) {}

const char* UpdaterRecognitionError::caseName() const noexcept {
    // index() picks the entry, e.g. a DeviceNotFound value has index 1 and gives "deviceNotFound".
    return kCaseNames[value_.index()];
}

E E::unsupportedDevice(uint16_t productId) {
    return E(UnsupportedDevice{productId});
}
E E::deviceNotFound(QString inaccessibleNode, QString udevRule) {
    return E(DeviceNotFound{std::move(inaccessibleNode), std::move(udevRule)});
}
E E::versionFailed() {
    return E(VersionFailed{});
}
E E::cancelled() {
    return E(Cancelled{});
}
