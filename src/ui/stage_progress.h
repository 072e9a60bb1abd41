// The percentage a progress screen shows for one stage of an update run (the download, the
// installation). The real figure wherever one is known: the bytes received against the
// announced length, the data blocks the headset acknowledged against the whole installation.
// Where nothing real is known (no announced length; before the first block; the apply, the
// restart and the version check after the last one) the simulation moves it instead. It never
// goes back and never reaches 100 before the stage has ended.
#pragma once

#include "services/transfer_progress.h"

class StageProgress {
  public:
    enum class Stage { download, install };

    // The most a running stage shows; only its real end shows 100.
    static constexpr int kCeiling = 99;
    // The part of the installing bar that the data blocks fill; what follows the last block
    // (apply, restart, verification) creeps on from there by simulation.
    static constexpr double kInstallTransferShare = 90;

    explicit StageProgress(Stage stage) : stage_(stage) {}

    int shown() const { return static_cast<int>(value_); }
    // Whether the simulation is to move the figure: nothing real is arriving.
    bool simulating() const { return !realFlowing_; }

    // A real figure; figures of unknown total leave the simulation in charge.
    void real(TransferProgress progress);
    // One step of the simulation, up to kCeiling. Nothing while real figures arrive.
    void simulate(double increment);
    // The stage has really ended.
    void finish() { value_ = 100; }

  private:
    void raiseTo(double value);

    Stage stage_;
    double value_ = 0;
    bool realFlowing_ = false;
};
