#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QIcon;

namespace Ui {
class verupdialog;
}

/// The modal "Version" box: the program's icon, a note on the toolkit, the
/// program's name and version and who made it. Every way out rejects it.
class verupdialog : public QDialog
{
    Q_OBJECT

public:
    verupdialog(const QString &name, const QString &version, const QIcon &icon, QWidget *parent = nullptr);
    ~verupdialog() override;

    QString name() const { return m_name; }
    QString version() const { return m_version; }

private slots:
    void on_btnOk_clicked();

private:
    std::unique_ptr<Ui::verupdialog> ui;
    QString m_name;
    QString m_version;
};
