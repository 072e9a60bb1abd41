// The C++ types the views use, as the QML module "Halvik 1.0" declares them:
// - `RootContainerView`: the window's controller, made in C++ only;
// - `CompositorWatch`: whether a compositing manager runs (compositor_watch.h), likewise;
// - `Ui`: the enumerations of app_screen.h (Ui.AppScreen.loadingView, Ui.HomeStartAction.
//   firmwareUpdate, ...);
// - `Catalog`: ProductVariant (Catalog.ProductVariant.halvikVex, ...).
// QML finds an enumerator whose name starts in lower case only through its enumeration's
// name, so the short form (Ui.loadingView) is undefined.
// - the singleton `Format`: displayVersion(text), normalizedVersion(text) (the "-" form),
//   productDisplayInfo(variant), systemFont(pixelSize);
// - the singleton `WindowMove`, declared in window_move.h: the window system's moves.
#pragma once

#include <QtQml/qqml.h>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "ui/app_screen.h"
#include "ui/compositor_watch.h"
#include "ui/product_display_info.h"
#include "ui/root_container_view.h"

namespace HalvikUiForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(HalvikUi)
QML_NAMED_ELEMENT(Ui)
}  // namespace HalvikUiForeign

namespace HalvikCatalogForeign {
Q_NAMESPACE
QML_FOREIGN_NAMESPACE(HalvikCatalog)
QML_NAMED_ELEMENT(Catalog)
}  // namespace HalvikCatalogForeign

struct RootContainerViewForeign {
    Q_GADGET
    QML_FOREIGN(RootContainerView)
    QML_NAMED_ELEMENT(RootContainerView)
    QML_UNCREATABLE("the window's controller is made by the application")
};

struct CompositorWatchForeign {
    Q_GADGET
    QML_FOREIGN(CompositorWatch)
    QML_NAMED_ELEMENT(CompositorWatch)
    QML_UNCREATABLE("the window's compositing watch is made by the application")
};

class QmlFormat : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Format)
    QML_SINGLETON

  public:
    using QObject::QObject;

    Q_INVOKABLE QString displayVersion(const QString& text) const;
    Q_INVOKABLE QString normalizedVersion(const QString& text) const;
    // A ProductVariant's poster as ProductDisplayInfo::toVariantMap().
    Q_INVOKABLE QVariantMap productDisplayInfo(int variant) const;
    // The platform's font at `pixelSize` (resource_fonts.h).
    Q_INVOKABLE QFont systemFont(int pixelSize) const;
};

// Makes sure the module's registration is linked into the program, and installs what
// screen readers need beyond Qt's own (progress_bar_accessible.h). Call once, before loading
// QML.
void registerHalvikQmlTypes();
