// Makes the C++ types the views use known to QML, under the import "Halvik 1.0":
// - `Ui`: the enumerations of app_screen.h (Ui.AppScreen.loadingView, Ui.HomeStartAction.
//   firmwareUpdate, ...);
// - `Catalog`: ProductVariant (Catalog.ProductVariant.halvikVex, ...).
// QML finds an enumerator whose name starts in lower case only through its enumeration's
// name, so the short form (Ui.loadingView) is undefined.
// - the singleton `Format`: displayVersion(text), normalizedVersion(text) (the "-" form),
//   productDisplayInfo(variant).
// Call once, before loading QML.
#pragma once

void registerHalvikQmlTypes();
