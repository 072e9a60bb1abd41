// Makes the C++ types the views use known to QML, under the import "Halvik 1.0": the enums
// AppScreen, HomeStartAction, BottomActionType and ProductVariant, the uncreatable
// RootContainerView, and the singleton `Format` (displayVersion, normalizedVersion,
// productDisplayInfo(variant)). Call once, before loading QML.
#pragma once

void registerHalvikQmlTypes();
