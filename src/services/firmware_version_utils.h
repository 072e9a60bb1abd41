// Firmware versions are compared: two texts name the same version when their normalised
// forms are equal ("v1.2build3" and "1.2"; "1.2rc1" and "1.2.1"). The window never orders
// them; the command-line tool orders them only to refuse installing an older firmware unasked.
#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace FirmwareVersionUtils {

// The canonical form of a version text: its dot-separated numbers, a release-candidate
// number appended as one more, any build number dropped. Possibly empty. Thread-safe.
QString normalizedVersion(QStringView text);

// Orders two versions by their normalised forms, number by number ("1.10" after "1.9"; "1.2"
// and "1.2.0" tie): negative when a is older, 0, positive when a is newer. nullopt when either
// normalised form is not dot-separated numbers.
std::optional<int> compareNormalized(QStringView a, QStringView b);

// Whether the text names a build or a release candidate ("1.1.0build4", "v1.2rc3"), which the
// normalised form would drop or blur.
bool namesBuildOrCandidate(QStringView text);

// The text as typed, for an exact comparison: trimmed, lower case, without a leading "v"
// ("v1.1.0build4" and "1.1.0Build4" are the same; "1.1.0build1" is not).
QString exactVersion(QStringView text);

}  // namespace FirmwareVersionUtils
