#pragma once

#include <QStringList>

struct CliRequest;
struct EngineSettings;

/// The keys of the settings file whose text could not be read and that
/// `request` would have used: the engine's settings for every command that
/// reads posts, "site/format" unless --format names a format or a restore
/// takes it from its snapshot file. A command does not guess past them.
QStringList settingsNotUnderstood(const EngineSettings &settings, const CliRequest &request);
