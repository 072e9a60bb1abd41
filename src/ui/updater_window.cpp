#include "updater_window.h"

#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>

#include "root_container_view.h"
#include "symbol_image_provider.h"
#include "window_close_guard.h"

std::variant<QQuickWindow*, QString> loadUpdaterWindow(QQmlApplicationEngine& engine,
                                                       RootContainerView& controller) {
    if (engine.imageProvider(QStringLiteral("symbol")) == nullptr) addSymbolImageProvider(engine);

    QStringList errors;
    const auto collect = QObject::connect(&engine, &QQmlEngine::warnings,
                                          [&errors](const QList<QQmlError>& warnings) {
                                              for (const QQmlError& warning : warnings)
                                                  errors << warning.toString();
                                          });
    const qsizetype before = engine.rootObjects().size();
    engine.setInitialProperties(
        {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(&controller)}});
    engine.load(QUrl(QString::fromLatin1(kUpdaterWindowUrl)));
    QObject::disconnect(collect);

    const QList<QObject*> roots = engine.rootObjects();
    auto* window = roots.size() > before ? qobject_cast<QQuickWindow*>(roots.last()) : nullptr;
    if (window == nullptr) {
        if (errors.isEmpty())
            errors << QStringLiteral("%1 did not make a window").arg(kUpdaterWindowUrl);
        return errors.join(QLatin1Char('\n'));
    }
    new WindowCloseGuard(*window, [&controller] { return controller.closeAllowed(); });
    return window;
}
