// Screen readers see the views' ProgressBar (ProgressBar.qml) as a progress bar with a value:
// Qt 6.4 gives QML items a value interface only for sliders, spin boxes, dials and scroll
// bars, so this factory supplies the bar's accessible object itself. It matches the QML type
// by its class name: the item's objectName is not yet set when the object is first asked for.
#pragma once

// Installs the factory; once per process, before the window opens.
void installProgressBarAccessibility();
