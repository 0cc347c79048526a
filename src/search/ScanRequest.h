#pragma once

#include <QString>
#include <QStringList>

/// What one search is asked for: the parameters of `TextGrepCore::scan` other
/// than its settings (see there). The defaults are the search the window runs:
/// the lines of every post that hold its categories or its draft state.
struct ScanRequest
{
    QStringList pathlist;
    // Every ending the site generators read as Markdown.
    QString mask = QStringLiteral("*.md *.markdown *.mdown *.mkd *.mkdn *.mkdown");
    QString keyword1 = QStringLiteral("^categories:|^draft");
    QString keyword2;
    QString keyword3;
    int plusline = 1;
    int flg = 273; // regular expression, whole word, ignore case
    bool fnameflg = true;
    bool subdir = true;
    bool linecount = false;
};
