// The application's fonts, compiled into its resources: Pretendard and the brand face that
// the family name "HALVIK" stands for.
#pragma once

#include <QString>
#include <QStringList>

// The resource root of the application (":/halvik").
inline constexpr char kResourceRoot[] = ":/halvik";

// Registers every font file under `root` with the application's font database, for this
// process only: for each extension in the order "otf", "ttf", the files at the top level of
// `root`, then those in its "Fonts" folder. A missing folder adds nothing; a file that does
// not load is skipped. Returns the files that loaded, in order. Then makes "HALVIK" resolve to
// the brand face.
QStringList registerResourceFonts(const QString& root = QString::fromLatin1(kResourceRoot));

// The family behind the brand name "HALVIK"; the one place that names it.
QString brandFontFamily();
