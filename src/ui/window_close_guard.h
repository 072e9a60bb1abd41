// Keeps the window open when the window manager asks to close it (Alt+F4, the taskbar's
// Close, WM_DELETE_WINDOW from a logout or a script) while the window's own close button
// does nothing: while a headset is looked for, while firmware downloads and while it
// installs. Closing the window then would hide a transfer that goes on without a face, and
// end the process before the headset was checked. On every other screen the request closes
// the window as before.
#pragma once

#include <QObject>
#include <functional>

class QWindow;

class WindowCloseGuard : public QObject {
    Q_OBJECT

  public:
    // Watches `window`'s close requests; `closeAllowed` is asked at each one. Lives as a child
    // of the window.
    WindowCloseGuard(QWindow& window, std::function<bool()> closeAllowed);

    // How many close requests were refused so far.
    int refusals() const { return refusals_; }

  Q_SIGNALS:
    void closeRefused();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::function<bool()> closeAllowed_;
    int refusals_ = 0;
};
