/*
 * Builds the version box from its generated form: the icon scaled to a fixed square, and one label
 * joining the toolkit notice, the name and version, and the maker line.
 */
#include "verupdialog.h"

#include "ui_verupdialog.h"

#include <QIcon>

namespace {

const char kToolkitNotice[] = "<p>このプログラムは Ｑｔライブラリ(LGPL版)を使って開発しています。</p>";
const char kMakerLine[] = "<br>Copyright © 2026 postpark developers";
constexpr int kIconSide = 64;

} // namespace

verupdialog::verupdialog(const QString &name, const QString &version, const QIcon &icon, QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::verupdialog>())
    , m_name(name)
    , m_version(version)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // A missing icon leaves the icon area empty.
    ui->label->setPixmap(icon.pixmap(kIconSide, kIconSide));
    // Name and version are HTML-escaped because the label's text is HTML; the fixed notice and
    // maker line carry their own markup.
    ui->lblVertext->setText(QString::fromUtf8(kToolkitNotice) + name.toHtmlEscaped()
                            + QStringLiteral(" ver %1").arg(version.toHtmlEscaped())
                            + QString::fromUtf8(kMakerLine));
}

verupdialog::~verupdialog() = default;

void verupdialog::on_btnOk_clicked()
{
    // OK rejects, so it gives callers the same result as closing the box.
    reject();
}
