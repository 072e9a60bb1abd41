// Makes the C++ types the views use known to QML, under the import "Halvik 1.0":
// - `Ui`: the enumerations of app_screen.h (Ui.loadingView, Ui.firmwareUpdate, Ui.next, ...);
// - `Catalog`: ProductVariant (Catalog.halvikVex, ...);
// - the singleton `Format`: displayVersion(text), normalizedVersion(text) (the "-" form),
//   productDisplayInfo(variant).
// Call once, before loading QML.
#pragma once

void registerHalvikQmlTypes();
