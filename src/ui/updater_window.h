// The updater's one window: Main.qml drawn around a RootContainerView. The application and
// the window tests open it the same way.
#pragma once

#include <QString>
#include <variant>

class QQmlApplicationEngine;
class QQuickWindow;
class RootContainerView;

inline constexpr char kUpdaterWindowUrl[] = "qrc:/halvik/qml/Main.qml";

// Loads the window into `engine` with `controller` as its controller, and gives the engine
// the symbol images the views draw. The window manager's close requests are refused on the
// screens where the window's own close button does nothing (WindowCloseGuard). The shadow band
// follows the compositing manager (CompositorWatch), and a wrong shadow that xcompmgr keeps
// under it is dropped (dropStaleCompositorShadow). The check for a newer updater starts once
// the first screen is drawn. The window belongs to the engine; `controller` has to outlive the
// engine. On failure, the QML errors' text.
std::variant<QQuickWindow*, QString> loadUpdaterWindow(QQmlApplicationEngine& engine,
                                                       RootContainerView& controller);
