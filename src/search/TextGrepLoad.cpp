#include "TextGrepCore.h"

#include "FileLoader.h"
#include "LineMatcher.h"
#include "Platform.h"
#include "ThreadPoolTask.h"

void TextGrepCore::doLoadFile()
{
    LineMatcher matcher(keyword1, regexpMode, wordMode, caseSensitivity, tabWidth);
    int loadedFiles = 0;
    QString path;
    while (!isAborted() && fileQueue.take(path)) {
        loadFile(path, matcher, loadedFiles);
        fileQueue.finishEntry();
        platform::yieldProcessor();
        // Once the walk is over its threads are free: loaders take them.
        if (walkEnded.load(std::memory_order_relaxed) && !linecount) {
            loadTask->setRepeat(true);
            loadTask->spread();
        }
    }
}

void TextGrepCore::loadFile(const QString &path, LineMatcher &matcher, int &loadedFiles)
{
    emit progressLoadCount();
    const LoadedText loaded = loadText(path);
    switch (loaded.status) {
    case LoadedText::Binary:
        emit ErrorMsg(QStringLiteral("Error Binary File:") + path);
        return;
    case LoadedText::TooLarge:
        emit ErrorMsg(QStringLiteral("Error File Size:") + path);
        return;
    case LoadedText::Unreadable:
        emit ErrorMsg(QStringLiteral("Error File Open:") + path);
        return;
    case LoadedText::Loaded:
        break;
    }

    if (linecount) {
        emit linecntAt(path, loaded.text.count(QLatin1Char('\n')) + 1);
        return;
    }
    emit ThreadCount(platform::currentThreadNumber(), ++loadedFiles);
    matchFile(path, loaded.text, matcher);
}

void TextGrepCore::matchFile(const QString &path, const QString &text, LineMatcher &matcher)
{
    emit progressSrchCount();
    emit progressFileReport(path);
    QStringList hits = matcher.matchText(text);
    if (hits.isEmpty()) {
        if (fnameflg)
            emit foundAtFile(path);
        return;
    }
    emit foundAtList(path, new QStringList(std::move(hits)));
}
