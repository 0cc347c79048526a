#pragma once

#include "GrepEditor.h"

#include <QStringList>

/// The selection list below the panes: an editor of the result kind that the
/// form can create with just a parent, as generated form code does.
class SelectionListEdit : public GrepEditor
{
public:
    explicit SelectionListEdit(QWidget *parent) : GrepEditor(true, parent) {}

    /// The list's lines exactly as held: toPlainText() would turn no-break
    /// spaces into blanks and line separators into line feeds.
    QStringList lines() const;
};
