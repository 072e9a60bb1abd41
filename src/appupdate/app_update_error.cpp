/*
 * Builds AppUpdateError values. Each static factory wraps one case struct in the Case variant. The
 * constructor turns that case into its English message, through the translator when one is
 * installed, and hands it to UpdaterError. caseName looks up a fixed name for the variant's
 * current index.
 */
#include "appupdate/app_update_error.h"

#include <QCoreApplication>

#include "firmware/visible_text.h"
#include "services/overloaded.h"

namespace {

using E = AppUpdateError;

// The texts are in English; the window's translator, when one is installed, gives them in the
// user's language.

QString describe(const E::Case& value) {
    // Overloaded gives std::visit one lambda per alternative, and the one for the held case is
    // called; for example, ServerStatusCode{404} gives "Software update server error: 404".
    return std::visit(Overloaded{
                          [](const E::ServerStatusCode& c) {
                              return QCoreApplication::translate("AppUpdateError",
                                                                 "Software update server error: %1")
                                  .arg(c.statusCode);
                          },
                          [](const E::UpdateInfoNotFound& c) {
                              return QCoreApplication::translate(
                                         "AppUpdateError", "Software update info not found for %1")
                                  .arg(c.productName);
                          },
                          [](const E::InvalidServerResponse&) {
                              return QCoreApplication::translate(
                                  "AppUpdateError", "Invalid software update server response");
                          },
                          [](const E::EmptyInstallerFileName&) {
                              return QCoreApplication::translate(
                                  "AppUpdateError", "Software installer file name is empty");
                          },
                          [](const E::DownloadedInstallerMissing&) {
                              return QCoreApplication::translate(
                                  "AppUpdateError", "Downloaded software installer is missing");
                          },
                          [](const E::RefusedInstallerFileName& c) {
                              // Unlike productName, the refused name goes through visibleText
                              // before it enters the message.
                              return QCoreApplication::translate(
                                         "AppUpdateError",
                                         "Software installer file name is refused: %1")
                                  .arg(visibleText(c.fileName));
                          },
                      },
                      value);
}

// Entry i names the i-th alternative of Case. Reordering one list without the other gives wrong
// names, and the static_assert below catches only a mismatched count.
constexpr const char* kCaseNames[] = {
    "serverStatusCode",       "updateInfoNotFound",         "invalidServerResponse",
    "emptyInstallerFileName", "downloadedInstallerMissing", "refusedInstallerFileName",
};
static_assert(std::size(kCaseNames) == std::variant_size_v<E::Case>);

}  // namespace

// The message is computed once, here, from value before it is moved into value_. A translator
// installed later does not change the text of an existing error.
AppUpdateError::AppUpdateError(Case value)
    : UpdaterError(describe(value)), value_(std::move(value)) {}

const char* AppUpdateError::caseName() const noexcept {
    // This relies on kCaseNames following Case's declaration order.
    return kCaseNames[value_.index()];
}

E E::serverStatusCode(int64_t statusCode) {
    return E(ServerStatusCode{statusCode});
}
E E::updateInfoNotFound(QString productName) {
    return E(UpdateInfoNotFound{std::move(productName)});
}
E E::invalidServerResponse() {
    return E(InvalidServerResponse{});
}
E E::emptyInstallerFileName() {
    return E(EmptyInstallerFileName{});
}
E E::downloadedInstallerMissing() {
    return E(DownloadedInstallerMissing{});
}
E E::refusedInstallerFileName(QString fileName) {
    return E(RefusedInstallerFileName{std::move(fileName)});
}
