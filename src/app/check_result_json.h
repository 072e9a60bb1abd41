// The firmware check and errors as JSON, for scripts driving the command-line tool.
#pragma once

#include <QByteArray>
#include <QList>

#include "firmware_check_result.h"
#include "product_language_config_service.h"

// {"device": {...}, "firmware": {...}, "updateAvailable": bool, "languageOptions": [...]}
QByteArray checkResultJson(const FirmwareCheckResult& result);
// {"error": {"type": ..., "case": ..., "description": ...}}
QByteArray errorJson(const char* type, const char* caseName, const QString& description);
