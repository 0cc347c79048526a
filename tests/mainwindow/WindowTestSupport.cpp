/*
 * Test helpers that drive a MainWindow through its form widgets and read its result pane back.
 * Message boxes are handled by polling the top-level widgets every 10 ms, from a
 * MessageBoxAnswerer or from the timer inside waitForSearchEnd. searchFolder types a path and then
 * waits for the search to end. readResultPane splits the pane's text into lines, and
 * readResultLines groups each hit line under the file line above it. draftStatesOf then turns each
 * file's hits into a state name through draftStateOfHits.
 */
#include "WindowTestSupport.h"

#include "DraftSnapshot.h"
#include "GrepEditor.h"
#include "MainWindow.h"
#include "ResultText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QTimer>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>

namespace {
// Long enough for a search of a few thousand posts on a loaded machine.
constexpr int searchTimeoutMs = 120000;
} // namespace

MessageBoxAnswerer::MessageBoxAnswerer(QMessageBox::StandardButton answer)
    : MessageBoxAnswerer(QList<QMessageBox::StandardButton>{answer})
{
}

// The poll runs for as long as the answerer lives, so a box is answered even while the test is
// blocked inside a call that opened it.
MessageBoxAnswerer::MessageBoxAnswerer(const QList<QMessageBox::StandardButton> &answers)
    : m_answers(answers)
{
    connect(&m_poll, &QTimer::timeout, this, &MessageBoxAnswerer::answerOpenBox);
    m_poll.start(10);
}

void MessageBoxAnswerer::answerOpenBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box || !box->isVisible())
            continue;
        // The start-up draft states come up at the end of a first search,
        // also one ended by the abort a test gives: acknowledged, not kept.
        const QMessageBox::StandardButton answer = m_answers.value(texts.size(), m_answers.last());
        // The answer is picked by how many boxes have been recorded so far, and the last answer
        // repeats. With answers {Yes, No}, the first box gets Yes and every later box gets No.
        // NoButton means pressing Return on the box's focus widget instead of clicking.
        const bool pressReturn = answer == QMessageBox::NoButton;
        // A box without the chosen button is not recorded. The start-up draft box is closed with
        // Ok. Any other such box stays open for a later poll.
        if (!pressReturn && !box->button(answer)) {
            if (box->windowTitle() == QStringLiteral("起動時のdraft"))
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            continue;
        }
        // Only answered boxes are recorded, so texts.size() counts answers and drives the choice
        // at the next box.
        titles << box->windowTitle();
        texts << box->text();
        informativeTexts << box->informativeText();
        details << box->detailedText();
        icons << box->icon();
        if (pressReturn)
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
        else
            QTest::mouseClick(box->button(answer), Qt::LeftButton);
    }
}

bool removeSettingsFiles(const QString &appDir)
{
    QDir dir(appDir);
    bool removed = true;
    // Every file is tried even after a failure, because the remove is evaluated before the && and
    // not short-circuited by an earlier false.
    for (const QString &name : dir.entryList({"postpark.ini*", "keywordhistory.ini"}, QDir::Files))
        removed = dir.remove(name) && removed;
    // A test may have blocked the settings file with a folder of its name.
    dir.rmdir(QStringLiteral("postpark.ini"));
    // Whether the folder could be removed does not affect the result.
    return removed;
}

std::unique_ptr<MainWindow> shownWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->activateWindow();
    // A window that is not active would send the test's key and mouse events elsewhere, so the run
    // stops.
    if (!QTest::qWaitForWindowActive(window.get()))
        qFatal("the window did not become active");
    return window;
}

bool waitForSearchEnd(MainWindow *window, SnapshotBox *snapshotBox)
{
    const auto *pane = child<GrepEditor>(window, "resultEdit");
    const auto *button = child<QPushButton>(window, "pushButton");
    // The end of the first search shows the start-up draft states in a box.
    QTimer acknowledger;
    // When snapshotBox is given, it receives the start-up box's text, details and size before Ok
    // is pressed.
    QObject::connect(&acknowledger, &QTimer::timeout, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible() || box->windowTitle() != QStringLiteral("起動時のdraft"))
                continue;
            if (snapshotBox)
                *snapshotBox = {true, box->text(), box->detailedText(), box->size()};
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        }
    });
    acknowledger.start(10);
    const bool ended = QTest::qWaitFor(
        [&] {
            // The search counts as ended only when the button is enabled again with its idle label
            // and the pane shows the processing-time line. Either condition alone can hold
            // earlier.
            return button->isEnabled() && button->text() == QStringLiteral("現在のdraftを探す")
                   && pane->toPlainText().contains(QStringLiteral("処理時間: "));
        },
        searchTimeoutMs);
    // Once the box has gone, the window is active again.
    return ended && QTest::qWaitForWindowActive(window);
}

void typeSearchPath(MainWindow *window, const QString &path)
{
    auto *pathBox = child<QComboBox>(window, "le_pathmask");
    pathBox->setFocus();
    // Ctrl+A selects the old path so that the typed one replaces it, and Return starts the search.
    QTest::keyClick(pathBox, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(pathBox, path);
    QTest::keyClick(pathBox, Qt::Key_Return);
}

bool searchFolder(MainWindow *window, const QString &path, SnapshotBox *snapshotBox)
{
    typeSearchPath(window, path);
    return waitForSearchEnd(window, snapshotBox);
}

int lineOf(const GrepEditor *pane, const QString &text)
{
    for (QTextBlock block = pane->document()->begin(); block.isValid(); block = block.next())
        if (block.text() == text)
            return block.blockNumber();
    return -1;
}

void clickLine(GrepEditor *pane, int line)
{
    // The pane never wraps: one scroll step is one line.
    pane->verticalScrollBar()->setValue(line);
    // After the scroll, the click lands just inside the left edge of the line, halfway down it.
    const QTextCursor at(pane->document()->findBlockByNumber(line));
    const QRect rect = pane->cursorRect(at);
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(rect.left() + 1, rect.center().y()));
}

ResultPane readResultPane(const GrepEditor *pane)
{
    return readResultLines(pane->toPlainText().split(QLatin1Char('\n')));
}

ResultPane readResultLines(const QStringList &lines)
{
    ResultPane result;
    QString file;
    int i = 0;
    // The loop stops at the first line that is neither a file line nor a hit line, and that line
    // and all after it go to tail. For example, a file line, a hit, an empty line and "x" give one
    // file with one hit, and a tail of the empty line and "x".
    for (; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (resulttext::isFileLine(line)) {
            file = resulttext::pathOfFileLine(line);
            // A repeated file line, or a hit line before any file line, marks the text as not well
            // formed, but reading goes on.
            if (result.hitsByFile.contains(file))
                result.wellFormed = false;
            // Creates an empty hit list, so a file without hits still appears in the map.
            result.hitsByFile[file];
        } else if (resulttext::isHitLine(line)) {
            if (file.isEmpty())
                result.wellFormed = false;
            result.hitsByFile[file] << line;
        } else {
            break;
        }
    }
    result.tail = lines.mid(i);
    return result;
}

QString hitLine(int line, int column, const QString &text)
{
    // Line and column are right-aligned in five spaces. hitLine(12, 3, "t") gives two spaces, "
    // 12", ":", "    3", ":t".
    return QStringLiteral("  %1:%2:%3").arg(line, 5).arg(column, 5).arg(text);
}

QString draftStateOfHits(const QStringList &hitLines)
{
    QString draftLine;
    // Searches from the last hit backwards, skipping each line's first character, so the last hit
    // containing "draft:" decides the state.
    for (auto it = hitLines.crbegin(); it != hitLines.crend() && draftLine.isEmpty(); ++it) {
        if (it->mid(1).contains(QLatin1String("draft:")))
            draftLine = *it;
    }
    // Only Parked and Drafted have their own names; every other state gives "undrafted".
    switch (draftStateOf(draftLine)) {
    case DraftState::Parked:
        return QStringLiteral("parked");
    case DraftState::Drafted:
        return QStringLiteral("drafted");
    case DraftState::Undrafted:
    case DraftState::Unreadable: // the default format's hit lines tell no such state
        break;
    }
    return QStringLiteral("undrafted");
}

QMap<QString, QString> draftStatesInPane(const GrepEditor *pane)
{
    return draftStatesOf(readResultPane(pane));
}

QMap<QString, QString> draftStatesOf(const ResultPane &read)
{
    QMap<QString, QString> states;
    for (auto it = read.hitsByFile.begin(); it != read.hitsByFile.end(); ++it)
        states.insert(it.key(), draftStateOfHits(it.value()));
    return states;
}

bool keepPost(MainWindow *window, const QString &path)
{
    auto *results = child<GrepEditor>(window, "resultEdit");
    // Returns false when no line reads "::" followed by the path. Otherwise the line is clicked to
    // place the cursor, and the double-click then lands at that cursor.
    const int line = lineOf(results, QStringLiteral("::") + path);
    if (line < 0)
        return false;
    clickLine(results, line);
    QTest::mouseDClick(results->viewport(), Qt::LeftButton, Qt::NoModifier, results->cursorRect().center());
    return true;
}

bool runDraftCommand(MainWindow *window, const char *name)
{
    auto *button = child<QPushButton>(window, name);
    const QString label = button->text();
    QTest::mouseClick(button, Qt::LeftButton);
    // The command counts as finished once the button shows its label from before the click again.
    return QTest::qWaitFor([&] { return button->text() == label; });
}
