#pragma once

class QString;

/// The folder, ending in "/", of the files the program writes and the user
/// edits ("postpark.ini" with its backups, "keywordhistory.ini", "postpark.qss"):
/// `appDir` when a file can be created there, as in a folder the user unpacked
/// or built the program in; otherwise `userDir`, created when missing, as for a
/// system-wide install the user may not write to.
QString settingsFolder(const QString &appDir, const QString &userDir);

/// settingsFolder for this run, decided once: the folder of the executable or
/// the user's configuration folder for the application.
QString settingsFolder();

/// The user's configuration folder for the application, without a trailing
/// "/": ~/.config/postpark ($XDG_CONFIG_HOME/postpark).
QString userSettingsFolder();
