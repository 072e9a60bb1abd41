// Keeps the computer awake while firmware goes onto a headset: a logind inhibitor lock
// ("sleep:shutdown:idle", mode "block") taken through org.freedesktop.login1.Manager.Inhibit
// on the system bus. logind keeps the lock for as long as the descriptor it hands out is
// open, so releasing is closing it, and a process that dies releases it with its files.
//
// Without a system bus or without logind (containers, CI, other init systems) there is
// nothing to take: the update goes on as before, without a word. Apart from connecting to the
// system bus (once, at the first hold), nothing here blocks: the request is asynchronous, and
// a hold released before logind answered gives the lock back the moment it arrives.
#pragma once

#include <QDBusConnection>
#include <QString>
#include <memory>
#include <optional>

class SleepInhibitor {
  public:
    // The name the inhibitor lock carries as its "who".
    static constexpr char kWho[] = "Halvik Updater";

    // Asks logind on the system bus, connected at the first hold: the connection (a round
    // trip and a thread of Qt's) is no part of the window's start. Use on the main thread.
    SleepInhibitor() = default;
    // Asks logind on `bus`.
    explicit SleepInhibitor(QDBusConnection bus);

    // An inhibitor lock while it lives (once logind granted it); moves, never copies.
    class Hold {
      public:
        Hold() = default;
        Hold(Hold&&) noexcept = default;
        Hold& operator=(Hold&&) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        ~Hold();

        // Whether logind granted the lock and it is still held.
        bool held() const;
        // Whether logind's answer is still awaited.
        bool pending() const;

      private:
        friend class SleepInhibitor;
        struct State;
        std::shared_ptr<State> state_;
    };

    // Asks for the lock, giving `why` for the desktop to show ("Firmware is being installed on
    // the headset").
    Hold hold(const QString& why) const;

  private:
    std::optional<QDBusConnection> bus_;
};
