#include "updater_popup.h"

#include "overloaded.h"
#include "visible_text.h"

UpdaterPopup UpdaterPopup::appUpdateAvailable(QString version) {
    return {AppUpdateAvailable{std::move(version)}};
}
UpdaterPopup UpdaterPopup::downloadFailed(QString displayName) {
    return {DownloadFailed{std::move(displayName)}};
}
UpdaterPopup UpdaterPopup::updateFailed(QString displayName) {
    return {UpdateFailed{std::move(displayName)}};
}
UpdaterPopup UpdaterPopup::buttonPrompt(UpdateButton button) {
    return {ButtonPrompt{button}};
}
UpdaterPopup UpdaterPopup::appUpdateDownloadFailed() {
    return {AppUpdateDownloadFailed{}};
}
UpdaterPopup UpdaterPopup::networkError() {
    return {NetworkError{}};
}
UpdaterPopup UpdaterPopup::updateInProgress() {
    return {UpdateInProgress{}};
}
UpdaterPopup UpdaterPopup::appUpdateSaved(QString path) {
    return {AppUpdateSaved{std::move(path)}};
}

QString UpdaterPopup::kind() const {
    return std::visit(
        Overloaded{
            [](const AppUpdateAvailable&) { return QStringLiteral("appUpdateAvailable"); },
            [](const DownloadFailed&) { return QStringLiteral("downloadFailed"); },
            [](const UpdateFailed&) { return QStringLiteral("updateFailed"); },
            [](const ButtonPrompt&) { return QStringLiteral("buttonPrompt"); },
            [](const AppUpdateDownloadFailed&) {
                return QStringLiteral("appUpdateDownloadFailed");
            },
            [](const NetworkError&) { return QStringLiteral("networkError"); },
            [](const UpdateInProgress&) { return QStringLiteral("updateInProgress"); },
            [](const AppUpdateSaved&) { return QStringLiteral("appUpdateSaved"); },
        },
        value);
}

bool UpdaterPopup::hasSecondaryAction() const {
    return std::holds_alternative<AppUpdateAvailable>(value) ||
           std::holds_alternative<DownloadFailed>(value) ||
           std::holds_alternative<AppUpdateDownloadFailed>(value) ||
           std::holds_alternative<AppUpdateSaved>(value);
}

QVariantMap UpdaterPopup::toVariantMap() const {
    QString displayName;
    QString version;
    QString button;
    QString path;
    if (const auto* p = std::get_if<AppUpdateAvailable>(&value)) version = visibleText(p->version);
    if (const auto* p = std::get_if<AppUpdateSaved>(&value)) path = visibleText(p->path);
    if (const auto* p = std::get_if<DownloadFailed>(&value)) displayName = p->displayName;
    if (const auto* p = std::get_if<UpdateFailed>(&value)) displayName = p->displayName;
    if (const auto* p = std::get_if<ButtonPrompt>(&value)) {
        button =
            p->button == UpdateButton::phone ? QStringLiteral("phone") : QStringLiteral("minus");
    }
    return {
        {QStringLiteral("kind"), kind()},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("version"), version},
        {QStringLiteral("button"), button},
        {QStringLiteral("path"), path},
        {QStringLiteral("hasSecondary"), hasSecondaryAction()},
    };
}
