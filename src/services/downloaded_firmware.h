// A downloaded firmware image on its way from the download to the headset.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <variant>

// The image: its bytes in memory or the location of a file holding it. The bytes are
// implicitly shared: copying a payload never copies them, and nothing modifies them.
class FirmwarePayload {
  public:
    struct Memory {
        QByteArray bytes;
        bool operator==(const Memory&) const = default;
    };
    struct File {
        QUrl url;  // a local file URL
        bool operator==(const File&) const = default;
    };
    using Case = std::variant<Memory, File>;

    static FirmwarePayload memory(QByteArray bytes) {
        return FirmwarePayload(std::in_place_type<Memory>, std::move(bytes));
    }
    static FirmwarePayload file(QUrl url) {
        return FirmwarePayload(std::in_place_type<File>, std::move(url));
    }

    const Case& value() const noexcept { return value_; }
    bool operator==(const FirmwarePayload&) const = default;

  private:
    // Built in place: moving a finished variant in made GCC 12's sanitizer build warn about
    // the inactive alternative. The alternative is brace-initialised first: clang 14 has no
    // parenthesised aggregate initialisation.
    template <typename T, typename Arg>
    FirmwarePayload(std::in_place_type_t<T> type, Arg&& arg)
        : value_(type, T{std::forward<Arg>(arg)}) {}
    Case value_;
};

struct DownloadedFirmware {
    uint16_t productId = 0;  // of the recognised headset the image is meant for
    QString fileName;        // as selected from the manifest
    QString version;         // as the selected manifest entry announces it
    FirmwarePayload payload = FirmwarePayload::memory({});

    bool operator==(const DownloadedFirmware&) const = default;
};
