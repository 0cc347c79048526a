#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>

/// The draft state a search found a post in. Unreadable: its front matter
/// cannot be read as its site's generator reads it, or the generator could read
/// its draft state other than this program writes it; such a post is left alone.
enum class DraftState { Undrafted, Drafted, Parked, Unreadable };

struct SiteFormatRules;

/// How a site marks its drafts, the one owner of the draft rules: what the
/// search looks for, how a post's state is read from a hit line, what a park,
/// a keep and a restore write (RewriteMode), and the words that name each
/// state. A small value, handed to the search, the snapshot, the rewrite, the
/// window and the command line as they are handed their settings. The
/// default is the program's own format: a draft line after an opening "---",
/// "draft:park" for a parked post.
class SiteFormat
{
public:
    SiteFormat();

    /// The format called `name` (see names()); false when there is none.
    static bool named(const QString &name, SiteFormat &format);
    /// Every format, the default first, and their names.
    static QVector<SiteFormat> all();
    static QStringList names();

    QString name() const;
    bool operator==(const SiteFormat &other) const { return m_rules == other.m_rules; }
    bool operator!=(const SiteFormat &other) const { return m_rules != other.m_rules; }

    /// The regular expression the search looks for (matched as whole words,
    /// ignoring case): the lines of a post that hold its categories and its
    /// draft state.
    QString searchExpression() const;

    /// The state a hit line's text tells (Undrafted when it tells none).
    DraftState stateOfHit(QStringView hitText) const;
    /// True for a hit line that is the key line of a format that reads
    /// front matter, as written at the top level, whatever state it tells.
    bool isKeyLine(QStringView hitText) const;
    /// The state of the post `text` (decoded, no byte-order mark) as its
    /// generator reads its front matter; Undrafted in the default format,
    /// whose state the hit lines tell.
    DraftState stateOfPost(const QString &text) const;
    /// True for the formats that keep the draft state in a front matter key,
    /// whose park takes every post with front matter.
    bool readsFrontMatter() const;

    /// `text` with its draft state written as `mode` (RewriteMode) says, cut
    /// into lines as the file's `lineBreak` says; nothing else changes, apart
    /// from the end of the text in the default format (see rewriteDraftLine).
    /// Null when the post's state is Unreadable (stateOfPost), or the
    /// rewritten front matter would not be read in the state asked.
    QString rewrite(const QString &text, const QString &lineBreak, int mode) const;

    /// rewrite() for a restore that could not give the post its start-up
    /// bytes back, in `mode`: in the formats that read front matter, the key
    /// line the post held at start-up, `startupLine` (the snapshot's hit
    /// line; empty when it had none), is put back, and the line a park
    /// inserted is removed, so that the author's spelling and alignment come
    /// back. The default format follows its restore modes.
    QString restore(const QString &text, const QString &lineBreak, int mode, const QString &startupLine) const;

    /// The words of a state in the snapshot file and the messages: the line a
    /// drafted or parked post holds, "none" for an undrafted one, "unreadable"
    /// for one left alone.
    QString stateWord(DraftState state) const;
    /// The state named `word` (stateWord); false when none is.
    bool stateNamed(QStringView word, DraftState &state) const;
    /// What a keep does to a post, in the words of the tally.
    QString keepWords() const;
    /// The files the window's status bar names as likely signs of this
    /// format in a searched folder; none for the default.
    QStringList signFiles() const;

private:
    explicit SiteFormat(const SiteFormatRules *rules);

    const SiteFormatRules *m_rules;
};
