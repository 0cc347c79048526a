#include "RewriteJournal.h"

#include "BackupName.h"
#include "Descriptor.h"
#include "FileOrigin.h"

#include <QList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kHeader("# postpark rewrite journal 1\n");
constexpr int kFields = 11;
constexpr int kCheckDigits = 16;

// The bytes a name keeps as they are: all but "%", the control characters
// and DEL, so that a name is readable and never holds a tab or a line break.
const QByteArray &keptInNames()
{
    static const QByteArray kept = [] {
        QByteArray bytes;
        for (int c = 0x20; c <= 0xff; ++c) {
            if (c != '%' && c != 0x7f)
                bytes.append(char(c));
        }
        return bytes;
    }();
    return kept;
}

QByteArray checkOf(const QByteArray &text)
{
    return QByteArray::number(ContentDigest::of(text).hash, 16).rightJustified(kCheckDigits, '0');
}

void appendVersion(QByteArray &line, const FileVersion &version)
{
    line += QByteArray::number(version.device) + '\t' + QByteArray::number(version.inode) + '\t'
            + QByteArray::number(version.modified) + '\t' + version.content.text().toLatin1();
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

bool writeAll(int fd, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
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

QByteArray journalPath()
{
    return QByteArray(kBackupFolderName) + '/' + kJournalName;
}

} // namespace

QByteArray journalLine(const RewriteRecord &record)
{
    QByteArray line = record.post.toPercentEncoding(keptInNames()) + '\t'
                      + record.backup.toPercentEncoding(keptInNames()) + '\t';
    appendVersion(line, record.before);
    line += '\t';
    appendVersion(line, record.after);
    return line + '\t' + checkOf(line) + '\n';
}

bool recordOfJournalLine(const QByteArray &line, RewriteRecord &record)
{
    if (line.startsWith('#'))
        return false;
    const int lastTab = line.lastIndexOf('\t');
    if (lastTab < 0 || line.mid(lastTab + 1) != checkOf(line.left(lastTab)))
        return false;
    const QList<QByteArray> fields = line.left(lastTab).split('\t');
    if (fields.size() != kFields - 1 || fields.at(0).isEmpty())
        return false;
    record.post = QByteArray::fromPercentEncoding(fields.at(0));
    record.backup = QByteArray::fromPercentEncoding(fields.at(1));
    return versionOf(fields, 2, record.before) && versionOf(fields, 6, record.after);
}

struct RewriteJournal::Folder
{
    Descriptor writer;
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

bool RewriteJournal::note(const FileOrigin &file, const RewriteRecord &record)
{
    Folder &folder = folderOf(file);
    if (!folder.writer.isValid()) {
        folder.writer.reset(::openat(file.folder(), journalPath().constData(),
                                     O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
        struct stat status;
        // Another run may write the header too: a comment more says nothing.
        if (folder.writer.isValid() && ::fstat(folder.writer.get(), &status) == 0 && status.st_size == 0)
            writeAll(folder.writer.get(), kHeader);
    }
    // One write a record: appends of other runs cannot come between its bytes.
    if (!folder.writer.isValid() || !writeAll(folder.writer.get(), journalLine(record)))
        return false;
    if (folder.read)
        folder.records[record.post].append(record);
    return true;
}

QVector<RewriteRecord> RewriteJournal::recordsOf(const FileOrigin &file)
{
    Folder &folder = folderOf(file);
    if (!folder.read) {
        folder.read = true;
        const Descriptor reader(::openat(file.folder(), journalPath().constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        QByteArray text;
        if (reader.isValid() && readAll(reader.get(), text)) {
            RewriteRecord record;
            for (const QByteArray &line : text.split('\n')) {
                if (recordOfJournalLine(line, record))
                    folder.records[record.post].append(record);
            }
        }
    }
    return folder.records.value(file.name());
}
