// A VX-E (0x3350) that another process holds: a fake sysfs tree with its hidraw node as a
// plain file, locked as another updater's open locks it, behind the hidraw backend. The
// backend is installed for the object's life and the one before it put back after.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "device/hid_hidraw.h"
#include "device/hid_platform.h"

class HeldHeadsetNode {
  public:
    HeldHeadsetNode() {
        const QString device = root_.filePath(QStringLiteral("sys/class/hidraw/hidraw0/device"));
        QDir().mkpath(device);
        QDir().mkpath(root_.filePath(QStringLiteral("dev")));
        QFile uevent(device + QStringLiteral("/uevent"));
        if (uevent.open(QIODevice::WriteOnly))
            uevent.write("DRIVER=hid-generic\nHID_ID=0003:00002D5A:00003350\nHID_NAME=VX-E\n");
        uevent.close();
        QFile::copy(QStringLiteral(HALVIK_HIDRAW_FIXTURE_DIR
                                   "/sys/class/hidraw/hidraw0/device/report_descriptor"),
                    device + QStringLiteral("/report_descriptor"));
        const QByteArray node = QFile::encodeName(root_.filePath(QStringLiteral("dev/hidraw0")));
        holder_ = open(node.constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (holder_ >= 0 && flock(holder_, LOCK_EX | LOCK_NB) != 0) {
            close(holder_);
            holder_ = -1;
        }
        hidraw_ = hid_hidraw_backend_create(
            QFile::encodeName(root_.filePath(QStringLiteral("sys"))).constData(),
            QFile::encodeName(root_.filePath(QStringLiteral("dev"))).constData());
        if (hidraw_ != nullptr) hid_platform_install(hidraw_);
    }
    ~HeldHeadsetNode() {
        if (hidraw_ != nullptr) {
            hid_platform_install(previous_);
            hid_hidraw_backend_destroy(hidraw_);
        }
        if (holder_ >= 0) close(holder_);
    }
    HeldHeadsetNode(const HeldHeadsetNode&) = delete;
    HeldHeadsetNode& operator=(const HeldHeadsetNode&) = delete;

    bool ready() const { return root_.isValid() && holder_ >= 0 && hidraw_ != nullptr; }

  private:
    QTemporaryDir root_;
    int holder_ = -1;
    const hid_platform_backend* previous_ = hid_platform_current();
    hid_platform_backend* hidraw_ = nullptr;
};
