// xcompmgr, drawing its own drop shadows (-c), decides whether a window gets one before it has
// looked at the window's visual when the window manager places or sizes its frame before
// mapping it, which window managers do. The frame of a translucent window then gets a shadow as
// if it were opaque, and keeps it after the map: the shadow shows through the window's shadow
// band (on a mid-grey desktop 0x1d at the content's edge where the band alone gives 0x66).
// xcompmgr drops it when the frame's opacity property changes (openbox, like other window
// managers, copies a client's opacity to its frame) or when the frame changes size. A
// compositing manager that starts after the window looks at the visual first; picom and
// compton always do.
#pragma once

class CompositorWatch;
class QQuickWindow;

// Under xcompmgr, once `window` has shown its first frame: sets the window's opacity property
// to opaque (what no property means), as soon as xcompmgr listens to the frame's properties,
// which it starts doing when it sees the frame mapped (asked again every 50 ms, for 10 s at
// most). Under any other compositing manager nothing: an explicit opacity would exempt the
// window from a person's settings for the opacity of windows.
void dropStaleCompositorShadow(QQuickWindow& window, CompositorWatch& watch);
