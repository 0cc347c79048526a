// postpark-cli: the window's search, park, start-up snapshot and restore,
// without a window.
#include "CommandLine.h"
#include "Commands.h"
#include "Diagnostics.h"
#include "EngineSettings.h"
#include "FileReplace.h"
#include "SettingsCheck.h"
#include "SettingsFile.h"
#include "SettingsFolder.h"
#include "TextOutput.h"
#include "Version.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A standard stream the caller closed (`>&-`) is held open on /dev/null the
// wrong way round, so that its reads or writes fail as they should: left
// closed, its number would go to the next file opened, a post or a backup,
// and what was meant for the stream would be written there.
void holdClosedStandardStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
            ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY); // takes the lowest free number: fd
    }
}

// Prints `text` (help, version) on standard output; 0, or 2 when it did not take it.
int printText(const QString &text)
{
    TextOutput out(stdout);
    out.writeLine(text);
    if (out.flush())
        return 0;
    Diagnostics(false).outputFailed(out.failure());
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    holdClosedStandardStreams();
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
    settings.search.skipFoldersWithoutPosts = !request.allFolders;
    settings.search.followLinks = request.followLinks;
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
    if (!request.backupPlace)
        request.backupPlace = settings.backupPlace;
    switch (request.command) {
    case CliRequest::Command::Help:
        return printText(helpText(request.helpOn));
    case CliRequest::Command::Version:
        return printText(QStringLiteral("postpark-cli " POSTPARK_VERSION));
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
