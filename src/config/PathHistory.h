#pragma once

#include <QStringList>

/// The most folders the path box remembers.
constexpr int kPathHistoryLength = 20;

/// The path history `history` after a search of `folder`: the folder at the
/// top, once, and the oldest folders beyond kPathHistoryLength dropped.
QStringList withFolderOnTop(QStringList history, const QString &folder);
