/*
 * Implements the helpers of the draft tests: building encoded text, writing files with chosen
 * permission bits or owners, and reading back content, modes, link targets, extended attributes
 * and whole folder trees. treeOf, withoutBackups, withoutJournals and differences work as a chain.
 * A tree maps each relative file path to its octal mode, a space and its bytes. The two filters
 * drop entries by path, and differences names the keys whose values are not equal. Modes, owners,
 * links and attributes go through POSIX calls directly.
 */
#include "DraftFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextCodec>

#include <QtEndian>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fixture {

QByteArray encoded(const QString &text, const char *codecName, bool bom)
{
    QTextCodec *codec = QTextCodec::codecForName(codecName);
    Q_ASSERT(codec);
    // IgnoreHeader stops the codec from adding a byte-order mark of its own, so a mark appears
    // only when bom puts U+FEFF in front.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString whole = bom ? QChar(QChar::ByteOrderMark) + text : text;
    return codec->fromUnicode(whole.constData(), whole.size(), &state);
}

QString joined(const QStringList &lines, const QString &lineBreak)
{
    QString text;
    for (const QString &line : lines)
        text += line + lineBreak;
    return text;
}

bool writeFile(const QString &path, const QByteArray &bytes, mode_t mode)
{
    // Removed first, so a file or link already at path is replaced by a new file of this process
    // rather than written into.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // The bits are set after writing, and chmod does not apply the umask, so even a read-only mode
    // such as 0444 comes out as asked.
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QString fileOfAnotherOwner(const QString &path, const QByteArray &bytes, mode_t mode)
{
    // Only root may give a file away. Other users get /etc/passwd, and bytes and mode are then
    // unused.
    if (::geteuid() != 0)
        return QStringLiteral("/etc/passwd");
    // chown hands the file to user 4321 and group 4322, ids other than the test's own.
    if (!writeFile(path, bytes, mode) || ::chown(QFile::encodeName(path).constData(), 4321, 4322) != 0)
        return QString();
    return path;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

int modeOf(const QString &path)
{
    struct stat info;
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so a 0644 file gives 420, which is octal 644.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

QString linkText(const QString &path)
{
    char buffer[4096];
    // readlink does not end the text with a zero byte, so only length bytes are taken. It fails on
    // anything that is not a link, which gives an empty string.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(buffer, int(length)));
}

QStringList entriesOf(const QString &folder)
{
    // System lists special files too, so no entry of the folder is left out.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray aclValue(const QList<AclEntry> &entries)
{
    constexpr quint32 kAclVersion = 2;
    // A four-byte version header, then eight bytes per entry holding tag, permissions and id, all
    // little-endian whatever the host. Three entries make 28 bytes.
    QByteArray value(4 + 8 * entries.size(), '\0');
    uchar *out = reinterpret_cast<uchar *>(value.data());
    qToLittleEndian<quint32>(kAclVersion, out);
    for (int i = 0; i < entries.size(); ++i) {
        uchar *entry = out + 4 + 8 * i;
        qToLittleEndian<quint16>(entries.at(i).tag, entry);
        qToLittleEndian<quint16>(entries.at(i).permissions, entry + 2);
        qToLittleEndian<quint32>(entries.at(i).id, entry + 4);
    }
    return value;
}

QByteArray attributeOf(const QString &path, const char *name)
{
    char value[4096];
    // lgetxattr reads the attribute of a link itself rather than of its target.
    const ssize_t length = ::lgetxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return length < 0 ? QByteArray("<none>") : QByteArray(value, int(length));
}

QMap<QString, QByteArray> treeOf(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The key is the path relative to root, and the value is the octal mode, a space and the
        // bytes, for example "644 ---\ndraft:\n". Folders get no entry.
        files.insert(QDir(root).relativeFilePath(path), QByteArray::number(modeOf(path), 8) + ' ' + contentOf(path));
    }
    return files;
}

QMap<QString, QByteArray> withoutBackups(QMap<QString, QByteArray> tree)
{
    for (auto it = tree.begin(); it != tree.end();) {
        // The leading slash lets a top-level "bak/a.md.bak.1" match "/bak/" just as nested paths
        // do.
        const QString path = QLatin1Char('/') + it.key();
        if (path.contains(QLatin1String("/bak/")) || path.contains(QLatin1String("/.postpark/")))
            it = tree.erase(it);
        else
            ++it;
    }
    return tree;
}

QMap<QString, QByteArray> withoutJournals(QMap<QString, QByteArray> tree)
{
    for (auto it = tree.begin(); it != tree.end();) {
        // For example, "bak/postpark.journal" is dropped.
        if (it.key().endsWith(QLatin1String("/postpark.journal")))
            it = tree.erase(it);
        else
            ++it;
    }
    return tree;
}

QStringList differences(const QMap<QString, QByteArray> &actual, const QMap<QString, QByteArray> &expected)
{
    QStringList names;
    for (auto it = actual.begin(); it != actual.end(); ++it) {
        // value gives an empty array for a key that expected lacks, and every tree value holds at
        // least a mode and a space, so such keys are named here.
        if (expected.value(it.key()) != it.value())
            names << it.key();
    }
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // Names keys that exist only in expected. A key in both maps is named at most once, by the
        // first loop.
        if (!actual.contains(it.key()))
            names << it.key();
    }
    return names;
}

} // namespace fixture
