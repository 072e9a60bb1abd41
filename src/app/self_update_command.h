// self-update --check: whether the server offers a newer updater. The task keeps the service.
#pragma once

#include <QCoroTask>
#include <stop_token>

#include "appupdate/app_update_service.h"

QCoro::Task<int> checkForUpdaterUpdate(AppUpdateService service, std::stop_token stop);
