// A newer version of the updater that the server offers.
#pragma once

#include <QString>
#include <QUrl>

struct AppSoftwareUpdateInfo {
    QString version;   // with its build suffix, such as 1.3.5
    QString fileName;  // the installer's name as the manifest gives it
    QUrl downloadURL;

    bool operator==(const AppSoftwareUpdateInfo&) const = default;
};
