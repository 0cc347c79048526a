#include "VisitedFolders.h"

bool VisitedFolders::enter(const QString &path)
{
    platform::FolderId id;
    if (!platform::folderId(path, id))
        return true;
    QMutexLocker lock(&mutex);
    if (entered.contains(id))
        return false;
    entered.insert(id);
    return true;
}

void VisitedFolders::clear()
{
    QMutexLocker lock(&mutex);
    entered.clear();
}
