#include "MainWindow.h"
#include "ui_mainwindow.h"

#include "AppConfig.h"
#include "DraftSession.h"
#include "FilePreview.h"
#include "GrepEditor.h"
#include "HitPostFilter.h"
#include "RewriteRun.h"
#include "SearchSession.h"
#include "SettingsFolder.h"
#include "Startup.h"
#include "Version.h"
#include "verupdialog.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QDesktopServices>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QShortcut>
#include <QSplitter>
#include <QTextDocument>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , version(QStringLiteral(POSTPARK_VERSION))
    , settingsDir(settingsFolder())
    , drafts(std::make_unique<DraftSession>())
{
    registerIcons();
    ui->setupUi(this);
    // The form's fixed width fits this label in the Windows fonts only; other
    // fonts get the width their text needs.
    ui->chk_subdir->setFixedWidth(qMax(ui->chk_subdir->minimumWidth(),
                                       ui->chk_subdir->sizeHint().width()));
    ui->chk_subdir->setChecked(true);
    ui->btnOriginal->setEnabled(false);

    const AppConfig &config = AppConfig::instance();
    ui->le_pathmask->clear();
    ui->le_pathmask->addItems(config.pathHistory);
    SetCompleter(ui->le_pathmask, nullptr);
    ui->le_pathmask->setEditText(config.path);
    buildFormatBox();

    resize(config.size);
    move(config.pos);
    // A stored value of one byte is the "nothing stored" default.
    if (config.geometry.size() > 1) {
        restoreGeometry(config.geometry);
        if (config.layoutToolbar.size() > 1)
            restoreState(config.layoutToolbar, 0);
    }

    buildPanes();
    buildActionsAndMenus();

    session = new SearchSession(this);
    connect(session, &SearchSession::drainDue, this, &MainWindow::onTimerProgressReport);
    connect(session, &SearchSession::finished, this, &MainWindow::searchFinished);

    ui->le_pathmask->installEventFilter(this);
    resultEdit->installEventFilter(this);
    ui->le_pathmask->setFocus();

    // Said once, at the start: a value written by hand that could not be read
    // has its default in force, and the file keeps the text until it is mended.
    if (!config.keysNotUnderstood.isEmpty())
        ui->statusBar->showMessage(tr("postpark.ini の %1 の値を読めないため、既定値を使います")
                                       .arg(config.keysNotUnderstood.join(QStringLiteral("、"))),
                                   15000);
}

MainWindow::~MainWindow()
{
    // A running search stops before any question: nothing may reach the
    // panes while the window goes.
    session->abortAndWait();
    askSavePreview();
    recordWindowState();
    // The window is gone, but a user who changed settings must hear that they were lost.
    if (!AppConfig::instance().save(settingsDir)) {
        const QString message = QStringLiteral("設定を保存できませんでした。\n%1")
                                    .arg(QDir::toNativeSeparators(settingsDir + QLatin1String("postpark.ini")));
        if (unattended)
            qWarning("%s", qUtf8Printable(message));
        else
            QMessageBox::warning(nullptr, QStringLiteral("postpark"), message);
    }
    delete preview;
    delete ui;
}

void MainWindow::recordWindowState()
{
    AppConfig &config = AppConfig::instance();
    config.geometry = saveGeometry();
    config.layoutToolbar = saveState(0);
    config.layoutSplitter = splitter->saveState();
    config.path = ui->le_pathmask->currentText();
    config.pos = pos();
    config.size = size();
    config.grepSize = resultEdit->size();
    config.textSize = previewEdit->size();
}

// Gives an editor the colours of the settings and a font; the editor sets its
// own tab stops from the font.
static void styleEditor(GrepEditor *editor, const QString &styleSheet, const QFont &font)
{
    editor->setStyleSheet(styleSheet);
    editor->setFont(font);
}

// A caption above an editor, both in a container of their own for the
// splitter; `beside`, if given, at the caption's right end.
static QWidget *captioned(QLabel *caption, GrepEditor *editor, QWidget *parent, QWidget *beside = nullptr)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    if (beside) {
        auto *row = new QHBoxLayout;
        row->addWidget(caption, 1);
        row->addWidget(beside);
        layout->addLayout(row);
    } else {
        layout->addWidget(caption);
    }
    layout->addWidget(editor);
    return box;
}

void MainWindow::buildFormatBox()
{
    formatBox = new QComboBox(this);
    formatBox->setObjectName(QStringLiteral("cb_format"));
    formatBox->setToolTip(tr("サイトの形式：検索する行と、パークで書く行"));
    formatBox->addItems(SiteFormat::names());
    formatBox->setCurrentText(AppConfig::instance().siteFormat.name());
    connect(formatBox, &QComboBox::currentTextChanged, this,
            [](const QString &name) { SiteFormat::named(name, AppConfig::instance().siteFormat); });
    ui->horizontalLayout_3->insertWidget(ui->horizontalLayout_3->indexOf(ui->pb_path) + 1, formatBox);
}

void MainWindow::buildPanes()
{
    const AppConfig &config = AppConfig::instance();
    splitter = new QSplitter(Qt::Vertical, this);

    const QString styleSheet =
        QStringLiteral("QPlainTextEdit { color: %1 ; background-color: %2 ; "
                       "selection-color: %3; selection-background-color: %4;}")
            .arg(config.foreColor.name(), config.backColor.name(),
                 config.hlForeColor.name(), config.hlBackColor.name());

    resultEdit = new GrepEditor(true, this);
    resultEdit->setObjectName(QStringLiteral("resultEdit"));
    styleEditor(resultEdit, styleSheet, config.grepFont);
    connect(resultEdit, &GrepEditor::doubleClicked, this, &MainWindow::copyCursorLine);

    previewEdit = new GrepEditor(false, this);
    previewEdit->setObjectName(QStringLiteral("previewEdit"));
    styleEditor(previewEdit, styleSheet, config.textFont);

    styleEditor(ui->noPostparkEdit, styleSheet, config.grepFont);
    // A tool that does not start would otherwise leave Return doing nothing.
    for (GrepEditor *editor : std::initializer_list<GrepEditor *>{resultEdit, previewEdit, ui->noPostparkEdit}) {
        connect(editor, &GrepEditor::launchFailed, this, [this](const QString &message) {
            ui->statusBar->showMessage(message, 5000);
            QApplication::beep();
        });
    }

    resultLabel = new QLabel(tr("検索結果"), this);
    previewLabel = new QLabel(tr("プレビュー"), this);
    resultLabel->setObjectName(QStringLiteral("resultLabel"));
    previewLabel->setObjectName(QStringLiteral("previewLabel"));
    // On a site where few posts have hit lines, their lines are hard to find
    // among the lone file lines of all the others.
    hitPostsOnlyBox = new QCheckBox(tr("draft 行のある記事だけ表示"), this);
    hitPostsOnlyBox->setObjectName(QStringLiteral("chk_hitpostsonly"));
    hitPostsOnlyBox->setChecked(config.hitPostsOnly);
    connect(hitPostsOnlyBox, &QCheckBox::toggled, this, [this](bool only) {
        AppConfig::instance().hitPostsOnly = only;
        showOnlyPostsWithHits(resultEdit->document(), only);
        resultEdit->ensureCursorVisible();
    });
    splitter->addWidget(captioned(resultLabel, resultEdit, this, hitPostsOnlyBox));
    splitter->addWidget(captioned(previewLabel, previewEdit, this));
    // The preview takes what the window gains in height.
    splitter->setStretchFactor(1, 1);
    previewEdit->setCenterOnScroll(true);
    preview = new FilePreview(previewEdit, config.detectionSettings());
    // Edits in the preview: the caption says while some are unsaved, and
    // Ctrl+S saves them as moving on to another post would.
    connect(previewEdit->document(), &QTextDocument::modificationChanged, this,
            &MainWindow::captionPreviewEdits);
    auto *save = new QShortcut(QKeySequence::Save, previewEdit, nullptr, nullptr, Qt::WidgetShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        if (previewEdit->document()->isModified())
            savePreview(previewEdit->fileRecord());
    });
    ui->verticalLayout->addWidget(splitter);

    connect(resultEdit, &QPlainTextEdit::cursorPositionChanged, this, &MainWindow::previewFile);
}

QAction *MainWindow::createAction(const QString &icon, const QString &text, const QString &statusTip)
{
    auto *action = new QAction(QIcon(icon), text, this);
    action->setStatusTip(statusTip);
    return action;
}

void MainWindow::buildActionsAndMenus()
{
    actExit = createAction(QStringLiteral(":/icons/exit.png"), tr("(&X) 終了"), tr("終了します"));
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    actHelp = createAction(QStringLiteral(":/icons/question.png"), tr("(&H) ヘルプ"),
                           tr("操作説明を表示します"));
    connect(actHelp, &QAction::triggered, this, &MainWindow::help);
    actVersion = createAction(QStringLiteral(":/icons/brindletools.png"), tr("(&V) バージョン"),
                              tr("バージョン表示"));
    connect(actVersion, &QAction::triggered, this, &MainWindow::about);
    actAboutQt = createAction(QStringLiteral(":/icons/qt-icon.png"), tr("(&Q) Ｑｔ について"),
                              tr(" Ｑｔ ライブラリについて"));
    connect(actAboutQt, &QAction::triggered, qApp, &QApplication::aboutQt);

    menuFile = menuBar()->addMenu(tr("(&F) ファイル"));
    menuFile->addAction(actExit);
    menuHelp = menuBar()->addMenu(tr("(&H) ヘルプ"));
    menuHelp->addAction(actHelp);
    menuHelp->addAction(actVersion);
    menuHelp->addAction(actAboutQt);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);

    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Escape:
        if (phase == Phase::Rewriting) {
            rewriteRun->stop();
            return true;
        }
        if (phase == Phase::Searching) {
            stopSearch();
            return true;
        }
        if (watched == ui->le_pathmask
            && QMessageBox::question(this, QStringLiteral("postpark"),
                                     tr("終了します。よろしいですか？。"),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
                   == QMessageBox::Yes)
            close();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (watched == resultEdit) {
            // The editor handles the key as well: it opens the external editor,
            // which on a first run is not named yet; say so rather than do nothing.
            copyCursorLine();
            if (AppConfig::instance().editor.isEmpty())
                ui->statusBar->showMessage(
                    tr("外部エディタが設定されていません（postpark.ini の editor/editor と editor/editor_para）"), 5000);
        } else if (watched == ui->le_pathmask || watched == pathPopup()) {
            takeChosenCompletion();
            on_pushButton_clicked();
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

QAbstractItemView *MainWindow::pathPopup() const
{
    const QCompleter *completer = ui->le_pathmask->completer();
    return completer ? completer->popup() : nullptr;
}

void MainWindow::takeChosenCompletion()
{
    QAbstractItemView *popup = pathPopup();
    if (!popup || !popup->isVisible())
        return;
    const QModelIndex chosen = popup->currentIndex();
    if (chosen.isValid())
        ui->le_pathmask->setEditText(chosen.data(ui->le_pathmask->completer()->completionRole()).toString());
    popup->hide();
}

void MainWindow::stopAsking()
{
    unattended = true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A park or restore stops between two posts; the window closes then.
    if (phase == Phase::Rewriting) {
        rewriteRun->stop();
        closeWhenBatchStops = true;
        event->ignore();
        return;
    }
    event->setAccepted(askSavePreview());
}

void MainWindow::help()
{
    const QString page = QCoreApplication::applicationDirPath() + QLatin1String("/doc/postpark/index.html");
    // Without a desktop handler (no xdg-open) the menu would do nothing at all.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        QMessageBox::information(this, QStringLiteral("postpark"),
                                 QStringLiteral("ヘルプを開けませんでした。\nブラウザで次のファイルを開いてください。\n%1")
                                     .arg(QDir::toNativeSeparators(page)));
}

void MainWindow::about()
{
    verupdialog dialog(QStringLiteral("postpark"), version,
                       QIcon(QStringLiteral(":/icons/brindletools.png")), this);
    dialog.exec();
}
