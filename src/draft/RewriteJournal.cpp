#include "RewriteJournal.h"

#include "BackupName.h"
#include "Descriptor.h"
#include "FileOrigin.h"
#include "WholeFileIo.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kHeader("# postpark rewrite journal 1\n");
constexpr int kFields = 8;
constexpr int kCheckDigits = 16;

// The longest version written: three numbers of up to 20 digits, each with
// its tab, and a digest.
constexpr int kMaxVersionSize = 3 * (20 + 1) + ContentDigest::kMaxTextSize;

const char kHexDigits[] = "0123456789abcdef";

// Writes `name` at `out` with "%", the control characters and DEL as "%XX",
// so that it is readable and never holds a tab or a line break; returns the
// end. At most three bytes a byte of the name.
char *writeName(char *out, const QByteArray &name)
{
    for (const char c : name) {
        const uchar byte = uchar(c);
        if (byte < 0x20 || byte == 0x7f || byte == '%') {
            *out++ = '%';
            *out++ = kHexDigits[byte >> 4];
            *out++ = kHexDigits[byte & 0xf];
        } else {
            *out++ = c;
        }
    }
    return out;
}

// Writes the hash of the `size` bytes at `text` in 16 hex digits at `out`.
char *writeCheck(char *out, const char *text, int size)
{
    return ContentDigest::of(QByteArray::fromRawData(text, size)).writeHash(out);
}

QByteArray checkOf(const char *text, int size)
{
    char digits[kCheckDigits];
    writeCheck(digits, text, size);
    return QByteArray(digits, kCheckDigits);
}

char *writeVersion(char *out, const FileVersion &version)
{
    out = std::to_chars(out, out + 20, version.device).ptr;
    *out++ = '\t';
    out = std::to_chars(out, out + 20, version.inode).ptr;
    *out++ = '\t';
    out = std::to_chars(out, out + 20, version.modified).ptr;
    *out++ = '\t';
    return version.content.writeText(out);
}

bool versionOf(const QList<QByteArray> &fields, int at, FileVersion &version)
{
    bool deviceRead = false;
    bool inodeRead = false;
    bool modifiedRead = false;
    version.device = fields.at(at).toULongLong(&deviceRead);
    version.inode = fields.at(at + 1).toULongLong(&inodeRead);
    version.modified = fields.at(at + 2).toLongLong(&modifiedRead);
    return deviceRead && inodeRead && modifiedRead
           && ContentDigest::fromText(QString::fromLatin1(fields.at(at + 3)), version.content);
}

bool readAll(int fd, QByteArray &bytes)
{
    char chunk[1 << 14];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        bytes.append(chunk, int(got));
    }
}

QByteArray journalPath(BackupPlace place)
{
    return QByteArray(backupFolderName(place)) + '/' + kJournalName;
}

// Opens the journal in the backup folder of the open folder `folder` to
// append to it, made when missing and then begun with the header. Made by the
// superuser, it gets the backup folder's owner and group, so that the user
// whose site it is can still append to it.
Descriptor openForAppending(int folder, BackupPlace place)
{
    Descriptor journal(::openat(folder, journalPath(place).constData(),
                                O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    struct stat status;
    if (!journal.isValid() || ::fstat(journal.get(), &status) != 0 || status.st_size != 0)
        return journal;
    struct stat backups;
    if (::geteuid() == 0 && ::fstatat(folder, backupFolderName(place), &backups, 0) == 0
        && (backups.st_uid != status.st_uid || backups.st_gid != status.st_gid)
        && ::fchown(journal.get(), backups.st_uid, backups.st_gid) != 0) {
        // A file system without owners: the file is everyone's anyway.
    }
    // Another run may write the header too: a comment more says nothing.
    writeAll(journal.get(), kHeader);
    return journal;
}

// Adds the records of the journal in the backup folder of `place` in the open
// folder `folder` to `records`, by post, oldest first.
void readJournal(int folder, BackupPlace place, QHash<QByteArray, QVector<RewriteRecord>> &records)
{
    const Descriptor reader(::openat(folder, journalPath(place).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    QByteArray text;
    if (!reader.isValid() || !readAll(reader.get(), text))
        return;
    RewriteRecord record;
    record.place = place;
    for (const QByteArray &line : text.split('\n')) {
        if (recordOfJournalLine(line, record))
            records[record.post].append(record);
    }
}

} // namespace

QByteArray journalLine(const RewriteRecord &record)
{
    // Written in place: a park writes a line a post, and the toolkit's
    // appends and number texts cost more than the post's hashing.
    QByteArray line(3 * (record.post.size() + record.backup.size()) + ContentDigest::kMaxTextSize + kMaxVersionSize
                        + kCheckDigits + 8,
                    Qt::Uninitialized);
    char *const start = line.data();
    char *out = writeName(start, record.post);
    *out++ = '\t';
    out = writeName(out, record.backup);
    *out++ = '\t';
    out = record.replaced.writeText(out);
    *out++ = '\t';
    out = writeVersion(out, record.written);
    const int checked = int(out - start);
    *out++ = '\t';
    out = writeCheck(out, start, checked);
    *out++ = '\n';
    line.truncate(int(out - start));
    return line;
}

bool recordOfJournalLine(const QByteArray &line, RewriteRecord &record)
{
    if (line.startsWith('#'))
        return false;
    const int lastTab = line.lastIndexOf('\t');
    if (lastTab < 0 || line.mid(lastTab + 1) != checkOf(line.constData(), lastTab))
        return false;
    const QList<QByteArray> fields = line.left(lastTab).split('\t');
    if (fields.size() != kFields - 1 || fields.at(0).isEmpty())
        return false;
    record.post = QByteArray::fromPercentEncoding(fields.at(0));
    record.backup = QByteArray::fromPercentEncoding(fields.at(1));
    return ContentDigest::fromText(QString::fromLatin1(fields.at(2)), record.replaced)
           && versionOf(fields, 3, record.written);
}

struct RewriteJournal::Folder
{
    Descriptor writer;
    BackupPlace writerPlace{}; // where `writer` appends
    bool read = false;
    QHash<QByteArray, QVector<RewriteRecord>> records; // by post, once read
};

RewriteJournal::RewriteJournal() = default;

RewriteJournal::~RewriteJournal()
{
    for (const auto &folder : m_folders) {
        if (folder.second->writer.isValid())
            ::fdatasync(folder.second->writer.get());
    }
}

RewriteJournal::Folder &RewriteJournal::folderOf(const FileOrigin &file)
{
    std::unique_ptr<Folder> &folder = m_folders[file.folderPath()];
    if (!folder)
        folder = std::make_unique<Folder>();
    return *folder;
}

bool RewriteJournal::note(const FileOrigin &file, const RewriteRecord &record, BackupPlace place)
{
    Folder &folder = folderOf(file);
    if (!folder.writer.isValid() || folder.writerPlace != place) {
        // The journal left is put on disk now, as the batch's end would have.
        if (folder.writer.isValid())
            ::fdatasync(folder.writer.get());
        folder.writer = openForAppending(file.folder(), place);
        folder.writerPlace = place;
    }
    // One write a record: appends of other runs cannot come between its bytes.
    if (!folder.writer.isValid() || !writeAll(folder.writer.get(), journalLine(record)))
        return false;
    if (folder.read) {
        RewriteRecord noted = record;
        noted.place = place;
        folder.records[record.post].append(noted);
    }
    return true;
}

QVector<RewriteRecord> RewriteJournal::recordsOf(const FileOrigin &file)
{
    Folder &folder = folderOf(file);
    if (!folder.read) {
        folder.read = true;
        QHash<QByteArray, QVector<RewriteRecord>> moved;
        readJournal(file.folder(), BackupPlace::Bak, folder.records);
        readJournal(file.folder(), BackupPlace::DotFolder, moved);
        for (auto post = moved.begin(); post != moved.end(); ++post) {
            QVector<RewriteRecord> &records = folder.records[post.key()];
            const bool inBoth = !records.isEmpty();
            records += post.value();
            // Rewritten before its backups moved and after: the times of the
            // versions written put the two journals' records in order.
            if (inBoth)
                std::stable_sort(records.begin(), records.end(), [](const RewriteRecord &a, const RewriteRecord &b) {
                    return a.written.modified < b.written.modified;
                });
        }
    }
    return folder.records.value(file.name());
}
