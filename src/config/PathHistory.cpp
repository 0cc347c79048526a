/*
 * Keeps the searched folder at the top of the path history, once.
 */
#include "PathHistory.h"

QStringList withFolderOnTop(QStringList history, const QString &folder)
{
    history.removeAll(folder);
    history.prepend(folder);
    return history.mid(0, kPathHistoryLength);
}
