#pragma once

#include "GrepEditor.h"

#include <QFont>
#include <QPalette>
#include <QString>
#include <QtTest>

#include <memory>

/// A monospaced font, so that tab stops and marks fall on whole blanks.
inline QFont monoFont(qreal pointSize)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(pointSize);
    return font;
}

/// An editor on a black page with white text, so that marks and the
/// underline stand out by colour; shown and exposed, or null.
inline std::unique_ptr<GrepEditor> shownEditor(bool resultKind, const QString &text)
{
    auto editor = std::make_unique<GrepEditor>(resultKind);
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::white);
    editor->setPalette(palette);
    editor->setPlainText(text);
    editor->resize(480, 240);
    editor->show();
    if (!QTest::qWaitForWindowExposed(editor.get()))
        return nullptr;
    return editor;
}
