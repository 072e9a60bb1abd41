/*
 * Moves the stage's figure only upward through raiseTo, capped at kCeiling, from real transfer
 * fractions or from simulated steps.
 */
#include "ui/stage_progress.h"

#include <algorithm>

void StageProgress::raiseTo(double value) {
    value_ = std::max(value_, std::min(value, double(kCeiling)));
}

void StageProgress::real(TransferProgress progress) {
    // An unknown or zero total leaves the figure and realFlowing_ untouched, so the simulation
    // stays in charge.
    if (progress.total <= 0) return;
    const double fraction =
        double(std::clamp(progress.done, qint64{0}, progress.total)) / double(progress.total);
    if (stage_ == Stage::download) {
        realFlowing_ = true;
        raiseTo(fraction * 100);
        return;
    }
    // After the last block nothing real is known until the version is read back.
    realFlowing_ = progress.done < progress.total;
    // For example, 450 of 1000 blocks gives 40.5, shown as 40.
    raiseTo(fraction * kInstallTransferShare);
}

void StageProgress::simulate(double increment) {
    if (realFlowing_) return;
    raiseTo(value_ + increment);
}
