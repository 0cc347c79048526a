#pragma once

#include <QString>

namespace platform {
struct FolderEntry;
}

/// True when `text`, a name or a path, breaks no line of the result.
bool isListableText(const QString &text);

/// `text` with line breaks and other control characters shown as \n, \r, \xhh
/// or \uhhhh and a backslash doubled, so that it reads unambiguously on one line.
QString escapedText(const QString &text);

/// True when the walk may list the entry by its name: the name turns back into
/// the same bytes (later steps open a listed file by that text) and breaks no
/// line of the result.
bool isListableName(const platform::FolderEntry &entry);

/// The entry's name as an error line shows it, one reading for every name:
/// bytes the locale's codec cannot decode as \xhh, line breaks and other
/// control characters as \n, \r, \xhh or \uhhhh, a backslash doubled.
QString escapedName(const platform::FolderEntry &entry);
