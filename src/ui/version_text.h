// How the screens show firmware versions.
#pragma once

#include <QString>

// The up-to-date screen's form: the first "/"-separated component, trimmed, without a leading
// "v"/"V" and without anything from "build" (any case) on; "0.0" when nothing is left.
QString displayVersion(const QString& text);

// The firmware update and finish screens' form: the normalised version, or "-" when that is
// empty.
QString normalizedVersionText(const QString& text);
