// The shadow band as the window draws it, the same at every scale: how much of the desktop
// behind shows at a few distances out from each of the content's edges, a quarter, halfway and
// three quarters along it. Shared by the window's tests on X11 and on Wayland.
#pragma once

#include <QPointF>
#include <QString>
#include <cmath>
#include <functional>

namespace window_band {

// The window's units: the content is 800 x 600 at (24, 24) inside the band.
inline constexpr double kBand = 24;

struct EdgeLevels {
    const char* edge;
    QPointF outward;
    // The desktop's share half a unit, 8 and 16 units out from the edge.
    double near, middle, outer;
};

// As drawn at scale 1: darker below (the shadow falls 4 down), lighter above.
inline constexpr EdgeLevels kEdges[] = {
    {"left", {-1, 0}, 0.80, 0.85, 0.945},
    {"right", {1, 0}, 0.80, 0.865, 0.945},
    {"top", {0, -1}, 0.83, 0.89, 0.975},
    {"bottom", {0, 1}, 0.80, 0.82, 0.89},
};

// Renderers round grey levels a little differently; a shadow missing along an edge shows the
// whole desktop (1.0) there.
inline constexpr double kTolerance = 0.035;

// The first place where the band is not as drawn, empty when it is. `shareAt` gives the share of
// the desktop's brightness seen at a point in the window's units.
inline QString fault(const std::function<double(QPointF)>& shareAt) {
    for (const EdgeLevels& edge : kEdges) {
        for (const double along : {0.25, 0.5, 0.75}) {
            const bool vertical = edge.outward.x() != 0;
            const QPointF onEdge(
                kBand + (vertical ? (edge.outward.x() > 0 ? 800 : 0) : 800 * along),
                kBand + (vertical ? 600 * along : (edge.outward.y() > 0 ? 600 : 0)));
            const struct {
                double distance, share;
            } levels[] = {{0.5, edge.near}, {8, edge.middle}, {16, edge.outer}};
            for (const auto& level : levels) {
                const double seen = shareAt(onEdge + edge.outward * level.distance);
                if (std::abs(seen - level.share) > kTolerance)
                    return QStringLiteral("%1 edge, %2 along, %3 out: %4, not about %5")
                        .arg(QLatin1String(edge.edge))
                        .arg(along)
                        .arg(level.distance)
                        .arg(seen, 0, 'f', 3)
                        .arg(level.share);
            }
        }
    }
    return {};
}

}  // namespace window_band
