#pragma once

#include "DetectionSettings.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <sys/types.h>

/// Small helpers to lay out and inspect the files of a draft test.
namespace fixture {

/// The detection settings of a first start without a settings file.
inline const DetectionSettings kDefaultDetection;

/// `text` in the codec named `codecName`, with that codec's byte-order mark
/// first when `bom` is set. Built with the codec alone, so that it checks the
/// program's own encoder rather than repeating it.
QByteArray encoded(const QString &text, const char *codecName, bool bom = false);

/// `lines` joined with `lineBreak` ("\r\n", "\n" or "\r"), each line ended.
QString joined(const QStringList &lines, const QString &lineBreak);

/// Writes `bytes` to `path` (replacing it), with permission bits `mode`.
bool writeFile(const QString &path, const QByteArray &bytes, mode_t mode = 0644);

/// A file with `bytes` that belongs to another user than the test's: as
/// root, written at `path` and given away; otherwise root's own readable
/// /etc/passwd. Empty when it cannot be laid out.
QString fileOfAnotherOwner(const QString &path, const QByteArray &bytes, mode_t mode = 0644);

/// The bytes of `path`, or "<missing>" when it cannot be read.
QByteArray contentOf(const QString &path);

/// The permission bits of `path` (links followed), or -1.
int modeOf(const QString &path);

/// What the symbolic link `path` holds, or empty when it is no link.
QString linkText(const QString &path);

/// Every file under `root` by its relative path, with its bytes and
/// permission bits: two trees compare equal only when nothing differs.
QMap<QString, QByteArray> treeOf(const QString &root);

/// `tree` (see treeOf) without the backup folders ("bak", ".postpark") and what they hold: backups
/// and the journal of rewrites.
QMap<QString, QByteArray> withoutBackups(QMap<QString, QByteArray> tree);

/// `tree` without the journals of rewrites, which record files and times
/// that differ from one tree to another.
QMap<QString, QByteArray> withoutJournals(QMap<QString, QByteArray> tree);

/// The names of the files that differ between two trees.
QStringList differences(const QMap<QString, QByteArray> &actual, const QMap<QString, QByteArray> &expected);

/// Every entry of `folder`, hidden ones included, sorted by name.
QStringList entriesOf(const QString &folder);

/// One entry of a POSIX ACL: its tag (ACL_USER_OBJ 0x01, ACL_USER 0x02,
/// ACL_GROUP_OBJ 0x04, ACL_GROUP 0x08, ACL_MASK 0x10, ACL_OTHER 0x20), its
/// permissions (read 4, write 2, execute 1) and the user or group it names.
struct AclEntry
{
    quint16 tag;
    quint16 permissions;
    quint32 id;
};

/// The value of a "system.posix_acl_access" (or "_default") attribute that
/// holds `entries`, given in the kernel's order: by tag, then by id. Built by
/// hand, so that no ACL tools are needed.
QByteArray aclValue(const QList<AclEntry> &entries);

/// The extended attribute `name` of `path`, or "<none>".
QByteArray attributeOf(const QString &path, const char *name);

} // namespace fixture
