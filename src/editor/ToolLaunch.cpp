/*
 * Builds the commands that open an external editor at a file position or start the bundled search
 * tool on a selection, and starts a built command detached. Editor parameters are split into
 * arguments first, then each argument's macros are filled with the file, line and column. Paths
 * are turned to the requested separator style. displayColumn turns a character position into an
 * on-screen column.
 */
#include "ToolLaunch.h"

#include <QProcess>

namespace {

/// The folder of a program path: up to and including its last separator
/// before the last character; empty when it has none.
QString programFolder(const QString &program)
{
    QString path = program;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Searching from the second-to-last character skips a trailing separator: "C:/tools/" gives
    // "C:/", and "C:/tools/ed.exe" gives "C:/tools/".
    const int slash = path.lastIndexOf(QLatin1Char('/'), path.size() - 2);
    return slash >= 0 ? path.left(slash + 1) : QString();
}

QString styled(QString path, PathStyle style)
{
    if (style == PathStyle::Backslash)
        path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

/// `argument` with each macro replaced in one pass, so that nothing filled in
/// (a path holding "%l") is read as a macro again.
QString fillMacros(const QString &argument, const QString &file, int line, int column)
{
    QString result;
    for (int i = 0; i < argument.size(); ++i) {
        const QChar c = argument.at(i);
        const QChar next = i + 1 < argument.size() ? argument.at(i + 1) : QChar();
        if (c != QLatin1Char('%') || next.isNull() || !QStringLiteral("flcb").contains(next)) {
            result += c;
            continue;
        }
        if (next == QLatin1Char('f'))
            result += file;
        else if (next == QLatin1Char('l'))
            result += QString::number(line);
        else
            result += QString::number(column);
        // Skips the macro letter just filled in.
        ++i;
    }
    return result;
}

} // namespace

PathStyle nativePathStyle()
{
#ifdef Q_OS_WIN
    return PathStyle::Backslash;
#else
    return PathStyle::Slash;
#endif
}

QString regExpOperators()
{
    return QStringLiteral("()[]{}^.$*+?|");
}

QString escapeCharacters(const QString &text, const QString &characters)
{
    QString result;
    // Room for the worst case, where every character gets a backslash.
    result.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (characters.contains(c))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

LaunchCommand editorCommand(const QString &editor, const QString &editorPara, const QString &appDir,
                            const QString &path, int line, int column, PathStyle style)
{
    QString program = editor;
    // The bare name of the bundled editor is looked for in the application folder.
    if (program == QLatin1String("quillpad.exe"))
        program = appDir + QStringLiteral("/quillpad.exe");
    if (program.isEmpty() || path.isEmpty())
        return {};

    LaunchCommand command;
    command.program = program;
    command.workingDirectory = programFolder(program);
    const QString file = styled(path, style);
    // Splitting before filling keeps a path with spaces as one argument.
    for (const QString &argument : QProcess::splitCommand(editorPara))
        command.arguments.append(fillMacros(argument, file, line, column));
    return command;
}

LaunchCommand siblingToolCommand(const QString &appDir, const QString &searchPath,
                                 const QString &selection, PathStyle style)
{
    if (searchPath.isEmpty() || selection.isEmpty())
        return {};
    LaunchCommand command;
    command.program = styled(appDir + QStringLiteral("/seeklode.exe"), style);
    // The selection is escaped so the tool reads it literally: "a.b" becomes "a\.b".
    command.arguments = QStringList{searchPath, escapeCharacters(selection, regExpOperators())};
    command.workingDirectory = programFolder(command.program);
    return command;
}

int displayColumn(const QString &line, int pos, int tabColm)
{
    // A tab width of at least 1 keeps the modulo below from dividing by zero.
    const int tab = qMax(1, tabColm);
    const int end = qBound(0, pos, line.size());
    int column = 0;
    for (int i = 0; i < end; ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('\t')) {
            // A tab jumps to the next multiple of the width: column 5 with width 4 goes to 8.
            column += tab - column % tab;
        } else if (c.unicode() < 0x80 || (c.unicode() >= 0xFF66 && c.unicode() <= 0xFF9F)) {
            ++column;
        } else {
            // A surrogate pair is one wide character.
            if (c.isHighSurrogate() && i + 1 < end && line.at(i + 1).isLowSurrogate())
                ++i;
            column += 2;
        }
    }
    return column;
}

bool startDetached(const LaunchCommand &command)
{
    return command.isValid()
           && QProcess::startDetached(command.program, command.arguments, command.workingDirectory);
}
