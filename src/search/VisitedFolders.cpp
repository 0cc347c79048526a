/*
 * Tests and inserts under one lock: only one walker enters each folder.
 */
#include "VisitedFolders.h"

bool VisitedFolders::enter(const platform::FolderId &id)
{
    QMutexLocker lock(&mutex);
    if (entered.contains(id))
        return false;
    entered.insert(id);
    return true;
}
