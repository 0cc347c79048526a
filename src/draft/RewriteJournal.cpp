#include "RewriteJournal.h"

#include "BackupName.h"
#include "Descriptor.h"
#include "FileOrigin.h"
#include "FileReplace.h"
#include "WholeFileIo.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kHeader("# postpark rewrite journal 2\n");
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

// The longest journal line this program writes: two names of up to 255
// bytes, each byte written as up to three, the digests and the version, the
// intent field, the check and the tabs between. A longer line is not a
// record, however long it goes on.
constexpr int kMaxLineSize = 2 * 3 * 255 + ContentDigest::kMaxTextSize + kMaxVersionSize + kCheckDigits + 32;

// Whether `name` can be the name of a file in a folder: not empty, without
// "/" or NUL, neither "." nor "..". A record naming anything else is not one
// this program wrote, and could lead a restore out of the backup folder.
bool isPlainName(const QByteArray &name)
{
    return !name.isEmpty() && !name.contains('/') && !name.contains('\0') && name != "." && name != "..";
}

// Whether the open journal `journal`, in the open backup folder `backups`,
// is one this program may read and append to: a regular file, which in a
// folder others may add to (sticky, as /tmp) must be this user's or the
// folder's owner's, as Linux itself judges links there.
bool isJournalFile(int journal, int backups)
{
    FileStamp stamp, folder;
    if (!FileStamp::ofOpenFile(journal, stamp) || !S_ISREG(stamp.mode) || !FileStamp::ofOpenFile(backups, folder))
        return false;
    return !(folder.mode & S_ISVTX) || stamp.owner == ::geteuid() || stamp.owner == folder.owner;
}

// Opens the journal in the open backup folder `backups` to append to it,
// made when missing and then begun with the header. Made by the superuser,
// it gets the backup folder's owner and group, so that the user whose site
// it is can still append to it. A last line cut short, by a run killed or a
// disk that was full, is closed first, so that it cannot take the next
// record with it. Never blocks: a FIFO of that name is refused, not waited on.
Descriptor openForAppending(int backups)
{
    Descriptor journal(::openat(backups, kJournalName,
                                O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    struct stat status;
    if (!journal.isValid() || !isJournalFile(journal.get(), backups) || ::fstat(journal.get(), &status) != 0)
        return Descriptor();
    if (status.st_size > 0) {
        char last = '\n';
        const Descriptor reader(::openat(backups, kJournalName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!reader.isValid() || ::pread(reader.get(), &last, 1, status.st_size - 1) != 1
            || (last != '\n' && !writeAll(journal.get(), QByteArray(1, '\n'))))
            return Descriptor();
        return journal;
    }
    struct stat folder;
    if (::geteuid() == 0 && ::fstat(backups, &folder) == 0
        && (folder.st_uid != status.st_uid || folder.st_gid != status.st_gid)
        && ::fchown(journal.get(), folder.st_uid, folder.st_gid) != 0) {
        // A file system without owners: the file is everyone's anyway.
    }
    shareLikeFolder(journal.get(), backups);
    // Another run may write the header too: a comment more says nothing.
    if (!writeAll(journal.get(), kHeader))
        return Descriptor();
    return journal;
}

// Adds `record` to the records kept of its post, `chain`: only those a
// restore can use, the rewrites since the last one that did not start from
// what the one before it wrote. Whoever changed the post in between keeps
// the change, so the records before it are never used again.
void keepRecord(QVector<RewriteRecord> &chain, const RewriteRecord &record)
{
    const bool lastIntended = !chain.isEmpty() && chain.constLast().stage == RewriteRecord::Intended;
    switch (record.stage) {
    case RewriteRecord::Confirmed:
        if (lastIntended)
            chain.last().stage = RewriteRecord::Done;
        return;
    case RewriteRecord::Cancelled:
        if (lastIntended)
            chain.removeLast();
        return;
    case RewriteRecord::Done:
    case RewriteRecord::Intended:
        break;
    }
    // An intent left open that this rewrite did not start from never took place.
    if (lastIntended && chain.constLast().written.content != record.replaced)
        chain.removeLast();
    if (!chain.isEmpty() && chain.constLast().written.content != record.replaced)
        chain.clear();
    chain.append(record);
}

// Adds the chain `moved`, read from the other backup folder's journal, to the
// chain `chain` of the same post: rewritten before its backups moved and
// after, the times of the versions written put the two journals' records in
// order, and the chain is kept again from them.
void mergeChains(QVector<RewriteRecord> &chain, const QVector<RewriteRecord> &moved)
{
    QVector<RewriteRecord> both = chain + moved;
    std::stable_sort(both.begin(), both.end(), [](const RewriteRecord &a, const RewriteRecord &b) {
        return a.written.modified < b.written.modified;
    });
    chain.clear();
    for (const RewriteRecord &record : qAsConst(both))
        keepRecord(chain, record);
}

} // namespace

namespace {

const QByteArray kIntentField("intent");
const QByteArray kConfirmField("confirm");
const QByteArray kCancelField("cancel");

// The line of the outcome `record` of an intended rewrite.
QByteArray outcomeLine(const RewriteRecord &record)
{
    QByteArray line(3 * record.post.size() + kConfirmField.size() + kCheckDigits + 3, Qt::Uninitialized);
    char *const start = line.data();
    char *out = writeName(start, record.post);
    *out++ = '\t';
    const QByteArray &field = record.stage == RewriteRecord::Confirmed ? kConfirmField : kCancelField;
    out = std::copy(field.cbegin(), field.cend(), out);
    const int checked = int(out - start);
    *out++ = '\t';
    out = writeCheck(out, start, checked);
    *out++ = '\n';
    line.truncate(int(out - start));
    return line;
}

} // namespace

QByteArray journalLine(const RewriteRecord &record)
{
    if (record.stage == RewriteRecord::Confirmed || record.stage == RewriteRecord::Cancelled)
        return outcomeLine(record);
    // Written in place: a park writes a line a post, and the toolkit's
    // appends and number texts cost more than the post's hashing.
    QByteArray line(3 * (record.post.size() + record.backup.size()) + ContentDigest::kMaxTextSize + kMaxVersionSize
                        + kCheckDigits + 16,
                    Qt::Uninitialized);
    char *const start = line.data();
    char *out = writeName(start, record.post);
    *out++ = '\t';
    out = writeName(out, record.backup);
    *out++ = '\t';
    out = record.replaced.writeText(out);
    *out++ = '\t';
    out = writeVersion(out, record.written);
    if (record.stage == RewriteRecord::Intended) {
        *out++ = '\t';
        out = std::copy(kIntentField.cbegin(), kIntentField.cend(), out);
    }
    const int checked = int(out - start);
    *out++ = '\t';
    out = writeCheck(out, start, checked);
    *out++ = '\n';
    line.truncate(int(out - start));
    return line;
}

bool recordOfJournalLine(const QByteArray &line, RewriteRecord &record)
{
    const int lastTab = line.lastIndexOf('\t');
    if (lastTab < 0 || line.mid(lastTab + 1) != checkOf(line.constData(), lastTab))
        return false;
    QList<QByteArray> fields = line.left(lastTab).split('\t');
    record = RewriteRecord();
    if (fields.size() == 2 && (fields.at(1) == kConfirmField || fields.at(1) == kCancelField)) {
        record.post = QByteArray::fromPercentEncoding(fields.at(0));
        record.stage = fields.at(1) == kConfirmField ? RewriteRecord::Confirmed : RewriteRecord::Cancelled;
        return isPlainName(record.post);
    }
    if (fields.size() == kFields && fields.constLast() == kIntentField) {
        fields.removeLast();
        record.stage = RewriteRecord::Intended;
    }
    if (fields.size() != kFields - 1 || fields.at(0).isEmpty())
        return false;
    record.post = QByteArray::fromPercentEncoding(fields.at(0));
    record.backup = QByteArray::fromPercentEncoding(fields.at(1));
    return isPlainName(record.post) && (record.backup.isEmpty() || isPlainName(record.backup))
           && ContentDigest::fromText(QString::fromLatin1(fields.at(2)), record.replaced)
           && versionOf(fields, 3, record.written);
}

struct RewriteJournal::Folder
{
    Descriptor writer;
    BackupPlace writerPlace{}; // where `writer` appends
    bool read = false;
    bool refused = false; // the journal is not a file this program reads
    QHash<QByteArray, QVector<RewriteRecord>> records; // by post, once read: see keepRecord
};

namespace {

// Reads the journal in the open folder of posts `folder` into `records`,
// line by line as it comes, so that neither a long history nor a journal
// of no line breaks at all takes more memory than the records kept. False
// when it is not a journal this program reads: not a regular file, or
// holding NUL bytes (a sparse file, a file system's damage).
bool readJournal(int folder, BackupPlace place, QHash<QByteArray, QVector<RewriteRecord>> &records)
{
    const Descriptor backups = openBackupFolder(folder, place);
    if (!backups.isValid())
        return errno == ENOENT;
    const Descriptor reader(::openat(backups.get(), kJournalName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!reader.isValid())
        return errno == ENOENT;
    if (!isJournalFile(reader.get(), backups.get()))
        return false;
    char chunk[1 << 16];
    QByteArray line;
    bool overlong = false;
    RewriteRecord record;
    for (;;) {
        const ssize_t got = ::read(reader.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (std::memchr(chunk, '\0', size_t(got)))
            return false;
        for (const char *at = chunk, *end = chunk + got; at < end;) {
            const char *lineEnd = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
            const char *partEnd = lineEnd ? lineEnd : end;
            if (!overlong && line.size() + (partEnd - at) <= kMaxLineSize)
                line.append(at, int(partEnd - at));
            else
                overlong = true;
            if (lineEnd) {
                if (!overlong && recordOfJournalLine(line, record)) {
                    record.place = place;
                    keepRecord(records[record.post], record);
                }
                line.clear();
                overlong = false;
            }
            at = partEnd + (lineEnd ? 1 : 0);
        }
    }
    // A last line without its line feed was cut short: not a record.
    return true;
}

} // namespace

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

RewriteJournal::Folder &RewriteJournal::readFolderOf(const FileOrigin &file)
{
    Folder &folder = folderOf(file);
    if (!folder.read) {
        folder.read = true;
        QHash<QByteArray, QVector<RewriteRecord>> moved;
        folder.refused = !readJournal(file.folder(), BackupPlace::Bak, folder.records)
                         || !readJournal(file.folder(), BackupPlace::DotFolder, moved);
        if (folder.refused)
            folder.records.clear();
        for (auto post = moved.begin(); !folder.refused && post != moved.end(); ++post)
            mergeChains(folder.records[post.key()], post.value());
    }
    return folder;
}

bool RewriteJournal::note(const FileOrigin &file, const RewriteRecord &record, BackupPlace place)
{
    Folder &folder = folderOf(file);
    if (!folder.writer.isValid() || folder.writerPlace != place) {
        // The journal left is put on disk now, as the batch's end would have.
        if (folder.writer.isValid())
            ::fdatasync(folder.writer.get());
        folder.writer = Descriptor();
        folder.writerPlace = place;
        const Descriptor backups = openBackupFolder(file.folder(), place);
        if (backups.isValid())
            folder.writer = openForAppending(backups.get());
    }
    // One write a record: appends of other runs cannot come between its bytes.
    if (!folder.writer.isValid() || !writeAll(folder.writer.get(), journalLine(record)))
        return false;
    if (folder.read) {
        RewriteRecord noted = record;
        noted.place = place;
        keepRecord(folder.records[record.post], noted);
    }
    return true;
}

QVector<RewriteRecord> RewriteJournal::recordsOf(const FileOrigin &file)
{
    QVector<RewriteRecord> records = readFolderOf(file).records.value(file.name());
    // An intent left open counts where the post is the file it was to put
    // in place: the swap took place before the run ended.
    if (!records.isEmpty() && records.constLast().stage == RewriteRecord::Intended) {
        const FileVersion &written = records.constLast().written;
        const FileStamp &now = file.stamp();
        if (written.device != now.device || written.inode != now.inode || written.modified != now.modified)
            records.removeLast();
    }
    return records;
}

bool RewriteJournal::isRefused(const FileOrigin &file)
{
    return readFolderOf(file).refused;
}
