/*
 * Checks the preview pane: which file and line it shows when a result line is clicked, when it
 * refuses edits, and how its edits are saved, offered, dropped or kept. init clears the settings
 * and writes four posts with the same text into a fresh temporary site: UTF-8, Shift_JIS, EUC-JP,
 * and UTF-16LE with a byte-order mark and CRLF. searchedWindow opens a window searched over that
 * site, and clickPost or clickResult moves the result pane's cursor, which drives the preview.
 * MessageBoxAnswerer answers the boxes, readBytes compares files byte for byte, and the last test
 * raises SIGTERM while a modal box is open.
 */
#include "AppConfig.h"
#include "FileSizeLimit.h"
#include "GrepEditor.h"
#include "MainWindow.h"
#include "SearchFixture.h"
#include "TerminationSignals.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCodec>
#include <QtTest>

#include <csignal>

namespace {

/// `text` in `codec`, without a byte-order mark.
QByteArray encoded(const char *codec, const QString &text)
{
    // IgnoreHeader keeps fromUnicode from writing a byte-order mark; the UTF-16 post adds its own.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForName(codec)->fromUnicode(text.constData(), text.size(), &state);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // "<missing>" marks a file that cannot be opened, so a test can check that a file is absent by
    // comparing with that text.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Long enough for the encoding detection to tell the Japanese encodings apart.
const QString japaneseBody = QStringLiteral("日本語の本文です。これは下書きの記事で、まだ公開していません。");

/// One post of the fixture: its file name, bytes and the text the preview shows.
struct Post
{
    QString name;
    QByteArray bytes;
    QString shown;
};

QList<Post> fixturePosts()
{
    const QString lf = QStringLiteral("---\ndraft: true\ncategories: [a]\n---\n") + japaneseBody + "\n";
    QString crlf = lf;
    crlf.replace("\n", "\r\n");
    return {
        {"a.md", lf.toUtf8(), lf},
        {"sjis.md", encoded("Shift_JIS", lf), lf},
        {"euc.md", encoded("EUC-JP", lf), lf},
        {"utf16.md", QByteArray("\xFF\xFE") + encoded("UTF-16LE", crlf), lf},
    };
}

/// Sends this process SIGTERM, as a logout does, once a modal box is open.
/// A box still open long after is closed, so that the test ends, and noted.
class TerminateWhileModal : public QObject
{
public:
    TerminateWhileModal()
    {
        // Polls every 10 ms. At the first modal widget, it stops polling, records the title and
        // raises SIGTERM. Five seconds later, it notes whether a modal widget is still open and
        // closes any open dialogs so the test can end.
        connect(&m_poll, &QTimer::timeout, this, [this] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            m_poll.stop();
            boxTitle = box->windowTitle();
            ::raise(SIGTERM);
            QTimer::singleShot(5000, this, [this] {
                boxLeftOpen = QApplication::activeModalWidget() != nullptr;
                closeOpenDialogs();
            });
        });
        // Polling starts in the constructor, so the object must exist before the action that opens
        // the box.
        m_poll.start(10);
    }

    // Stays empty if no modal box was ever seen.
    QString boxTitle;
    bool boxLeftOpen = false;

private:
    QTimer m_poll;
};

} // namespace

// The preview of the file under the result pane's cursor, and its save.
class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void previewShowsTheLinesFile_data();
    void previewShowsTheLinesFile();
    void fileChangedAfterTheSearch_data();
    void fileChangedAfterTheSearch();
    void previewCutsLinesAsTheSearchDoes_data();
    void previewCutsLinesAsTheSearchDoes();
    void textThatWouldNotWriteBackIsReadOnly_data();
    void textThatWouldNotWriteBackIsReadOnly();
    void typingBeforeAnyFileIsShownChangesNothing();
    void editedPreviewIsOfferedWhenMovingOn_data();
    void editedPreviewIsOfferedWhenMovingOn();
    void previewBelongsToTheSearch_data();
    void previewBelongsToTheSearch();
    void ctrlSSavesTheEditsTheCaptionAnnounces();
    void saveKeepsItsBackupWhereTheParkKeepsBackups_data();
    void saveKeepsItsBackupWhereTheParkKeepsBackups();
    void saveKeepsEncodingLineBreaksAndMark_data();
    void saveKeepsEncodingLineBreaksAndMark();
    void failedSaveLeavesTheFileIntact_data();
    void failedSaveLeavesTheFileIntact();
    void saveLeavesAFileChangedSinceShownAlone();
    void secondSaveReplacesTheFirst();
    void doubleClickCopiesFileLines_data();
    void doubleClickCopiesFileLines();
#ifdef Q_OS_UNIX
    void terminationSignalWithABoxOpenKeepsTheEdits_data();
    void terminationSignalWithABoxOpenKeepsTheEdits();
#endif

private:
    /// A fresh site of the fixture posts, searched in a new window.
    std::unique_ptr<MainWindow> searchedWindow();
    /// Clicks the result line that reads `text`.
    void clickResult(MainWindow *window, const QString &text);
    /// Clicks the hit line `hit` (0 = the file line) of post `name`.
    void clickPost(MainWindow *window, const QString &name, int hit);

    // A new directory is made for each test; replacing the pointer removes the previous one.
    std::unique_ptr<QTemporaryDir> m_site;
    // The folder with its trailing slash, where AppConfig keeps its settings files.
    const QString m_appDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
};

void TestPreview::init()
{
    QVERIFY(removeSettingsFiles(m_appDir));
    AppConfig::instance().load(m_appDir);
    m_site = std::make_unique<QTemporaryDir>();
    QVERIFY(m_site->isValid());
    for (const Post &post : fixturePosts())
        writeFile(m_site->filePath(post.name), post.bytes);
}

void TestPreview::cleanup()
{
    QVERIFY(removeSettingsFiles(m_appDir));
}

std::unique_ptr<MainWindow> TestPreview::searchedWindow()
{
    auto window = shownWindow();
    // A helper that returns a value cannot use QVERIFY, so a search that does not end aborts the
    // run.
    if (!searchFolder(window.get(), m_site->path()))
        qFatal("the search did not end");
    return window;
}

void TestPreview::clickResult(MainWindow *window, const QString &text)
{
    auto *results = child<GrepEditor>(window, "resultEdit");
    const int line = lineOf(results, text);
    QVERIFY2(line >= 0, qPrintable(text));
    clickLine(results, line);
}

void TestPreview::clickPost(MainWindow *window, const QString &name, int hit)
{
    auto *results = child<GrepEditor>(window, "resultEdit");
    // The file line reads "::" followed by the path; hit counts result lines below it, so 0 is the
    // file line itself.
    const int line = lineOf(results, "::" + m_site->filePath(name));
    QVERIFY2(line >= 0, qPrintable(name));
    clickLine(results, line + hit);
}

void TestPreview::previewShowsTheLinesFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("hit");
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("cursorLine");

    QTest::newRow("hit line") << "a.md" << 2 << "  ---- 3:1" << 2;
    QTest::newRow("file line") << "a.md" << 0 << "  ---- 1:1" << 0;
    QTest::newRow("Shift-JIS") << "sjis.md" << 1 << "  ---- 2:1" << 1;
    QTest::newRow("EUC-JP") << "euc.md" << 1 << "  ---- 2:1" << 1;
    // CRLF and the mark change neither the line numbers nor the text shown.
    QTest::newRow("UTF-16LE with mark and CRLF") << "utf16.md" << 2 << "  ---- 3:1" << 2;
}

void TestPreview::previewShowsTheLinesFile()
{
    QFETCH(QString, name);
    QFETCH(int, hit);
    QFETCH(QString, position);
    QFETCH(int, cursorLine);
    const auto window = searchedWindow();

    clickPost(window.get(), name, hit);

    const QString path = m_site->filePath(name);
    QCOMPARE(child<QStatusBar>(window.get(), "statusBar")->currentMessage(), path + position);
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    QString shown;
    for (const Post &post : fixturePosts())
        if (post.name == name)
            shown = post.shown;
    // Each encoding is decoded to the same LF text.
    QCOMPARE(preview->toPlainText(), shown);
    QCOMPARE(preview->textCursor().blockNumber(), cursorLine);
    QCOMPARE(preview->textCursor().positionInBlock(), 0);
    QVERIFY(!preview->isReadOnly());
    QCOMPARE(preview->fileRecord(), path);
    QCOMPARE(child<GrepEditor>(window.get(), "resultEdit")->fileRecord(), path);
}

void TestPreview::fileChangedAfterTheSearch_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("previewable");
    // a.md is rewritten after the search; the file is now shorter than the line the hit named.
    QTest::newRow("now shorter than the hit line") << QByteArray("one line\n") << true;
    // Sixteen zero bytes make the file unpreviewable, so the pane shows a message and is
    // read-only.
    QTest::newRow("now binary") << QByteArray(16, '\0') << false;
}

void TestPreview::fileChangedAfterTheSearch()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, previewable);
    const auto window = searchedWindow();
    const QString path = m_site->filePath("a.md");
    writeFile(path, bytes);

    clickPost(window.get(), "a.md", 2);

    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    // In both cases, the cursor goes to the start and the file record still names the clicked
    // path.
    QCOMPARE(preview->toPlainText(),
             previewable ? QString::fromUtf8(bytes) : path + "プレビューできません。");
    QCOMPARE(preview->textCursor().position(), 0);
    QCOMPARE(preview->isReadOnly(), !previewable);
    QCOMPARE(preview->fileRecord(), path);
}

void TestPreview::previewCutsLinesAsTheSearchDoes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Lines are cut at CR, and a CR LF pair counts as one break, giving "---", "draft: x",
    // "categories: m", "---".
    QTest::newRow("CR line breaks with one CR LF pair") << QByteArray("---\rdraft: x\r\ncategories: m\r---\r");
    QTest::newRow("LF line breaks with a CR inside a line") << QByteArray("---\ndraft: a\rb\ncategories: m\n---\n");
}

// The preview made two lines of a CR LF pair in a post of CR line breaks, and
// put the cursor one line above the hit.
void TestPreview::previewCutsLinesAsTheSearchDoes()
{
    QFETCH(QByteArray, bytes);
    writeFile(m_site->filePath("mixed.md"), bytes);
    const auto window = searchedWindow();

    clickResult(window.get(), hitLine(3, 1, "categories: m"));

    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    QCOMPARE(preview->textCursor().blockNumber(), 2);
    QCOMPARE(preview->textCursor().block().text(), QString("categories: m"));
    QCOMPARE(preview->document()->blockCount(), 5); // four lines and the empty one after the last break
}

void TestPreview::textThatWouldNotWriteBackIsReadOnly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Each row holds text the pane could not save back unchanged: mixed breaks, a lone CR, or
    // bytes that are not UTF-8.
    QTest::newRow("mixed line breaks") << QByteArray("---\r\ndraft: true\n---\r\n");
    QTest::newRow("carriage return inside a line") << QByteArray("---\ndraft: a\rb\n---\n");
    QTest::newRow("bytes that are no UTF-8") << QByteArray("---\ndraft: true\n---\n\xE6\x97\xA5\xFF\xE6\x9C\xAC\n");
}

void TestPreview::textThatWouldNotWriteBackIsReadOnly()
{
    QFETCH(QByteArray, bytes);
    writeFile(m_site->filePath("odd.md"), bytes);
    const auto window = searchedWindow();

    clickPost(window.get(), "odd.md", 1);
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    preview->setFocus();
    const QString shown = preview->toPlainText();
    // The typed keys are refused: the text stays the same and the document is not marked as
    // modified.
    QTest::keyClicks(preview, "edited");

    QVERIFY(preview->isReadOnly());
    QCOMPARE(preview->toPlainText(), shown);
    QVERIFY(!preview->document()->isModified());
    // The caption says the pane is read-only, and it returns to the plain caption when a normal
    // post is shown.
    QVERIFY(child<QLabel>(window.get(), "previewLabel")->text().contains("読み取り専用"));
    clickPost(window.get(), "a.md", 1);
    QCOMPARE(child<QLabel>(window.get(), "previewLabel")->text(), QStringLiteral("プレビュー"));
}

void TestPreview::typingBeforeAnyFileIsShownChangesNothing()
{
    auto window = shownWindow();
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    preview->setFocus();
    QTest::keyClicks(preview, "edited");
    // Yes would answer any box; an empty list of texts shows that closing asked nothing.
    MessageBoxAnswerer answerer(QMessageBox::Yes);

    window->close();

    QVERIFY(!window->isVisible());
    window.reset();
    QVERIFY(answerer.texts.isEmpty());
}

void TestPreview::editedPreviewIsOfferedWhenMovingOn_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("saved");
    QTest::newRow("Yes saves") << QMessageBox::Yes << true;
    // Cancel does not keep the edits: moving on goes ahead without saving, as with No.
    QTest::newRow("No drops the edits") << QMessageBox::No << false;
    QTest::newRow("Cancel drops them too") << QMessageBox::Cancel << false;
}

void TestPreview::editedPreviewIsOfferedWhenMovingOn()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, saved);
    const auto window = searchedWindow();
    const QString path = m_site->filePath("a.md");
    const QByteArray before = readBytes(path);
    clickPost(window.get(), "a.md", 1);
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    preview->setFocus();
    QTest::keyClicks(preview, "x");
    MessageBoxAnswerer answerer(answer);

    clickPost(window.get(), "a.md", 2); // the same file: nothing to ask
    clickPost(window.get(), "sjis.md", 1);

    // Only the move to the other file asks, once, with the box titled "postpark".
    QCOMPARE(answerer.titles, QStringList{"postpark"});
    QCOMPARE(answerer.texts, QStringList{path + " \nは修正されています。保存しますか？"});
    // Whatever the answer, the preview moves on to sjis.md, and the new document is unmodified.
    QCOMPARE(preview->fileRecord(), m_site->filePath("sjis.md"));
    QVERIFY(!preview->document()->isModified());
    QCOMPARE(readBytes(path), saved ? QByteArray(before).insert(4, 'x') : before);
    // With the default settings, the backup sits beside the post, and only when the post was
    // saved.
    QCOMPARE(QFile::exists(path + ".bak"), saved);
}

void TestPreview::previewBelongsToTheSearch_data()
{
    QTest::addColumn<bool>("edited");  // typed into the post before the next search
    QTest::addColumn<QList<QMessageBox::StandardButton>>("answers"); // to the boxes in turn
    QTest::addColumn<bool>("saved");   // the edits went into the post
    QTest::addColumn<bool>("searched"); // the other folder's search ran

    using Answers = QList<QMessageBox::StandardButton>;
    // The first answer is to the box that warns about losing the draft information from startup;
    // the second, when there is one, is to the save question.
    QTest::newRow("post only shown") << false << Answers{QMessageBox::Yes} << false << true;
    QTest::newRow("edits saved first") << true << Answers{QMessageBox::Yes, QMessageBox::Yes} << true << true;
    QTest::newRow("edits dropped") << true << Answers{QMessageBox::Yes, QMessageBox::No} << false << true;
    QTest::newRow("Cancel keeps the edits and the result")
        << true << Answers{QMessageBox::Yes, QMessageBox::Cancel} << false << false;
}

// A post of the folder searched before stayed in the preview, and Ctrl+S
// wrote into it from the new folder's result.
void TestPreview::previewBelongsToTheSearch()
{
    QFETCH(bool, edited);
    QFETCH(QList<QMessageBox::StandardButton>, answers);
    QFETCH(bool, saved);
    QFETCH(bool, searched);
    QTemporaryDir otherSite;
    QVERIFY(otherSite.isValid());
    writeFile(otherSite.filePath("b.md"), "---\ndraft: true\n---\n");
    // Made first, so that it also answers a window that closes with the edits unsaved.
    MessageBoxAnswerer answerer(answers);
    const auto window = searchedWindow();
    const QString path = m_site->filePath("a.md");
    const QByteArray before = readBytes(path);
    clickPost(window.get(), "a.md", 1);
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    if (edited) {
        preview->setFocus();
        QTest::keyClicks(preview, "x");
    }

    // Typing a new search path starts a search, which asks the questions first.
    typeSearchPath(window.get(), otherSite.path());
    if (searched)
        QVERIFY(waitForSearchEnd(window.get()));

    QStringList questions{QStringLiteral("起動時のDraft情報が消えますが、よろしいですか？")};
    if (edited)
        questions << path + " \nは修正されています。保存しますか？";
    QCOMPARE(answerer.texts, questions);
    const QByteArray after = saved ? QByteArray(before).insert(4, 'x') : before;
    QCOMPARE(readBytes(path), after);
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    QCOMPARE(lineOf(results, "::" + otherSite.filePath("b.md")) >= 0, searched);
    // Cancel leaves the search unrun and the preview still on the edited, modified post.
    if (!searched) {
        QCOMPARE(preview->fileRecord(), path);
        QVERIFY(preview->document()->isModified());
        return;
    }
    // After the new search, the preview is emptied and no longer names a file.
    QCOMPARE(preview->toPlainText(), QString());
    QCOMPARE(preview->fileRecord(), QString());

    // Nothing typed into the emptied pane reaches the post shown before.
    preview->setFocus();
    QTest::keyClicks(preview, "y");
    QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(readBytes(path), after);
    // Neither Ctrl+S nor the typed y saves, and no new question is asked.
    QVERIFY(window->statusBar()->currentMessage() != QStringLiteral("セーブしました"));
    QCOMPARE(answerer.texts, questions);
}

void TestPreview::ctrlSSavesTheEditsTheCaptionAnnounces()
{
    // Made first, so that it also answers a window that closes with the edits unsaved.
    MessageBoxAnswerer answerer(QMessageBox::Yes);
    const auto window = searchedWindow();
    const QString path = m_site->filePath("a.md");
    const QByteArray before = readBytes(path);
    clickPost(window.get(), "a.md", 1);
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    auto *caption = child<QLabel>(window.get(), "previewLabel");
    preview->setFocus();
    QTest::keyClicks(preview, "x");
    // The caption marks the edits as unsaved while the document is modified.
    QVERIFY2(caption->text().contains(QStringLiteral("未保存")), qPrintable(caption->text()));

    QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(readBytes(path), QByteArray(before).insert(4, 'x'));
    // The backup holds the bytes from before the save.
    QCOMPARE(readBytes(path + ".bak"), before);
    QVERIFY(!preview->document()->isModified());
    // The caption returns to the plain title once saved.
    QCOMPARE(caption->text(), QStringLiteral("プレビュー"));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("セーブしました"));
    clickPost(window.get(), "sjis.md", 1); // nothing left to ask about
    QVERIFY(answerer.texts.isEmpty());
}

void TestPreview::saveKeepsItsBackupWhereTheParkKeepsBackups_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("chosen"); // "site/backupfolder"
    QTest::addColumn<QString>("backup");

    // An empty chosen may not name a place; the place is set only when backupPlaceNamed accepts
    // the name, otherwise the loaded one stays.
    QTest::newRow("the program's own format: beside the post") << "postpark" << "" << "a.md.bak";
    // A generator would publish a backup beside the post with the site.
    QTest::newRow("a generator's format: hidden") << "yaml-draft" << "" << ".postpark/a.md.bak";
    QTest::newRow("bak chosen: beside the post") << "yaml-draft" << "bak" << "a.md.bak";
}

void TestPreview::saveKeepsItsBackupWhereTheParkKeepsBackups()
{
    QFETCH(QString, format);
    QFETCH(QString, chosen);
    QFETCH(QString, backup);
    AppConfig &config = AppConfig::instance();
    QVERIFY(SiteFormat::named(format, config.siteFormat));
    BackupPlace place;
    if (backupPlaceNamed(chosen, place))
        config.backupPlace = place;
    const auto window = searchedWindow();
    const QString path = m_site->filePath("a.md");
    const QByteArray before = readBytes(path);
    clickPost(window.get(), "a.md", 1);
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    preview->setFocus();
    QTest::keyClicks(preview, "x");

    QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(readBytes(path), QByteArray(before).insert(4, 'x'));
    QCOMPARE(readBytes(m_site->filePath(backup)), before);
    // The .postpark folder gets its .gitignore exactly when the backup goes there.
    QCOMPARE(QFileInfo::exists(m_site->filePath(".postpark/.gitignore")), backup.startsWith(".postpark/"));
    QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("セーブしました"));
}

void TestPreview::saveKeepsEncodingLineBreaksAndMark_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("oldBackup");
    QTest::addColumn<bool>("readOnly");

    const QString edited = QStringLiteral("---\ndraft: true\ncategories: [a]\n---\n＊") + japaneseBody + "\n";
    QString editedCrlf = edited;
    editedCrlf.replace("\n", "\r\n");
    QTest::newRow("UTF-16LE with mark and CRLF")
        << "utf16.md" << QByteArray("\xFF\xFE") + encoded("UTF-16LE", editedCrlf) << false << false;
    QTest::newRow("Shift-JIS") << "sjis.md" << encoded("Shift_JIS", edited) << false << false;
    // An existing a.md.bak is overwritten with the bytes from before the save.
    QTest::newRow("a previous backup is replaced") << "a.md" << edited.toUtf8() << true << false;
    // The file is made read-only for everyone first; the save still writes it, and it keeps that
    // mode.
    QTest::newRow("a read-only file stays read-only") << "euc.md" << encoded("EUC-JP", edited) << false
                                                      << true;
}

void TestPreview::saveKeepsEncodingLineBreaksAndMark()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, expected);
    QFETCH(bool, oldBackup);
    QFETCH(bool, readOnly);
    const QString path = m_site->filePath(name);
    const QByteArray before = readBytes(path);
    if (oldBackup)
        writeFile(path + ".bak", "an older backup");
    const QFile::Permissions permissions = QFileInfo(path).permissions();
    if (readOnly)
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const auto window = searchedWindow();
    clickPost(window.get(), name, 0);
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    preview->setFocus();
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(preview, Qt::Key_Down);
    // Typed as an input method delivers it: a key event carrying the text.
    QTest::sendKeyEvent(QTest::Click, preview, Qt::Key_unknown, QStringLiteral("＊"), Qt::NoModifier);
    MessageBoxAnswerer answerer(QMessageBox::Yes);

    // Moving to another post asks about the edits, and Yes saves them.
    clickPost(window.get(), name == "a.md" ? "sjis.md" : "a.md", 0);

    QCOMPARE(answerer.texts.size(), 1);
    QCOMPARE(readBytes(path), expected);
    QCOMPARE(readBytes(path + ".bak"), before);
    // The flags of the current user depend on who runs the test.
    const QFile::Permissions userFlags = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
    // The user bits are masked off, and the rest must match the mode from before, or read-only for
    // all.
    QCOMPARE(QFileInfo(path).permissions() & ~userFlags,
             readOnly ? QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther : permissions & ~userFlags);
    QCOMPARE(child<QStatusBar>(window.get(), "statusBar")->currentMessage(), QStringLiteral("セーブしました"));
}

void TestPreview::failedSaveLeavesTheFileIntact_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Two hundred characters push the file past the size limit set below.
    QTest::newRow("disk full") << "a.md" << true << QString(200, 'x')
                               << "セーブ中にエラーが発生しました";
    // The typed character has no Shift_JIS form, so encoding fails before anything is written.
    QTest::newRow("a character Shift-JIS cannot hold")
        << "sjis.md" << false << QStringLiteral("\U0001F600")
        << "セーブ中にエラーが発生しました（この文字コードで表せない文字があります）";
}

void TestPreview::failedSaveLeavesTheFileIntact()
{
    QFETCH(QString, name);
    QFETCH(bool, diskFull);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    const QString path = m_site->filePath(name);
    const QByteArray before = readBytes(path);
    auto window = searchedWindow();
    clickPost(window.get(), name, 1);
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    preview->setFocus();
    QTest::sendKeyEvent(QTest::Click, preview, Qt::Key_unknown, typed, Qt::NoModifier);
    QStringList questions;
    {
        MessageBoxAnswerer answerer(QMessageBox::Yes);
        // Writes beyond the old size fail part way, as on a full disk.
        std::unique_ptr<FileSizeLimit> limit;
        if (diskFull) {
            // The limit allows eight bytes more than the old file, so the longer text cannot be
            // written in full.
            limit = std::make_unique<FileSizeLimit>(before.size() + 8);
            QVERIFY(limit->isActive());
        }
        // Closing asks about the edits once; Yes tries the save, which fails, so the window stays
        // open.
        window->close();
        questions = answerer.texts;
    }

    QCOMPARE(questions.size(), 1);
    QVERIFY(window->isVisible());
    QVERIFY(preview->document()->isModified());
    QCOMPARE(child<QStatusBar>(window.get(), "statusBar")->currentMessage(), message);
    // The post keeps its old bytes.
    QCOMPARE(readBytes(path), before);
    // Counting hidden files, only the four posts remain: no backup or partial file is left behind.
    QCOMPARE(QDir(m_site->path()).entryList(QDir::Files | QDir::Hidden).size(), fixturePosts().size());
    // No answers the close question when the window is destroyed, so the edits are dropped.
    MessageBoxAnswerer answerer(QMessageBox::No);
    window.reset();
}

void TestPreview::saveLeavesAFileChangedSinceShownAlone()
{
    // Made first, so that it answers the window that closes with the edits unsaved.
    MessageBoxAnswerer answerer(QMessageBox::No);
    const QString path = m_site->filePath("a.md");
    auto window = searchedWindow();
    clickPost(window.get(), "a.md", 1);
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    preview->setFocus();
    QTest::keyClicks(preview, "x");
    // Meanwhile an editor saves the post as editors do: a new file renamed over it.
    const QByteArray theirs = "---\ndraft: true\ntitle: saved in an editor\n---\n";
    writeFile(path + ".swp", theirs);
    QVERIFY(QFile::remove(path) && QFile::rename(path + ".swp", path));

    QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);

    // The post keeps the editor's bytes, no backup is made, and the edits stay unsaved.
    QCOMPARE(readBytes(path), theirs);
    QVERIFY(!QFile::exists(path + ".bak"));
    QVERIFY(preview->document()->isModified());
    QCOMPARE(child<QStatusBar>(window.get(), "statusBar")->currentMessage(),
             QStringLiteral("セーブ中にエラーが発生しました（読み込み後にほかのプログラムが変更したため保存しません）"));
}

void TestPreview::secondSaveReplacesTheFirst()
{
    // What the first save wrote is what the second one replaces: it counts as read.
    MessageBoxAnswerer answerer(QMessageBox::No);
    const QString path = m_site->filePath("a.md");
    const QByteArray before = readBytes(path);
    auto window = searchedWindow();
    clickPost(window.get(), "a.md", 1);
    auto *preview = child<GrepEditor>(window.get(), "previewEdit");
    preview->setFocus();
    QTest::keyClicks(preview, "x");
    QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClicks(preview, "y");
    QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);

    // After the first save, the cursor stays after x, so y follows it and both sit at byte 4.
    QCOMPARE(readBytes(path), QByteArray(before).insert(4, "xy"));
    // The backup holds what the first save wrote.
    QCOMPARE(readBytes(path + ".bak"), QByteArray(before).insert(4, 'x'));
    QVERIFY(!preview->document()->isModified());
    // The answerer would say No, but nothing was asked.
    QVERIFY(answerer.texts.isEmpty());
}

void TestPreview::doubleClickCopiesFileLines_data()
{
    QTest::addColumn<int>("hit");
    QTest::addColumn<bool>("copied");
    QTest::newRow("file line") << 0 << true;
    QTest::newRow("hit line") << 1 << false;
}

void TestPreview::doubleClickCopiesFileLines()
{
    QFETCH(int, hit);
    QFETCH(bool, copied);
    const auto window = searchedWindow();
    auto *results = child<GrepEditor>(window.get(), "resultEdit");
    const QString fileLine = "::" + m_site->filePath("a.md");
    const int line = lineOf(results, fileLine) + hit;
    clickLine(results, line);
    // Both double-clicks land at the centre of the cursor's line.
    const QRect rect = results->cursorRect();

    QTest::mouseDClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());

    // Each double-click on a file line adds it to the keep pane, giving two lines; a hit line adds
    // nothing.
    QCOMPARE(child<GrepEditor>(window.get(), "noPostparkEdit")->toPlainText(),
             copied ? fileLine + "\n" + fileLine : QString());
}

#ifdef Q_OS_UNIX
void TestPreview::terminationSignalWithABoxOpenKeepsTheEdits_data()
{
    QTest::addColumn<QString>("post");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("keptBefore");

    // version opens the version box, move on asks about edits when moving to another post, and
    // quit is the close question that Escape in the path box brings up.
    QTest::newRow("version box, Shift-JIS post edited") << "sjis.md" << "version" << true << false;
    QTest::newRow("question on moving to another post") << "a.md" << "move on" << true << false;
    QTest::newRow("edits kept at an earlier logout stay") << "euc.md" << "move on" << true << true;
    QTest::newRow("quit question, nothing edited") << "a.md" << "quit" << false << false;
}

// The signal used to be dropped while a box was open: the program went on
// running, and a logout lost the settings.
void TestPreview::terminationSignalWithABoxOpenKeepsTheEdits()
{
    QFETCH(QString, post);
    QFETCH(QString, box);
    QFETCH(bool, edited);
    QFETCH(bool, keptBefore);
    const QString path = m_site->filePath(post);
    const QByteArray before = readBytes(path);
    // An existing .unsaved file means the new edits go to .unsaved.2.
    if (keptBefore)
        writeFile(path + ".unsaved", "older edits");
    auto window = searchedWindow();
    MainWindow *shown = window.get();
    // The window is registered for termination signals, with stopAsking to run on it when a signal
    // comes.
    closeOnTerminationSignals(shown, [shown] { shown->stopAsking(); });
    clickPost(shown, post, 1);
    if (edited) {
        auto *preview = child<GrepEditor>(shown, "previewEdit");
        preview->setFocus();
        QTest::keyClicks(preview, "x");
    }
    // Created after the edits and before the box opens, so the signal is sent while that box is
    // modal.
    TerminateWhileModal logout;

    if (box == "version") {
        for (QAction *action : shown->findChildren<QAction *>())
            if (action->text() == "(&V) バージョン")
                action->trigger();
    } else if (box == "move on") {
        // Moves to another post, which asks about the unsaved edits.
        clickPost(shown, post == "a.md" ? "utf16.md" : "a.md", 1);
    } else {
        auto *pathBox = child<QComboBox>(shown, "le_pathmask");
        pathBox->setFocus();
        // Escape in the path box opens the quit question.
        QTest::keyClick(pathBox, Qt::Key_Escape);
    }

    // A box was open when the signal was sent, and it closed before the five-second fallback.
    QVERIFY(!logout.boxTitle.isEmpty());
    QVERIFY(!logout.boxLeftOpen);
    QTRY_VERIFY(!shown->isVisible());
    window.reset();
    // The window's end wrote a settings file that is not empty.
    QVERIFY(QFileInfo(m_appDir + "postpark.ini").size() > 0);
    // The post itself is neither saved nor backed up; the edits go to the .unsaved file alone.
    QCOMPARE(readBytes(path), before);
    QVERIFY(!QFile::exists(path + ".bak"));
    const QString kept = path + (keptBefore ? ".unsaved.2" : ".unsaved");
    // In the post's own encoding: it can take the post's place as it is.
    QCOMPARE(readBytes(kept), edited ? QByteArray(before).insert(4, 'x') : QByteArray("<missing>"));
    // The older kept edits are left as they were.
    if (keptBefore)
        QCOMPARE(readBytes(path + ".unsaved"), QByteArray("older edits"));
}
#endif

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
