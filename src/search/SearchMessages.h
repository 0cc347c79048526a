#pragma once

#include <QLatin1String>
#include <QString>

// The messages a search gives about what it did not search, each a prefix
// and a path: the window lists them below its result under "Read Error File",
// the command line on its standard error.

constexpr QLatin1String kBinaryFileError("Error Binary File:");
constexpr QLatin1String kFileSizeError("Error File Size:");
constexpr QLatin1String kFileOpenError("Error File Open:");
constexpr QLatin1String kFileNameError("Error File Name:");
constexpr QLatin1String kFolderOpenError("Error Folder Open:");
constexpr QLatin1String kExcludedFolderWarning("Warning exclution folder:");
constexpr QLatin1String kExcludedFileWarning("Warning exclution file:");
constexpr QLatin1String kNoPostFolderWarning("Warning no post folder:");

/// True for the message of a file or folder whose posts the search could not
/// read: one that could not be opened, or whose name cannot be turned back into
/// the file's bytes. The other errors name files passed over on purpose, as
/// grep passes over a binary file (binary, too large).
inline bool isReadFailure(const QString &message)
{
    return message.startsWith(kFileOpenError) || message.startsWith(kFolderOpenError)
           || message.startsWith(kFileNameError);
}
