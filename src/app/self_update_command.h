// self-update --check: whether the server offers a newer updater.
#pragma once

#include <QCoroTask>
#include <stop_token>

#include "app_update_service.h"

QCoro::Task<int> checkForUpdaterUpdate(const AppUpdateService& service, std::stop_token stop);
