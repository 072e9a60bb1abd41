/*
 * Checks that a gzip file inflates cleanly to the end of its last member. It reads the file in
 * chunks and feeds them to zlib through Inflater, which owns the z_stream and frees it on every
 * return path. The stream is reset after each member so that concatenated members are accepted.
 */
#include "appupdate/gzip_end.h"

#include <zlib.h>

#include <QFile>
#include <array>

namespace {

constexpr qint64 kChunk = 256 * 1024;
// zlib's window bits for a gzip wrapper only.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;

class Inflater {
  public:
    // When inflateInit2 fails, ok_ stays false, so the destructor skips inflateEnd and
    // isWholeGzipFile gives up.
    Inflater() { ok_ = inflateInit2(&stream_, kGzipWindowBits) == Z_OK; }
    ~Inflater() {
        if (ok_) inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool ok() const { return ok_; }
    z_stream& stream() { return stream_; }

  private:
    z_stream stream_{};
    bool ok_ = false;
};

}  // namespace

bool isGzipName(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive) ||
           fileName.endsWith(QLatin1String(".tgz"), Qt::CaseInsensitive);
}

bool isWholeGzipFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    Inflater inflater;
    if (!inflater.ok()) return false;
    z_stream& stream = inflater.stream();
    std::array<Bytef, 64 * 1024> out{};
    QByteArray chunk;
    bool atMemberEnd = false;
    bool any = false;
    for (;;) {
        if (stream.avail_in == 0) {
            chunk = file.read(kChunk);
            if (chunk.isEmpty()) break;
            stream.next_in = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_in = static_cast<uInt>(chunk.size());
        }
        any = true;
        // This is cleared on every pass. Bytes after a member's end that do not finish another
        // member therefore leave the file counted as not whole.
        atMemberEnd = false;
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            atMemberEnd = true;
            // Another member may follow (gzip files concatenate); anything else is not gzip.
            if (inflateReset(&stream) != Z_OK) return false;
            continue;
        }
        if (result != Z_OK) return false;
    }
    // The flag any rules out an empty file. A read error also ends the loop through an empty
    // chunk, which is why the file's error state is checked here.
    return any && atMemberEnd && file.error() == QFileDevice::NoError;
}
