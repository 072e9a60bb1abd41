// The self-update's own error type: the software manifest and the installer download raise
// it. The user never sees its text in a dialog (a failed check is only logged, a failed
// download shows a fixed popup), but the text is kept exact for the log and the CLI.
#pragma once

#include <QString>
#include <cstdint>
#include <variant>

#include "services/updater_error.h"

class AppUpdateError final : public UpdaterError {
  public:
    struct ServerStatusCode {
        int64_t statusCode;
        bool operator==(const ServerStatusCode&) const = default;
    };
    struct UpdateInfoNotFound {
        QString productName;
        bool operator==(const UpdateInfoNotFound&) const = default;
    };
    struct InvalidServerResponse {
        bool operator==(const InvalidServerResponse&) const = default;
    };
    struct EmptyInstallerFileName {
        bool operator==(const EmptyInstallerFileName&) const = default;
    };
    struct DownloadedInstallerMissing {
        bool operator==(const DownloadedInstallerMissing&) const = default;
    };
    // A name that must not be saved: hidden, with control or direction-changing characters,
    // or too long for a file name.
    struct RefusedInstallerFileName {
        QString fileName;
        bool operator==(const RefusedInstallerFileName&) const = default;
    };

    // In declaration order.
    using Case =
        std::variant<ServerStatusCode, UpdateInfoNotFound, InvalidServerResponse,
                     EmptyInstallerFileName, DownloadedInstallerMissing, RefusedInstallerFileName>;

    explicit AppUpdateError(Case value);

    static AppUpdateError serverStatusCode(int64_t statusCode);
    static AppUpdateError updateInfoNotFound(QString productName);
    static AppUpdateError invalidServerResponse();
    static AppUpdateError emptyInstallerFileName();
    static AppUpdateError downloadedInstallerMissing();
    static AppUpdateError refusedInstallerFileName(QString fileName);

    const Case& value() const noexcept { return value_; }
    template <typename C>
    bool is() const noexcept {
        return std::holds_alternative<C>(value_);
    }

    const char* typeName() const noexcept override { return "AppUpdateError"; }
    const char* caseName() const noexcept override;

    bool operator==(const AppUpdateError& other) const { return value_ == other.value_; }

  private:
    Case value_;
};
