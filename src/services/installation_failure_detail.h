// The line said under a failed installation's message: what happened, and which firmware the
// headset runs now, as far as the installation can tell.
#pragma once

#include <QString>
#include <QtGlobal>

class UpdaterError;

// `error` is what the installation failed with, `previousVersion` the version the headset
// reported before it, `blocksWritten` the data blocks it acknowledged. Empty when there is
// nothing sure to add.
QString installationFailureDetail(const UpdaterError& error, const QString& previousVersion,
                                  qint64 blocksWritten);
