// postpark-cli: the window's search, park, start-up snapshot and restore,
// without a window.
#include "CommandLine.h"
#include "Commands.h"
#include "EngineSettings.h"
#include "FileReplace.h"
#include "SettingsCheck.h"
#include "SettingsFile.h"
#include "SettingsFolder.h"
#include "TextOutput.h"
#include "Version.h"

#include <QCoreApplication>
#include <QLoggingCategory>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The window's name: the same settings folder.
    QCoreApplication::setApplicationName(QStringLiteral("postpark"));
    failWritesPastSizeLimit();
    // The traces of the rewrite are for a debugger; standard error is the user's.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));

    installParserTranslation();

    CliRequest request;
    QString error;
    if (!parseCommandLine(app.arguments(), request, error)) {
        TextOutput(stderr).writeLine(QStringLiteral("postpark-cli: %1\n使い方は postpark-cli --help で表示します")
                                         .arg(error));
        return 2;
    }
    // The settings the window hands its search and its rewrites.
    EngineSettings settings = engineSettingsIn(settingsFolder());
    // A value written wrong is the user's to mend: a default in its place
    // could write the wrong draft lines into every post.
    const QStringList notUnderstood = settingsNotUnderstood(settings, request);
    if (!notUnderstood.isEmpty()) {
        TextOutput(stderr).writeLine(QStringLiteral("postpark-cli: %1 の %2 の値を読めないため、何もしていません")
                                         .arg(settingsFilePath(settingsFolder()), notUnderstood.join(QStringLiteral("、"))));
        return 2;
    }
    const SearchOptions &options = settings.search;
    // --format, else the window's choice.
    SiteFormat &format = settings.format;
    if (!request.formatName.isEmpty())
        SiteFormat::named(request.formatName, format);
    switch (request.command) {
    case CliRequest::Command::Help:
        TextOutput(stdout).writeLine(helpText(request.helpOn));
        return 0;
    case CliRequest::Command::Version:
        TextOutput(stdout).writeLine(QStringLiteral("postpark-cli " POSTPARK_VERSION));
        return 0;
    case CliRequest::Command::Search:
        return runSearchCommand(request, options, format);
    case CliRequest::Command::Park:
        return runParkCommand(request, options, format);
    case CliRequest::Command::Snapshot:
        return runSnapshotCommand(request, options, format);
    case CliRequest::Command::Restore:
        return runRestoreCommand(request, options, format);
    }
    return 2;
}
