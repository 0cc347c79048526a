/*
 * Narrows the keys the settings file could not read to those this request would act on; help and
 * version read no settings and so get none.
 */
#include "SettingsCheck.h"

#include "CommandLine.h"
#include "EngineSettings.h"

QStringList settingsNotUnderstood(const EngineSettings &settings, const CliRequest &request)
{
    using Command = CliRequest::Command;
    if (request.command == Command::Help || request.command == Command::Version)
        return {};
    QStringList keys = settings.keysNotUnderstood;
    // A name given with --format, or a restore's snapshot, replaces the stored site format, so
    // that key's text no longer matters.
    if (!request.formatName.isEmpty() || request.command == Command::Restore)
        keys.removeAll(QLatin1String(kSiteFormatKey));
    // Only a rewrite puts backups anywhere.
    const bool rewrites = request.command == Command::Park || request.command == Command::Restore;
    if (request.backupPlace || !rewrites)
        keys.removeAll(QLatin1String(kBackupFolderKey));
    return keys;
}
