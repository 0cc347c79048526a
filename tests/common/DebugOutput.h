#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

/// Holds every debug message sent to the toolkit's output while it lives, so
/// that a test can tell that a step printed no trace. Warnings pass on: the
/// offscreen platform gives some of its own.
class DebugOutput
{
public:
    DebugOutput()
    {
        held().clear();
        previous() = qInstallMessageHandler(&DebugOutput::hold);
    }
    ~DebugOutput() { qInstallMessageHandler(previous()); }
    DebugOutput(const DebugOutput &) = delete;
    DebugOutput &operator=(const DebugOutput &) = delete;

    /// Every debug message so far, each after its category.
    QStringList messages() const { return held(); }

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QStringList &held()
    {
        static QStringList messages;
        return messages;
    }
    static void hold(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtDebugMsg) {
            if (previous())
                previous()(type, context, message);
            return;
        }
        held().append(QLatin1String(context.category) + QLatin1String(": ") + message);
    }
};
