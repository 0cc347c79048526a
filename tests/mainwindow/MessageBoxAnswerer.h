#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

/// Answers every message box that opens while it lives with `answer`, and
/// keeps the title, text and icon of each.
class MessageBoxAnswerer : public QObject
{
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton answer) : m_answer(answer)
    {
        connect(&m_poll, &QTimer::timeout, this, &MessageBoxAnswerer::answerOpenBox);
        m_poll.start(10);
    }

    QStringList titles;
    QStringList texts;
    QList<QMessageBox::Icon> icons;

private:
    void answerOpenBox()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            titles << box->windowTitle();
            texts << box->text();
            icons << box->icon();
            QTest::mouseClick(box->button(m_answer), Qt::LeftButton);
        }
    }

    QMessageBox::StandardButton m_answer;
    QTimer m_poll;
};
