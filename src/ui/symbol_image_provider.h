// Draws the application's SVG images at any size and in any colour, for QML:
// "image://symbol/<name>?color=<#RRGGBB>" renders resources/images/<name>.svg with every
// painted shape in that colour (the symbols: "xmark", "play.fill", "chevron.up",
// "chevron.down", "checkmark"); without a colour the image keeps its own. The size is the
// Image's sourceSize, else the SVG's own.
#pragma once

class QQmlEngine;

// Adds the "symbol" provider to `engine`. Every engine that loads the views needs it.
void addSymbolImageProvider(QQmlEngine& engine);
