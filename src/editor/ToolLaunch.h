#pragma once

#include <QString>
#include <QStringList>

/// A program to start, its arguments one by one, and the folder it starts in.
struct LaunchCommand
{
    QString program;
    QStringList arguments;
    QString workingDirectory;

    /// False when there is nothing to start.
    bool isValid() const { return !program.isEmpty(); }
};

/// Whether paths handed to the started program take the "\" separator.
enum class PathStyle { Slash, Backslash };

/// The path style of programs on this platform.
PathStyle nativePathStyle();

/// The command that opens `path` at `line` and `column` in the user's editor:
/// `editor` is the program ("quillpad.exe" alone means the one in `appDir`),
/// `editorPara` the argument template with the macros "%f" (path), "%l"
/// (line), "%c" and "%b" (column). The template is split into arguments
/// first, honouring its double quotes, and the macros are filled in inside
/// each argument, so a path or its characters never add or split arguments.
/// Invalid when the editor or the path is empty.
LaunchCommand editorCommand(const QString &editor, const QString &editorPara, const QString &appDir,
                            const QString &path, int line, int column, PathStyle style);

/// The command that starts the sibling search tool "seeklode.exe" in `appDir`
/// on `searchPath` with `selection` as a literal pattern (its regular
/// expression operators escaped). Invalid when either is empty.
LaunchCommand siblingToolCommand(const QString &appDir, const QString &searchPath,
                                 const QString &selection, PathStyle style);

/// The display column (from 0) of position `pos` in `line`: a tab advances to
/// the next multiple of `tabColm`, a character from U+0080 on counts 2 except
/// the half-width katakana U+FF66 to U+FF9F, every other character 1.
int displayColumn(const QString &line, int pos, int tabColm);

/// The characters a literal pattern escapes: ( ) [ ] { } ^ . $ * + ? |.
QString regExpOperators();

/// `text` with a backslash in front of every character that is in `characters`.
QString escapeCharacters(const QString &text, const QString &characters);

/// Starts `command` as a detached process; false when it could not start.
bool startDetached(const LaunchCommand &command);
