// The application's fonts, compiled into its resources: Pretendard and the brand face that
// the family name "HALVIK" stands for.
#pragma once

#include <QFont>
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

// Makes Pretendard Regular, registered above, the application's default font, and keeps the
// platform's for systemFont(). Qt Quick loads the default font for every text it lays out,
// next to the text's own: with the platform's sans face as the default, the window's start
// would load and open that face too, though the first screen draws no text with it.
void useRegularFaceAsDefault();

// The platform's font for the application, as it was before useRegularFaceAsDefault(), at
// `pixelSize`: what the views call the "system" font.
QFont systemFont(int pixelSize);
