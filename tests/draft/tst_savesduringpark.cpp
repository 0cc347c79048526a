#include "DraftFixture.h"
#include "FrontMatter.h"
#include "RewriteBatch.h"
#include "SiteFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using fixture::contentOf;

namespace {

const QByteArray kSavedMark = "\nsaved by another program the moment the park read it\n";

// Another program that watches the folders of a site and saves each post
// once, the moment it sees the post opened or read: by renaming a new file
// over it, as editors with autosave do, or by writing into it in place.
class SavingWatcher
{
public:
    /// Saves each post of `saves` (path to the bytes it saves) on the
    /// inotify event `event` (IN_OPEN or IN_ACCESS) of that post.
    SavingWatcher(QHash<QString, QByteArray> saves, quint32 event, bool inPlace)
        : m_saves(std::move(saves))
        , m_event(event)
        , m_inPlace(inPlace)
    {
    }
    ~SavingWatcher()
    {
        stop();
        for (const int fd : {m_watch, m_stop}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    SavingWatcher(const SavingWatcher &) = delete;
    SavingWatcher &operator=(const SavingWatcher &) = delete;

    /// Watches every folder of a post and starts saving; false when the
    /// watches cannot be set.
    bool start()
    {
        m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_stop = ::eventfd(0, EFD_CLOEXEC);
        if (m_watch < 0 || m_stop < 0)
            return false;
        for (auto it = m_saves.cbegin(); it != m_saves.cend(); ++it) {
            const QString folder = QFileInfo(it.key()).path();
            const int watch = ::inotify_add_watch(m_watch, QFile::encodeName(folder).constData(), m_event);
            if (watch < 0)
                return false;
            m_folders.insert(watch, folder);
            // Written beforehand, so that the save is one rename, made at once.
            if (!m_inPlace) {
                const QString ready = folder + QStringLiteral("/.saving.%1").arg(m_ready.size());
                if (!fixture::writeFile(ready, it.value()))
                    return false;
                m_ready.insert(it.key(), QFile::encodeName(ready));
            }
        }
        m_thread = std::thread([this] { run(); });
        return true;
    }

    /// Saves what is still to be seen of the events so far, then stops.
    void stop()
    {
        if (!m_thread.joinable())
            return;
        const quint64 one = 1;
        if (::write(m_stop, &one, sizeof one) != sizeof one)
            qFatal("the watcher cannot be stopped");
        m_thread.join();
    }

    /// The posts saved, after stop().
    const QSet<QString> &saved() const { return m_saved; }
    /// The saves that could not be made, after stop().
    int failures() const { return m_failures; }

private:
    void run()
    {
        pollfd waits[2] = {{m_watch, POLLIN, 0}, {m_stop, POLLIN, 0}};
        for (;;) {
            if (::poll(waits, 2, -1) < 0 && errno != EINTR)
                return;
            const bool stopping = waits[1].revents != 0;
            saveOnEvents();
            if (stopping)
                return;
        }
    }

    // Reads the events there are, saving each post at its first.
    void saveOnEvents()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(m_watch, buffer, sizeof buffer);
            if (length <= 0)
                return;
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->len == 0)
                    continue;
                const QString path = m_folders.value(event->wd) + QLatin1Char('/') + QFile::decodeName(event->name);
                if (!m_saves.contains(path) || m_saved.contains(path))
                    continue;
                m_saved.insert(path);
                if (!save(path, m_saves.value(path)))
                    ++m_failures;
            }
        }
    }

    bool save(const QString &path, const QByteArray &bytes) const
    {
        const QByteArray name = QFile::encodeName(path);
        if (m_inPlace) {
            const int fd = ::open(name.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            const bool written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
            return fd >= 0 && ::close(fd) == 0 && written;
        }
        return ::rename(m_ready.value(path).constData(), name.constData()) == 0;
    }

    QHash<QString, QByteArray> m_saves;
    quint32 m_event;
    bool m_inPlace;
    int m_watch = -1;
    int m_stop = -1;
    QHash<int, QString> m_folders;
    QHash<QString, QByteArray> m_ready; // by post, the new file to rename over it
    std::thread m_thread;
    QSet<QString> m_saved;
    int m_failures = 0;
};

// The files under `folder` that a replace may leave behind when it goes wrong.
QStringList leftOversUnder(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, {".postpark.*", "*.conflict.*"}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

// A park while another program saves each post the moment the park reads it:
// no save is lost, and every post the park leaves alone for it is named.
class TestSavesDuringPark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everySaveIsKeptOrItsPostNamed_data();
    void everySaveIsKeptOrItsPostNamed();
};

void TestSavesDuringPark::initTestCase()
{
    // The batch traces every post it rewrites.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestSavesDuringPark::everySaveIsKeptOrItsPostNamed_data()
{
    QTest::addColumn<quint32>("event");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("writtenLongBefore"); // the posts' times are an hour old, as on a real site

    for (const bool writtenLongBefore : {false, true}) {
        const char *age = writtenLongBefore ? ", posts an hour old" : ", posts just written";
        QTest::newRow(qPrintable(QString("opened, saved by rename") + age)) << quint32(IN_OPEN) << false << writtenLongBefore;
        QTest::newRow(qPrintable(QString("opened, saved in place") + age)) << quint32(IN_OPEN) << true << writtenLongBefore;
        QTest::newRow(qPrintable(QString("read, saved by rename") + age)) << quint32(IN_ACCESS) << false << writtenLongBefore;
        QTest::newRow(qPrintable(QString("read, saved in place") + age)) << quint32(IN_ACCESS) << true << writtenLongBefore;
    }
}

void TestSavesDuringPark::everySaveIsKeptOrItsPostNamed()
{
    QFETCH(quint32, event);
    QFETCH(bool, inPlace);
    QFETCH(bool, writtenLongBefore);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString site = dir.filePath("site");
    QString why;
    QVERIFY2(generateSite(site, {"--files", "400", "--seed", "5", "--only-utf8"}, why), qPrintable(why));
    const QList<ManifestEntry> posts = readManifest(site);
    QVERIFY(posts.size() > 300);

    QHash<QString, QByteArray> saves;
    QVector<RewriteJob> jobs;
    const struct timespec anHourAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    for (const ManifestEntry &post : posts) {
        jobs.append({post.path, Park});
        // A read-only post is saved in place only by root.
        if (!inPlace || !post.readOnly || ::geteuid() == 0)
            saves.insert(post.path, contentOf(post.path) + kSavedMark);
        if (writtenLongBefore)
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(post.path).constData(), anHourAgo, 0) == 0);
    }

    SavingWatcher watcher(saves, event, inPlace);
    QVERIFY(watcher.start());
    RewriteBatch batch(jobs, fixture::kDefaultDetection, "replace_start");
    QHash<QString, RewriteOutcome> outcomes;
    while (!batch.atEnd()) {
        const RewriteOutcome outcome = batch.runNext();
        outcomes.insert(batch.lastJob().path, outcome);
    }
    watcher.stop();
    QCOMPARE(watcher.failures(), 0);
    QCOMPARE(watcher.saved().size(), saves.size());

    int named = 0;
    QStringList lost;      // saves found neither in the post nor in a parked form of it
    QStringList misnamed;  // named, but not left as the other program left them
    for (const ManifestEntry &post : posts) {
        if (!saves.contains(post.path))
            continue;
        const QByteArray now = contentOf(post.path);
        if (!now.contains(kSavedMark))
            lost << post.path;
        if (!reasonFor(outcomes.value(post.path)).isEmpty()) {
            ++named;
            if (now != saves.value(post.path))
                misnamed << post.path;
        }
    }
    qInfo("%d of %d posts left alone and named", named, int(saves.size()));
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 saves lost, as of %2").arg(lost.size()).arg(lost.value(0))));
    QVERIFY2(misnamed.isEmpty(), qPrintable(misnamed.join(QLatin1Char('\n'))));
    QVERIFY(named == 0 || batch.report().contains(QStringLiteral("読み込み後に変更されたため書き換えません")));
    QCOMPARE(leftOversUnder(site), QStringList());
}

QTEST_GUILESS_MAIN(TestSavesDuringPark)
#include "tst_savesduringpark.moc"
