// The application's fonts, compiled into its resources: Pretendard and the brand face that
// the family name "HALVIK" stands for.
#pragma once

#include <QString>
#include <QStringList>

// The resource root of the application (":/halvik").
inline constexpr char kResourceRoot[] = ":/halvik";

// Which faces to register. The window's first screen draws with every face but the semi-bold
// one, which only the popups use: that one can wait until the first frame is out.
enum class FontFaces { all, firstScreen, afterFirstScreen };

// The file that holds the face the first screen does without.
inline constexpr char kAfterFirstScreenFontFile[] = "Pretendard-SemiBold.otf";

// Registers every font file under `root` with the application's font database, for this
// process only: for each extension in the order "otf", "ttf", the files at the top level of
// `root`, then those in its "Fonts" folder, each folder in name order. A missing folder adds
// nothing; a file that does not load is skipped. `faces` leaves out the
// kAfterFirstScreenFontFile (firstScreen) or everything else (afterFirstScreen). Returns the
// files that loaded, in order. Then makes "HALVIK" resolve to the brand face.
QStringList registerResourceFonts(const QString& root = QString::fromLatin1(kResourceRoot),
                                  FontFaces faces = FontFaces::all);

// The family behind the brand name "HALVIK"; the one place that names it.
QString brandFontFamily();
