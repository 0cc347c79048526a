#include "NonPostFolders.h"

#include <QFileInfo>
#include <QLatin1String>

namespace {

// Never a site's own content, wherever they are.
const char *const kAlwaysSkipped[] = {".git", "node_modules"};

// A generator's output: copies of the posts as pages. A folder of these names
// elsewhere may be the user's own, so each is skipped only beside a file the
// generators that write it are configured by.
const char *const kOutputFolders[] = {"public", "_site"};
const char *const kGeneratorConfigurations[] = {
    "hugo.toml",  "hugo.yaml",   "hugo.yml",   "hugo.json",    "config.toml",   "config.yaml",
    "config.yml", "config.json", "_config.yml", "_config.yaml", "_config.toml", ".eleventy.js",
    "eleventy.config.js", "eleventy.config.mjs", "eleventy.config.cjs",
};

} // namespace

bool holdsNoPosts(const QString &parent, const QString &name)
{
    for (const char *skipped : kAlwaysSkipped) {
        if (name == QLatin1String(skipped))
            return true;
    }
    for (const char *output : kOutputFolders) {
        if (name != QLatin1String(output))
            continue;
        for (const char *configuration : kGeneratorConfigurations) {
            if (QFileInfo::exists(parent + QLatin1String(configuration)))
                return true;
        }
    }
    return false;
}
