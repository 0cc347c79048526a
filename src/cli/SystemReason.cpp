/*
 * Maps the common error numbers to fixed reasons in Japanese, with numbers that mean the same to
 * the user sharing one reason, and hands any other number to the C library's own text.
 */
#include "SystemReason.h"

#include <QString>

#include <cerrno>
#include <cstring>

QString systemReason(int error)
{
    switch (error) {
    // Both are a refusal of permission as the user sees it, so they share one reason.
    case EACCES:
    case EPERM:
        return QStringLiteral("権限がありません");
    case ENOENT:
        return QStringLiteral("ありません");
    case ENOTDIR:
        return QStringLiteral("途中がフォルダではありません");
    case EISDIR:
        return QStringLiteral("フォルダです");
    case EIO:
        return QStringLiteral("入出力エラーです");
    case ELOOP:
        return QStringLiteral("シンボリックリンクが多すぎます");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("開いているファイルが多すぎます");
    case ENOSPC:
        return QStringLiteral("ディスクに空きがありません");
    case EDQUOT:
        return QStringLiteral("ディスクの割り当てを超えています");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます");
    case EPIPE:
        return QStringLiteral("読み手がいなくなりました");
    case EINTR:
        return QStringLiteral("シグナルで中断しました");
    case EBADF:
        return QStringLiteral("閉じられています");
    case ENXIO:
        return QStringLiteral("デバイスがありません");
    default:
        // strerror gives its text in the locale's encoding, so it is read with fromLocal8Bit
        // rather than as UTF-8.
        return QString::fromLocal8Bit(std::strerror(error));
    }
}
