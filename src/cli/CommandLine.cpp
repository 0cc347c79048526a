/*
 * Turns the program's arguments into a CliRequest and builds the --help texts. options() is a
 * table of every option and the commands that accept it. parseCommandLine registers the whole
 * table with one QCommandLineParser and parses. It answers --help and --version before any other
 * check, then rejects options the named command does not take and wrong folder counts. Last it
 * fills the request and checks how the options combine. installParserTranslation is meant to run
 * before parsing so that the parser's own errors come out in Japanese, and helpText assembles each
 * command's usage from shared option fragments.
 */
#include "CommandLine.h"

#include "SiteFormat.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QVector>

namespace {

using Command = CliRequest::Command;

// Pairs a command word with its enum value. Help and Version have no entry, so they can only be
// reached through -h and -v, never typed as a command.
struct CommandName
{
    const char *name;
    Command command;
};

const CommandName kCommands[] = {
    {"search", Command::Search},
    {"park", Command::Park},
    {"snapshot", Command::Snapshot},
    {"restore", Command::Restore},
};

// The options, each taken only by the commands it names (none: every command).
struct Option
{
    QCommandLineOption option;
    QVector<Command> commands;
};

// The description is left empty because the help text is written out by hand in helpText rather
// than generated by the parser.
QCommandLineOption withValue(const QStringList &names, const char *valueName)
{
    return QCommandLineOption(names, QString(), QLatin1String(valueName));
}

// Rebuilt on every call. The order matters to parseCommandLine, which reports the first misused
// option in this order.
QVector<Option> options()
{
    // Turns a list of C strings into the name list of an option with several spellings, such as
    // {"z", "null"}.
    const auto names = [](std::initializer_list<const char *> list) {
        QStringList result;
        for (const char *name : list)
            result << QLatin1String(name);
        return result;
    };
    // The last name of each entry is the long one. parseCommandLine uses it for isSet and for
    // messages, so {"o", "output"} is reported as --output.
    return {
        {QCommandLineOption(QStringLiteral("no-subdirs")), {Command::Search}},
        {QCommandLineOption(QStringLiteral("json")), {Command::Search}},
        {QCommandLineOption(QStringLiteral("all-folders")), {Command::Search, Command::Park, Command::Snapshot}},
        {QCommandLineOption(QStringLiteral("follow")), {Command::Search, Command::Park, Command::Snapshot}},
        {withValue(names({"keep"}), "PATH"), {Command::Park}},
        {withValue(names({"keep-from"}), "FILE"), {Command::Park}},
        {QCommandLineOption(QStringLiteral("keep-none")), {Command::Park}},
        {QCommandLineOption(names({"z", "null"})), {Command::Park}},
        {QCommandLineOption(QStringLiteral("dry-run")), {Command::Park, Command::Restore}},
        {QCommandLineOption(QStringLiteral("force")), {Command::Park, Command::Snapshot}},
        {withValue(names({"o", "output"}), "FILE"), {Command::Snapshot}},
        {withValue(names({"snapshot"}), "FILE"), {Command::Restore}},
        {withValue(names({"format"}), "NAME"), {}},
        {withValue(names({"backup-folder"}), "DIR"), {Command::Park, Command::Restore}},
        {QCommandLineOption(names({"q", "quiet"})), {}},
        {QCommandLineOption(names({"h", "help"})), {}},
        {QCommandLineOption(names({"v", "version"})), {}},
    };
}

// A one-letter name gets one dash, any longer name two: "z" gives "-z", "keep" gives "--keep".
QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// An exact, case-sensitive match. On no match `command` is left as it was, which parseCommandLine
// relies on to keep Help.
bool commandNamed(const QString &name, Command &command)
{
    for (const CommandName &entry : kCommands) {
        if (name == QLatin1String(entry.name)) {
            command = entry.command;
            return true;
        }
    }
    return false;
}

// Whether `count` folders suit `command`; `error` says why not.
bool folderCountFits(Command command, int count, QString &error)
{
    // commandNamed never yields Help or Version, so those cases only make the switch exhaustive
    // and pass.
    switch (command) {
    case Command::Search:
        if (count > 0)
            return true;
        error = QStringLiteral("検索するフォルダを指定してください");
        return false;
    case Command::Park:
    case Command::Snapshot:
        if (count == 1)
            return true;
        error = QStringLiteral("フォルダを 1 つ指定してください");
        return false;
    case Command::Restore:
        if (count == 0)
            return true;
        error = QStringLiteral("restore にフォルダは指定しません（--snapshot FILE で指定します）");
        return false;
    case Command::Help:
    case Command::Version:
        break;
    }
    return true;
}

} // namespace

// The translator is static because the application keeps a pointer to it after installation. If
// loading fails, nothing is installed and the result is false.
bool installParserTranslation()
{
    // The program speaks Japanese whatever the locale, and so do the
    // toolkit's parser messages (a missing value, a value after a switch).
    static QTranslator translator;
    return translator.load(QStringLiteral("qtbase_ja"), QLibraryInfo::location(QLibraryInfo::TranslationsPath))
           && QCoreApplication::installTranslator(&translator);
}

bool parseCommandLine(const QStringList &arguments, CliRequest &request, QString &error)
{
    QCommandLineParser parser;
    // Short options as in grep: "-oFILE" is -o with its value, "-zq" two switches.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    const QVector<Option> known = options();
    for (const Option &option : known)
        parser.addOption(option.option);
    // An unknown option gets the program's own message, naming only the first one: "--kep" gives
    // "知らないオプションです: --kep". Any other failure, such as a missing value, uses the parser's
    // errorText, which is Japanese only if the translation was installed.
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        error = unknown.isEmpty() ? parser.errorText()
                                  : QStringLiteral("知らないオプションです: %1").arg(dashed(unknown.first()));
        return false;
    }
    QStringList positional = parser.positionalArguments();
    // Stays Help when the first word is not a command. Then --help shows the overall help, while
    // "park --help" shows park's help.
    Command named = Command::Help;
    // Worked out before the help check so that "COMMAND --help" can choose its page even though
    // the help check returns first.
    const bool commandGiven = !positional.isEmpty() && commandNamed(positional.first(), named);
    // Help, then version, win over every later check, including an unknown command or a wrong
    // folder count.
    if (parser.isSet(QStringLiteral("help"))) {
        request.command = Command::Help;
        request.helpOn = named;
        return true;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        request.command = Command::Version;
        return true;
    }
    if (positional.isEmpty()) {
        error = QStringLiteral("コマンド（search、park、snapshot、restore）を指定してください");
        return false;
    }
    // Removing the command leaves only the folders in `positional`, which is what folderCountFits
    // and request.folders receive.
    const QString name = positional.takeFirst();
    if (!commandGiven) {
        error = QStringLiteral("知らないコマンドです: %1").arg(name);
        return false;
    }
    request.command = named;
    // Options with an empty command list are accepted everywhere. Any other option set for a
    // command it does not name is refused: "search --keep a.md" gives "search では --keep は使えません".
    for (const Option &option : known) {
        const QString optionName = option.option.names().constLast();
        if (parser.isSet(optionName) && !option.commands.isEmpty() && !option.commands.contains(named)) {
            error = QStringLiteral("%1 では %2 は使えません").arg(name, dashed(optionName));
            return false;
        }
    }
    // Runs after the option check, so a misused option is reported before a wrong folder count.
    if (!folderCountFits(named, positional.size(), error))
        return false;

    request.folders = positional;
    request.subdirs = !parser.isSet(QStringLiteral("no-subdirs"));
    request.allFolders = parser.isSet(QStringLiteral("all-folders"));
    request.followLinks = parser.isSet(QStringLiteral("follow"));
    request.keeps = parser.values(QStringLiteral("keep"));
    request.keepFrom = parser.value(QStringLiteral("keep-from"));
    request.keepNone = parser.isSet(QStringLiteral("keep-none"));
    request.nulSeparated = parser.isSet(QStringLiteral("null"));
    request.dryRun = parser.isSet(QStringLiteral("dry-run"));
    request.force = parser.isSet(QStringLiteral("force"));
    request.quiet = parser.isSet(QStringLiteral("quiet"));
    request.json = parser.isSet(QStringLiteral("json"));
    // Both commands share one field. Snapshot reads -o and the others read --snapshot, and the
    // check above has already refused whichever does not belong.
    request.snapshotFile = named == Command::Snapshot ? parser.value(QStringLiteral("output"))
                                                      : parser.value(QStringLiteral("snapshot"));
    // Empty when --format is absent, which the request documents as "use the settings file's
    // format, else the default".
    request.formatName = parser.value(QStringLiteral("format"));
    SiteFormat format;
    // Only the name is validated here; the SiteFormat looked up is dropped and the caller resolves
    // the format itself.
    if (parser.isSet(QStringLiteral("format")) && !SiteFormat::named(request.formatName, format)) {
        error = QStringLiteral("知らない形式です: %1（%2 のどれか）")
                    .arg(request.formatName, SiteFormat::names().join(QStringLiteral("、")));
        return false;
    }
    // --keep-none means "keep nothing on purpose", so a keep list beside it contradicts it.
    if (request.keepNone && (!request.keeps.isEmpty() || !request.keepFrom.isEmpty())) {
        error = QStringLiteral("--keep-none は --keep、--keep-from と一緒には使えません");
        return false;
    }
    // backupPlace is set only when the option is given and otherwise stays empty, leaving the
    // choice to the settings and the format.
    if (parser.isSet(QStringLiteral("backup-folder"))) {
        const QString folder = parser.value(QStringLiteral("backup-folder"));
        BackupPlace place;
        if (!backupPlaceNamed(folder, place)) {
            error = QStringLiteral("知らないバックアップフォルダです: %1（bak か .postpark）").arg(folder);
            return false;
        }
        request.backupPlace = place;
    }
    // -z only says how the --keep-from file is split, so it is meaningless without that file.
    if (request.nulSeparated && request.keepFrom.isEmpty()) {
        error = QStringLiteral("-z は --keep-from FILE と使います");
        return false;
    }
    // Checked last. A snapshot needs a file to write to and a restore a file to read from, and the
    // usual user mistakes above are reported first.
    if ((named == Command::Snapshot || named == Command::Restore) && request.snapshotFile.isEmpty()) {
        error = named == Command::Snapshot ? QStringLiteral("保存先を -o FILE で指定してください")
                                           : QStringLiteral("スナップショットファイルを --snapshot FILE で指定してください");
        return false;
    }
    return true;
}

namespace {

// Appended to every help text. The default format it names is whatever a default-constructed
// SiteFormat reports.
QString commonOptions()
{
    return QStringLiteral("  --format NAME     サイトの形式: %1（既定は設定ファイルの site/format、\n"
                          "                    なければ %2）\n")
               .arg(SiteFormat::names().join(QStringLiteral("、")), SiteFormat().name())
           + QStringLiteral("  -q, --quiet       grep -q と同じく標準出力に何も出しません（snapshot -o - の\n"
                          "                    ファイルは出します）。search は記事が 1 つ見つかれば止めます。\n"
                          "                    標準エラーにはエラーと書き換えなかった記事だけを出します\n"
                          "  -h, --help        この説明を表示します\n");
}

// The walk's options, shared by the commands that search a folder.
QString walkOptions()
{
    return QStringLiteral("  --all-folders     記事のないフォルダ（.git、node_modules、サイト生成の設定\n"
                          "                    ファイルの隣の public と _site）も検索します\n"
                          "  --follow          フォルダの中で見つけたシンボリックリンクもたどります（grep -R と\n"
                          "                    同じ。指定しなければ grep -r と同じく飛ばします）\n");
}

// Shared by the park and restore texts, the two commands that accept --backup-folder.
QString backupFolderOption()
{
    return QStringLiteral(
        "  --backup-folder DIR\n"
        "                    バックアップと書き換えの記録を置く、記事の横のフォルダ: bak か .postpark\n"
        "                    （既定は設定ファイルの site/backupfolder、なければ形式 postpark は bak、\n"
        "                    ほかの形式はサイトのジェネレータが公開しない .postpark）\n");
}

QString searchHelp()
{
    return QStringLiteral(
        "使い方: postpark-cli search [--no-subdirs] [--json] [--all-folders] [--follow] DIR|FILE...\n"
        "\n"
        "DIR の Markdown の記事（*.md、*.markdown、*.mdown、*.mkd、*.mkdn、*.mkdown）を検索し、\n"
        "検索結果の行（::パス と該当行）を UTF-8 で出力します。\n"
        "記事はパスの順（バイト単位の比較）に出します。FILE は、その記事だけのフォルダとして扱います。\n"
        "\n"
        "オプション:\n"
        "  --no-subdirs      サブフォルダを検索しません\n"
        "  --json            1 記事を 1 行の JSON（JSON Lines）で出します\n")
           + walkOptions();
}

// The walk and backup-folder options are appended, matching the commands they are registered for
// in options().
QString parkHelp()
{
    return QStringLiteral(
        "使い方: postpark-cli park DIR|FILE [--keep PATH]... [--keep-from FILE [-z]] [--keep-none]\n"
        "                          [--dry-run] [--force] [--all-folders] [--follow] [--backup-folder DIR]\n"
        "\n"
        "DIR を検索し、ウィンドウの「draft:park実行」と同じく書き換えます。--keep の記事は\n"
        "draft 行を削除し、ほかは draft:park にします（--keep-none ならすべて削除）。\n"
        "--format がほかの形式なら、その形式の行を書きます。\n"
        "残す記事が 1 つもない park、検索したどの記事とも一致しない --keep はエラーで、\n"
        "何も書き換えません。draft 行のない記事を指す --keep は、書き換えずに標準エラーで知らせます。\n"
        "\n"
        "オプション:\n"
        "  --keep PATH       残す記事（何度でも指定できます）\n"
        "  --keep-from FILE  残す記事を 1 行に 1 つ書いたファイル（- は標準入力）。空の行を除き、\n"
        "                    どの行もパスです（# で始まる行も。コメントはありません）。\n"
        "                    NUL を含む行はエラーです\n"
        "  --keep-none       残す記事なしで park します（すべての記事の draft 行を削除します）\n"
        "  -z, --null        --keep-from のファイルを NUL 区切りで読みます（find -print0 の出力）\n"
        "  --dry-run         何も書き換えず、書き換える内容だけを出します\n"
        "  --force           読めない記事があっても書き換えます（終了ステータスは 2 のままです）\n")
           + walkOptions() + backupFolderOption();
}

QString snapshotHelp()
{
    return QStringLiteral(
        "使い方: postpark-cli snapshot DIR|FILE -o FILE [--force] [--all-folders] [--follow]\n"
        "\n"
        "DIR を検索し、記事ごとの draft の状態と内容（起動時のdraft）を FILE に保存します。\n"
        "\n"
        "オプション:\n"
        "  -o, --output FILE 保存先（- は標準出力）。通常のファイルは一時ファイルに書いてから\n"
        "                    置き換えます。FIFO やデバイスにはそのまま書き込みます\n"
        "  --force           読めない記事があっても保存します（終了ステータスは 2 のままです）\n")
           + walkOptions();
}

QString restoreHelp()
{
    return QStringLiteral(
        "使い方: postpark-cli restore --snapshot FILE [--dry-run] [--backup-folder DIR]\n"
        "\n"
        "記事を FILE を保存したときの内容に 1 バイトも違わず戻します（ウィンドウの\n"
        "「起動時のdraftに戻す」と同じ）。postpark が最後に書いたあとでほかのプログラムが\n"
        "変えた記事、書き換えの記録（bak/ か .postpark/ の postpark.journal）やバックアップがない記事は、\n"
        "draft 行だけを戻し、理由とともに標準エラーに出します（終了ステータスは 1）。\n"
        "内容の列がない FILE（以前の版で保存したもの）では draft 行だけを戻します。\n"
        "\n"
        "オプション:\n"
        "  --snapshot FILE   snapshot で保存したファイル（- は標準入力）\n"
        "  --dry-run         何も書き換えず、書き換える内容だけを出します\n")
           + backupFolderOption();
}

QString overallHelp()
{
    return QStringLiteral(
        "使い方: postpark-cli COMMAND [OPTION]...\n"
        "\n"
        "postpark の検索、draft:park、起動時のdraftの保存と復元を、ウィンドウなしで行います。\n"
        "記事の読み方、書き換え方、バックアップはウィンドウとまったく同じです。\n"
        "\n"
        "コマンド:\n"
        "  search [--no-subdirs] [--json] DIR|FILE...\n"
        "      検索結果の行（::パス と該当行）を出します。\n"
        "  park DIR|FILE [--keep PATH]... [--keep-from FILE [-z]] [--keep-none] [--dry-run] [--force]\n"
        "      --keep の記事の draft 行を削除し、ほかを draft:park にします。\n"
        "  snapshot DIR|FILE -o FILE [--force]\n"
        "      記事ごとの draft の状態と内容（起動時のdraft）を FILE に保存します。\n"
        "  restore --snapshot FILE [--dry-run]\n"
        "      記事を FILE を保存したときの内容に戻します。\n"
        "\n"
        "標準出力には記事ごとの行だけを出します（park と restore は 結果<TAB>パス）。件数、\n"
        "進み具合、読めなかったファイルは標準エラーに出します。\n"
        "\n"
        "終了ステータス（grep と同じ）: search は記事があれば 0、なければ 1。park、snapshot、\n"
        "restore はすべて書き換えたか不要なら 0、書き換えなかった記事（restore では draft 行\n"
        "だけを戻した記事も）があれば 1。読めない記事やフォルダ、使い方の誤りは 2。\n"
        "\n"
        "コマンドごとのオプションは postpark-cli COMMAND --help で表示します。\n"
        "\n"
        "オプション:\n"
        "  -v, --version     バージョンを表示します\n");
}

} // namespace

// Help and Version fall through to the overall text. Every page ends with the common options.
QString helpText(CliRequest::Command command)
{
    switch (command) {
    case Command::Search:
        return searchHelp() + commonOptions();
    case Command::Park:
        return parkHelp() + commonOptions();
    case Command::Snapshot:
        return snapshotHelp() + commonOptions();
    case Command::Restore:
        return restoreHelp() + commonOptions();
    case Command::Help:
    case Command::Version:
        break;
    }
    return overallHelp() + commonOptions();
}
