// Whether the window's translucent parts are composed over the desktop, so that a shadow drawn
// in a transparent band around the content shows as a shadow and not as a black frame. On X11
// a compositing manager owns the selection _NET_WM_CM_S<screen>; a Wayland compositor always
// composes; the offscreen platform composes into its own image. A compositing manager that
// starts or stops while the window is open changes the answer.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <optional>

class CompositorWatch : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool compositing READ compositing NOTIFY compositingChanged)

  public:
    // X11 has no event for a new selection owner without the XFixes extension: the owner is
    // asked again at this interval (one round trip).
    static constexpr std::chrono::milliseconds kPollInterval{1000};

    // Create after the QGuiApplication.
    explicit CompositorWatch(QObject* parent = nullptr,
                             std::chrono::milliseconds pollInterval = kPollInterval);

    bool compositing() const { return compositing_; }

    // The X11 compositing manager's own name (the WM_NAME of the window that holds the
    // selection; xcompmgr gives "xcompmgr"), asked now. Empty when none runs, when it gives no
    // name, and on other platforms.
    QByteArray x11ManagerName();

  Q_SIGNALS:
    void compositingChanged();

  private:
    void check();
    bool x11SelectionOwned();
    uint32_t x11SelectionOwner();

    bool compositing_ = false;
    bool x11_ = false;
    std::optional<uint32_t> selectionAtom_;
    QTimer poll_;
};
