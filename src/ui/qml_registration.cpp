/*
 * Registers with QML the Ui and Catalog enumerations as uncreatable types of the module Halvik
 * 1.0. It also registers a Format singleton that turns version texts and product variants into
 * what the views show.
 */
#include "qml_registration.h"

#include <QObject>
#include <QQmlEngine>

#include "app_screen.h"
#include "product_display_info.h"
#include "version_text.h"

namespace {

// The singleton `Format` of the views: version texts and product posters.
class QmlFormat : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    Q_INVOKABLE QString displayVersion(const QString& text) const { return ::displayVersion(text); }
    Q_INVOKABLE QString normalizedVersion(const QString& text) const {
        return normalizedVersionText(text);
    }
    // A ProductVariant's poster as ProductDisplayInfo::toVariantMap().
    Q_INVOKABLE QVariantMap productDisplayInfo(int variant) const {
        // An out-of-range value, such as 14 or -1, gives an empty map instead of reaching
        // displayInfo's table lookup.
        if (variant < 0 || variant >= kProductVariantCount) return {};
        return displayInfo(static_cast<ProductVariant>(variant)).toVariantMap();
    }
};

}  // namespace

void registerHalvikQmlTypes() {
    static bool registered = false;
    if (registered) return;
    // The flag is set before registering, so any later call returns at once.
    registered = true;
    constexpr const char* uri = "Halvik";
    const QString reason = QStringLiteral("an enumeration");
    // The reason is the error QML reports when a view tries to create Ui or Catalog, which only
    // carry enumerations.
    qmlRegisterUncreatableMetaObject(HalvikUi::staticMetaObject, uri, 1, 0, "Ui", reason);
    qmlRegisterUncreatableMetaObject(HalvikCatalog::staticMetaObject, uri, 1, 0, "Catalog", reason);
    qmlRegisterSingletonType<QmlFormat>(uri, 1, 0, "Format",
                                        [](QQmlEngine*, QJSEngine*) { return new QmlFormat(); });
}

#include "qml_registration.moc"
