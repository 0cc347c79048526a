#pragma once

#include "GrepEditor.h"

/// The selection list below the panes: an editor of the result kind that the
/// form can create with just a parent, as generated form code does.
class SelectionListEdit : public GrepEditor
{
public:
    explicit SelectionListEdit(QWidget *parent) : GrepEditor(true, parent) {}
};
