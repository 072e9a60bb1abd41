// The text format both of the server's manifests share ("Firmware" and "Software"): lines of
// fields separated by ':', in UTF-8 or, failing that, ISO Latin-1.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// The largest manifest body accepted. A real one is a few KB; anything near this is not a
// manifest, and reading on would only fill memory.
inline constexpr qint64 kManifestSizeLimit = 1024 * 1024;

// UTF-8 when the whole body is valid UTF-8, else ISO Latin-1, which decodes any bytes.
QString decodeManifestText(const QByteArray& body);

// One record per non-blank line: its fields, split at every ':' (empty fields kept) and each
// trimmed. Lines end at LF, VT, FF, CR, NEL and the Unicode line and paragraph separators, so
// a CR LF pair leaves a blank line in between, which is skipped.
QList<QStringList> manifestRecords(const QString& text);

// Whether `text` can be a manifest: no markup (the sign-in page a captive network answers with in
// the server's place) and, unless it is blank, at least one line of a name and a further field.
bool isManifestText(const QString& text);

// Whether a body that ended where its connection did, without a mark of its end, was cut: a
// manifest's every line ends with a line break, so a last line without one is half a line.
bool endsInsideLine(const QByteArray& body);

// `version` without its leading 'v' and 'V' characters ("vV1.2" → "1.2").
QString withoutLeadingV(QStringView version);
