// Firmware versions are compared, never ordered: two texts name the same version when their
// normalised forms are equal ("v1.2build3" and "1.2"; "1.2rc1" and "1.2.1").
#pragma once

#include <QString>
#include <QStringView>

namespace FirmwareVersionUtils {

// The canonical form of a version text: its dot-separated numbers, a release-candidate
// number appended as one more, any build number dropped. Possibly empty. Thread-safe.
QString normalizedVersion(QStringView text);

}  // namespace FirmwareVersionUtils
