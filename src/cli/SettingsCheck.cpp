#include "SettingsCheck.h"

#include "CommandLine.h"
#include "EngineSettings.h"

QStringList settingsNotUnderstood(const EngineSettings &settings, const CliRequest &request)
{
    using Command = CliRequest::Command;
    if (request.command == Command::Help || request.command == Command::Version)
        return {};
    QStringList keys = settings.keysNotUnderstood;
    if (!request.formatName.isEmpty() || request.command == Command::Restore)
        keys.removeAll(QLatin1String(kSiteFormatKey));
    return keys;
}
