// Which firmware server the updater talks to. Two servers exist, chosen by the computer's
// time zone; both serve under the fixed path /halvikbluetoothmanager/. The host names are
// build settings (HALVIK_GLOBAL_SERVER_HOST, HALVIK_CHINA_SERVER_HOST).
//
// HALVIK_UPDATER_SERVER overrides the choice for the manifest, the downloads and the
// self-update alike: the scheme, host and optional port of a mirror, staging or test
// server, such as https://staging.example.com or http://127.0.0.1:8080. https is accepted
// for any host, plain http only for loopback hosts; anything else is refused at start.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>

inline constexpr char kServerOverrideVariable[] = "HALVIK_UPDATER_SERVER";

// The two built-in servers' base URLs, parsed once.
const QUrl& globalFirmwareServerBaseURL();
const QUrl& chinaFirmwareServerBaseURL();

// The base URL chosen by time zone identifier (an IANA identifier such as "Asia/Shanghai"),
// ignoring any override.
QUrl firmwareServerBaseURLForTimeZone(const QByteArray& timeZoneId);

// The override's base URL (its path is always /halvikbluetoothmanager/), or the text of the
// refusal.
std::variant<QUrl, QString> parseServerOverride(const QString& value);

// Why the process's HALVIK_UPDATER_SERVER cannot be used, or nothing when it is unset or
// fine. Entry points check it before anything else and refuse to start on a problem.
std::optional<QString> serverOverrideProblem();

// The server for the computer's current time zone, or the override when one is set and
// valid. `timeZoneId` defaults to QTimeZone::systemTimeZoneId().
QUrl firmwareServerBaseURL();
QUrl firmwareServerBaseURL(const QByteArray& timeZoneId);
