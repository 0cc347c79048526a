#include "CommandLine.h"

#include <QCommandLineParser>
#include <QVector>

namespace {

struct CommandName
{
    const char *name;
    CliRequest::Command command;
};

const CommandName kCommands[] = {
    {"search", CliRequest::Command::Search},
    {"park", CliRequest::Command::Park},
    {"snapshot", CliRequest::Command::Snapshot},
    {"restore", CliRequest::Command::Restore},
};

// The options, each taken only by the commands it names.
struct Option
{
    QCommandLineOption option;
    QVector<CliRequest::Command> commands;
};

QVector<Option> options()
{
    using C = CliRequest::Command;
    return {
        {QCommandLineOption(QStringLiteral("no-subdirs")), {C::Search}},
        {QCommandLineOption(QStringLiteral("keep"), QString(), QStringLiteral("PATH")), {C::Park}},
        {QCommandLineOption(QStringLiteral("keep-from"), QString(), QStringLiteral("FILE")), {C::Park}},
        {QCommandLineOption(QStringLiteral("dry-run")), {C::Park, C::Restore}},
        {QCommandLineOption(QStringList{QStringLiteral("o"), QStringLiteral("output")}, QString(),
                            QStringLiteral("FILE")),
         {C::Snapshot}},
        {QCommandLineOption(QStringLiteral("snapshot"), QString(), QStringLiteral("FILE")), {C::Restore}},
        {QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}), {}},
        {QCommandLineOption(QStringList{QStringLiteral("v"), QStringLiteral("version")}), {}},
    };
}

QString dashed(const QString &name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// Whether `count` folders suit `command`; `error` says why not.
bool folderCountFits(CliRequest::Command command, int count, QString &error)
{
    switch (command) {
    case CliRequest::Command::Search:
        if (count > 0)
            return true;
        error = QStringLiteral("検索するフォルダを指定してください");
        return false;
    case CliRequest::Command::Park:
    case CliRequest::Command::Snapshot:
        if (count == 1)
            return true;
        error = QStringLiteral("フォルダを 1 つ指定してください");
        return false;
    case CliRequest::Command::Restore:
        if (count == 0)
            return true;
        error = QStringLiteral("restore にフォルダは指定しません（--snapshot FILE で指定します）");
        return false;
    case CliRequest::Command::Help:
    case CliRequest::Command::Version:
        break;
    }
    return true;
}

} // namespace

bool parseCommandLine(const QStringList &arguments, CliRequest &request, QString &error)
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QVector<Option> known = options();
    for (const Option &option : known)
        parser.addOption(option.option);
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        error = unknown.isEmpty() ? QStringLiteral("オプションの値がありません: %1").arg(parser.errorText())
                                  : QStringLiteral("知らないオプションです: %1").arg(dashed(unknown.first()));
        return false;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        request.command = CliRequest::Command::Help;
        return true;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        request.command = CliRequest::Command::Version;
        return true;
    }

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        error = QStringLiteral("コマンド（search、park、snapshot、restore）を指定してください");
        return false;
    }
    const QString name = positional.takeFirst();
    bool found = false;
    for (const CommandName &command : kCommands) {
        if (name == QLatin1String(command.name)) {
            request.command = command.command;
            found = true;
        }
    }
    if (!found) {
        error = QStringLiteral("知らないコマンドです: %1").arg(name);
        return false;
    }
    for (const Option &option : known) {
        const QString optionName = option.option.names().constLast();
        if (parser.isSet(optionName) && !option.commands.contains(request.command)) {
            error = QStringLiteral("%1 では %2 は使えません").arg(name, dashed(optionName));
            return false;
        }
    }
    if (!folderCountFits(request.command, positional.size(), error))
        return false;

    request.folders = positional;
    request.subdirs = !parser.isSet(QStringLiteral("no-subdirs"));
    request.keeps = parser.values(QStringLiteral("keep"));
    request.keepFrom = parser.value(QStringLiteral("keep-from"));
    request.dryRun = parser.isSet(QStringLiteral("dry-run"));
    request.snapshotFile = request.command == CliRequest::Command::Snapshot ? parser.value(QStringLiteral("output"))
                                                                           : parser.value(QStringLiteral("snapshot"));
    if ((request.command == CliRequest::Command::Snapshot || request.command == CliRequest::Command::Restore)
        && request.snapshotFile.isEmpty()) {
        error = request.command == CliRequest::Command::Snapshot
                    ? QStringLiteral("保存先を -o FILE で指定してください")
                    : QStringLiteral("スナップショットファイルを --snapshot FILE で指定してください");
        return false;
    }
    return true;
}

QString helpText()
{
    return QStringLiteral(
        "使い方: postpark-cli COMMAND [OPTION]...\n"
        "\n"
        "postpark の検索、draft:park、起動時のdraftの保存と復元を、ウィンドウなしで行います。\n"
        "記事の読み方、書き換え方、バックアップはウィンドウとまったく同じです。\n"
        "\n"
        "コマンド:\n"
        "  search [--no-subdirs] DIR...\n"
        "      DIR の *.md を検索し、検索結果の行（::パス と該当行）を UTF-8 で出力します。\n"
        "      読めなかったファイルは標準エラーに出します。\n"
        "      終了ステータス: 記事があれば 0、なければ 1、エラーは 2。\n"
        "  park DIR [--keep PATH]... [--keep-from FILE] [--dry-run]\n"
        "      DIR を検索し、ウィンドウの「draft:park実行」と同じく書き換えます。--keep の記事は\n"
        "      draft 行を削除し、ほかは draft:park にします（--keep がなければすべて削除）。\n"
        "      --keep-from は 1 行に 1 つのパスを書いたファイルです（選択リストと同じ）。\n"
        "      どの記事とも一致しない --keep はエラーで、何も書き換えません。\n"
        "  snapshot DIR -o FILE\n"
        "      DIR を検索し、記事ごとの draft の状態と内容（起動時のdraft）を FILE に保存します。\n"
        "      FILE が - なら標準出力に出します。\n"
        "  restore --snapshot FILE [--dry-run]\n"
        "      記事を FILE を保存したときの内容に 1 バイトも違わず戻します（ウィンドウの\n"
        "      「起動時のdraftに戻す」と同じ）。postpark が最後に書いたあとでほかのプログラムが\n"
        "      変えた記事、書き換えの記録（bak/postpark.journal）やバックアップがない記事は、\n"
        "      draft 行だけを戻し、理由とともに標準エラーに出します。内容の列がない FILE\n"
        "      （以前の版で保存したもの）では draft 行だけを戻します。\n"
        "\n"
        "park と restore は 1 記事 1 行（結果<TAB>パス）を出し、最後に件数を出します。\n"
        "書き換えなかった記事と draft 行だけを戻した記事は、理由とともに標準エラーに出します。\n"
        "--dry-run は同じ行を出し、何も書き換えません。終了ステータス: すべて書き換えたか不要\n"
        "なら 0、書き換えなかった記事か draft 行だけを戻した記事があれば 1、使い方の誤りは 2。\n"
        "\n"
        "オプション:\n"
        "  -h, --help       この説明を表示します\n"
        "  -v, --version    バージョンを表示します\n");
}
