// Errors above the device link are C++ exceptions. Every failure a person may see derives from
// UpdaterError and carries its exact user text from construction on; layers pass it up
// unchanged (catch by reference, rethrow with `throw;`). Cancellation is the one exception
// that is not an UpdaterError (cancellation.h): it is never shown.
//
// Exceptions fit the coroutine tasks: a failed awaited operation rethrows in its awaiter.
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class UpdaterError : public std::exception {
  public:
    // The text the user sees, exactly.
    const QString& description() const noexcept { return description_; }
    // The error type's name and the case's name, for scripts ("FirmwareUpdateWorkflowError",
    // "productMismatch").
    virtual const char* typeName() const noexcept = 0;
    virtual const char* caseName() const noexcept = 0;
    const char* what() const noexcept override { return utf8_.constData(); }

    // A line said beside the description: why it failed, or what state the headset or the
    // transfer is in ("The server is busy.", "It still runs 1.0.0."). Empty when there is
    // nothing to add. Layers may add it on the way up; the description itself never changes.
    const QString& detail() const noexcept { return detail_; }
    void setDetail(QString detail) { detail_ = std::move(detail); }

  protected:
    explicit UpdaterError(QString description)
        : description_(std::move(description)), utf8_(description_.toUtf8()) {}

  private:
    QString description_;
    QByteArray utf8_;
    QString detail_;
};
