#pragma once

#include <QString>

/// The site generator whose reading of a post's front matter a site format follows.
enum class SiteGenerator {
    Hugo,   // YAML ("---") or TOML ("+++"); keys in any case; true as Go's yaml.v2 and strconv read it
    Jekyll, // YAML only, closed by "---" or "..."; keys as written; YAML 1.1 booleans
};

enum class FrontMatterSyntax { Yaml, Toml };

/// A post's front matter as its generator reads it, and the top-level key that
/// holds its draft state: offsets into the decoded text it was read from.
struct FrontMatterRead
{
    enum Kind {
        Absent,     // no front matter: the text does not open with a fence its generator knows
        Read,       // read whole; `keyFound` tells whether the key is there
        Unreadable, // the generator would fail on it, or could read its key other than this program writes it
    };
    Kind kind = Absent;
    FrontMatterSyntax syntax = FrontMatterSyntax::Yaml;
    int firstLine = 0; // where the line after the opening fence starts

    bool keyFound = false;
    int valueStart = 0;      // the key's value, on the key's own line
    int valueEnd = 0;        // empty for a key without a value
    int lineEnd = 0;         // where the key line's content ends, before its line break
    bool onlyComment = true; // after the value the line holds blanks and at most a comment
    QString comment;         // that comment's text after "#", trimmed
    bool valueTrue = false;  // the value as the generator reads a boolean (Jekyll: anything but false is true)
};

/// Reads the front matter of `text` (decoded, without its byte-order mark) as
/// `generator` does, with a parser, and finds the top-level key `key` in it:
/// never a nested key, a line inside a multi-line value or a TOML table, nor a
/// line of the body.
FrontMatterRead readFrontMatter(const QString &text, const char *key, SiteGenerator generator);
