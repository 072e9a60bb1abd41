// Changing the headset's voice-prompt language: from the language list (the row is marked at
// once and restored when the headset refuses) and from the firmware language choice before
// an update. One change runs at a time; a new one, or going home, stops the last.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "services/detected_device.h"
#include "ui/view_task.h"

class RootContainerView;

class LanguageSettingFlow : public QObject {
    Q_OBJECT

  public:
    LanguageSettingFlow(RootContainerView& root, std::shared_ptr<const void> taskTracker);
    ~LanguageSettingFlow() override;

    // A row of the language list was clicked. Ignored while a change is being sent; with no
    // headset, or for the language it already has, the row is only marked.
    void select(uint16_t languageId);
    // Sends the firmware language choice before an update; the firmware update screen follows
    // when the headset took it, the update-failed popup when it refused.
    void confirm(const DetectedDevice& device, uint16_t languageId);
    // Stops a change in flight; its result will change nothing.
    void stop();

    // A fresh check's choices: the row to mark and the headset's language as known.
    void setChoices(std::optional<uint16_t> selectedId, std::optional<uint16_t> currentId);
    void reset() { setChoices(std::nullopt, std::nullopt); }

    std::optional<uint16_t> selectedId() const { return selectedId_; }
    bool isApplying() const { return applying_; }
    QString status() const { return status_; }
    std::optional<uint16_t> currentId() const { return currentId_; }

  Q_SIGNALS:
    void changed();

  private:
    // How a change sent to the headset ended.
    struct Outcome {
        enum class Result { applied, refused, abandoned };
        Result result = Result::abandoned;
        QString description;  // why it was refused
    };
    QCoro::Task<Outcome> send(uint16_t productId, uint16_t languageId, ViewTaskGuard guard);
    QCoro::Task<> runSelection(uint16_t productId, uint16_t languageId,
                               std::optional<uint16_t> previous, ViewTaskGuard guard);
    QCoro::Task<> runConfirmation(DetectedDevice device, uint16_t languageId, ViewTaskGuard guard);

    RootContainerView& root_;
    std::optional<uint16_t> selectedId_;
    bool applying_ = false;
    QString status_;
    std::optional<uint16_t> currentId_;
    ViewTask change_;
};
