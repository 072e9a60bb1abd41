// Whether a gzip file is whole: every member inflates to its end, each trailer's CRC-32 and
// length match, and the file ends where the last member does. A cut file fails the first
// test; bytes after the last member are not part of what was packed.
#pragma once

#include <QString>

// False as well when the file cannot be read.
bool isWholeGzipFile(const QString& path);

// Names that promise a gzip file: ".gz", ".tgz" (so ".tar.gz" too), in any case.
bool isGzipName(const QString& fileName);
