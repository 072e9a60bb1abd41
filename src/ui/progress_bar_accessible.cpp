/*
 * Gives screen readers an accessible progress bar for each QML item whose class name starts with
 * the ProgressBar QML type's name. An installed factory builds a ProgressBarAccessible for such an
 * item. That object reads the item's label and progress properties through a guarded pointer and
 * reports a value clamped to 0..100. The factory also attaches one ProgressValueNotifier child,
 * which sends a value-change event whenever progress changes.
 */
#include "ui/progress_bar_accessible.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleValueInterface>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <algorithm>

namespace {

// A type declared in ProgressBar.qml has a class name made of its file's base name.
constexpr char kProgressBarClassPrefix[] = "ProgressBar_QMLTYPE";
constexpr int kMinimum = 0;
constexpr int kMaximum = 100;

class ProgressBarAccessible final : public QAccessibleObject, public QAccessibleValueInterface {
  public:
    explicit ProgressBarAccessible(QQuickItem* item) : QAccessibleObject(item), item_(item) {}

    QAccessibleInterface* parent() const override {
        // With no item, or no window, there is no place in the tree to attach the bar to.
        if (!item_ || !item_->window()) return nullptr;
        // The nearest ancestor that screen readers see, else the window.
        for (QQuickItem* ancestor = item_->parentItem(); ancestor != nullptr;
             ancestor = ancestor->parentItem()) {
            // The walk stops at the window's content item, because above it the window itself is
            // the parent.
            if (ancestor == item_->window()->contentItem()) break;
            if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(ancestor))
                return found;
        }
        return QAccessible::queryAccessibleInterface(item_->window());
    }
    // The bar is a leaf: it exposes no children to screen readers.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QWindow* window() const override { return item_ ? item_->window() : nullptr; }

    QString text(QAccessible::Text kind) const override {
        if (!item_) return {};
        switch (kind) {
            case QAccessible::Name:
                return item_->property("label").toString();
            case QAccessible::Value:
                // Progress 42 reads as "42%", and a progress of 130 reads as "100%".
                return QString::number(value()) + QLatin1Char('%');
            default:
                return {};
        }
    }
    QAccessible::Role role() const override { return QAccessible::ProgressBar; }
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        if (!item_ || !item_->isVisible()) state.invisible = true;
        // On screens without a button the bar holds the keyboard, so that a screen reader
        // has something to present there.
        state.focusable = item_ && item_->activeFocusOnTab();
        state.focused = item_ && item_->hasActiveFocus();
        return state;
    }
    QRect rect() const override {
        if (!item_ || !item_->window()) return {};
        // The item's box is mapped into window coordinates, then shifted by the window's position
        // on screen, giving the global rectangle that accessibility clients expect.
        const QRectF scene = item_->mapRectToScene(item_->boundingRect());
        const QPoint origin = item_->window()->mapToGlobal(QPoint(0, 0));
        return scene.toAlignedRect().translated(origin);
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // Without this branch, clients would find no value interface even though the class derives
        // from it.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleObject::interface_cast(type);
    }

    QVariant currentValue() const override { return value(); }
    void setCurrentValue(const QVariant&) override {}  // the bar only shows
    QVariant maximumValue() const override { return kMaximum; }
    QVariant minimumValue() const override { return kMinimum; }
    QVariant minimumStepSize() const override { return 1; }

  private:
    // The shown percentage: the bar draws values outside 0..100 as empty or full.
    int value() const {
        return item_ ? std::clamp(item_->property("progress").toInt(), kMinimum, kMaximum) : 0;
    }

    // A QPointer becomes null when the QML item is destroyed, which is why every method checks it
    // first.
    QPointer<QQuickItem> item_;
};

// Tells screen readers of every change of the bar's value; a child of the bar.
class ProgressValueNotifier final : public QObject {
    Q_OBJECT
  public:
    // Being a child of the bar, the notifier is destroyed with it, which keeps bar_ valid;
    // connecting through progress's notify signal makes any change of progress call announce().
    explicit ProgressValueNotifier(QQuickItem* bar) : QObject(bar), bar_(bar) {
        QQmlProperty(bar, QStringLiteral("progress")).connectNotifySignal(this, SLOT(announce()));
    }

  public Q_SLOTS:
    void announce() {
        // With no accessibility client active, no event is built.
        if (!QAccessible::isActive()) return;
        QAccessibleValueChangeEvent event(
            bar_, std::clamp(bar_->property("progress").toInt(), kMinimum, kMaximum));
        QAccessible::updateAccessibility(&event);
    }

  private:
    QQuickItem* bar_;
};

QAccessibleInterface* progressBarFactory(const QString& className, QObject* object) {
    // Any other class gets nullptr, so Qt goes on to its own interfaces or to other factories.
    if (!className.startsWith(QLatin1String(kProgressBarClassPrefix))) return nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) return nullptr;
    // The check keeps a single notifier per bar if the factory runs again for the same item, so
    // each change is announced once.
    if (item->findChild<ProgressValueNotifier*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
        new ProgressValueNotifier(item);
    return new ProgressBarAccessible(item);
}

}  // namespace

void installProgressBarAccessibility() {
    // A second call returns here, so the factory is never installed twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(progressBarFactory);
}

#include "progress_bar_accessible.moc"
