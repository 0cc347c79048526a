#pragma once

#include <QString>

/// True when the subfolder `name` of `parent` (a path ending in "/") is one
/// that holds no posts, whatever the site: a version control's store (.git),
/// installed packages (node_modules), or a generator's output (public, _site) beside that generator's
/// configuration file. The walk passes over them unless asked not to; the
/// user's own exclusions ("excusiondir") are a list apart.
bool holdsNoPosts(const QString &parent, const QString &name);
