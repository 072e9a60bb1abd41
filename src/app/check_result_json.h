// The command-line tool's JSON, for scripts: one indented object on standard output. Field
// names stay as they are once released (the README lists them).
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <optional>

#include "firmware/firmware_check_result.h"
#include "firmware/product_language_config_service.h"

// {"device": {...}, "firmware": {..., "olderThanInstalled": bool}, "updateAvailable": bool,
// "languageOptions": [...]}
QByteArray checkResultJson(const FirmwareCheckResult& result);
// {"device": {"productId", "deviceName", "displayName", "languageProfile", "currentVersion",
// "node"}}
QByteArray infoJson(const DetectedDevice& device, const QString& node);
// {"error": {"type": ..., "case": ..., "description": ...}}
// `detail` (UpdaterError::detail) is left out when empty.
QByteArray errorJson(const char* type, const char* caseName, const QString& description,
                     const QString& detail = QString());

// Prints the JSON `make` gives, or the error JSON of its failure; returns the exit code (1 for
// a failure, 130 when cancelled).
QCoro::Task<int> printJsonOrError(QCoro::Task<QByteArray> make);

// Whether the offered firmware is older than the installed one, comparing the normalised
// versions number by number; false when either cannot be ordered.
bool offeredIsOlder(const FirmwareCheckResult& result);
