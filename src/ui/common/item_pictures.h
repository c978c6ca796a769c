#pragma once
// Where an item's picture is found: the catalogue stores a path relative to the
// application ("assets/images/items/thobe.png"), and the pictures ship inside
// the QML module's resources under that same path.

#include <QString>

#include <optional>

// The picture's resource URL, or "" when the item has no picture; the tile then
// shows the garment icon.
QString assetForItem(const std::optional<QString> &imagePath);
