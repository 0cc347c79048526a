#!/usr/bin/env python3
"""Generate a site of Markdown posts for postpark's tests and benchmarks.

Usage: make_site.py SITE_DIR [--files N] [--seed S] [--only-utf8] [--text-dir DIR]

SITE_DIR receives N posts (default 200) in nested folders with Japanese and
ASCII names, plus a fixed set of files a search must leave out, and two
tab-separated tables with a header row, both in UTF-8 with LF line ends.

Which encoding, line break and front matter a post gets follows from its
number alone, so every seed gives the same mix; the seed only chooses the
words, the body lengths and the folders. With N of at least 27 every pairing
of encoding and line break occurs, with N of at least 23 every front-matter
kind. Two kinds of post mislead a detector that looks at the first 4096 bytes
only: with N of at least 39, short UTF-8 and EUC-JP posts with CR or CRLF
line ends that such a detector takes for Shift-JIS; with N of at least 69,
posts in UTF-8, Shift-JIS, EUC-JP and ISO-2022-JP whose first byte beyond
ASCII (or first escape) lies past those bytes. --only-utf8 writes every post
in UTF-8 without a mark and with LF (the form GNU grep reads, for the
benchmark). --text-dir writes the text of each post, line breaks unchanged and
without a mark, in UTF-8 to DIR/<path>.

SITE_DIR/manifest.tsv, one row per post a correct search must list:
  path        relative to SITE_DIR, "/" separators
  encoding    Qt codec name the post is written in: UTF-8, Shift-JIS, EUC-JP,
              ISO-2022-JP, UTF-16LE, UTF-16BE, UTF-32LE, UTF-32BE
  linebreak   LF, CRLF or CR
  bom         1 when the post starts with the encoding's byte-order mark
  draft       parked, drafted or undrafted: the state of the post's last hit
              line that contains "draft:" (parked when it holds "draft:park"),
              undrafted when no hit line contains "draft:"
  hits        comma-separated 1-based numbers of the lines that match
              "^categories:|^draft" as a whole word, ignoring case; lines are
              cut as the search cuts them: at CR in a post whose line breaks
              are CR, else at LF (see lines_of)
  sampleguess the codec that the detection rules pick from the first 4096
              bytes alone when it misreads the post (a short UTF-8 or EUC-JP
              post with CR or CRLF line ends and none of the bytes 0x80,
              0xFD, 0xFE, 0xFF, read as Shift-JIS; a post whose first byte
              beyond ASCII lies past those bytes); empty when it reads the post
              right. A correct reader still reads every post in its own codec
  frontmatter 1 when the first line (cut at the post's own line break) begins
              with "---", the condition for rewriting the second line
  line2       the second line, cut at the post's own line break (empty when
              the post has a single line)
  draftat     number of the last hit line that contains "draft:", 0 if none
  readonly    1 when the post's permissions deny writing

SITE_DIR/skipped.tsv, one row per file or folder a correct search leaves out:
  path        relative to SITE_DIR; a folder ends in "/"
  reason      suffix (no Markdown ending), backup (*.md.bak, bak/*.md.bak.N), binary
              (*.md whose first bytes hold four zero bytes) or excluded (a
              folder named EXCLUDED_FOLDER, left out when the search's folder
              exclusions name it; its posts have no hit lines)
  message     what the search reports: the text that precedes the absolute
              path in its error line (binary) or warning line (excluded);
              empty when the file is passed over silently
"""
import argparse
import os
import random
import re
import stat

EXCLUDED_FOLDER = "除外"

# Codec names as Qt knows them, with Python's codec and byte-order mark.
CODECS = {
    "UTF-8": ("utf-8", b"\xef\xbb\xbf"),
    "Shift-JIS": ("shift_jis", b""),
    "EUC-JP": ("euc_jp", b""),
    "ISO-2022-JP": ("iso2022_jp", b""),
    "UTF-16LE": ("utf-16-le", b"\xff\xfe"),
    "UTF-16BE": ("utf-16-be", b"\xfe\xff"),
    "UTF-32LE": ("utf-32-le", b"\xff\xfe\x00\x00"),
    "UTF-32BE": ("utf-32-be", b"\x00\x00\xfe\xff"),
}
BREAKS = {"LF": "\n", "CRLF": "\r\n", "CR": "\r"}

# Every (encoding, mark) pair with every line break; UTF-16/32 always carry a mark.
FORMS = [(enc, bom, lb)
         for enc, bom in [("UTF-8", 0), ("UTF-8", 1), ("Shift-JIS", 0), ("EUC-JP", 0),
                          ("ISO-2022-JP", 0), ("UTF-16LE", 1), ("UTF-16BE", 1),
                          ("UTF-32LE", 1), ("UTF-32BE", 1)]
         for lb in ["LF", "CRLF", "CR"]]

# Words that every Japanese codec here maps the same way in Python and Qt
# (JIS X 0208 only: no wave dash, minus sign or backslash).
SENTENCES = [
    "今日は朝から晴れていました。", "新しい記事を書きました。", "カテゴリーを整理しています。",
    "週末に写真を撮りに行きました。", "東京の桜が咲き始めました。", "設定ファイルの書き方について。",
    "プログラムの動作を確認します。", "雨の日は家で本を読みます。", "駅前の喫茶店でコーヒーを飲みました。",
    "来月の予定をまとめておきます。", "古い投稿を読み返しました。", "山の上から海が見えました。",
]
# Sentences without the byte 0x80 in UTF-8 and without 0xFD/0xFE in EUC-JP.
PLAIN_SENTENCES = ["今日は晴れ", "新しい記事を書きました", "雨の日は家で本を読みます",
                   "山の上から海が見えました"]
ENGLISH_SENTENCES = ["This post is mostly written in English.", "The weather was fine all day.",
                     "I tried a new recipe for dinner.", "Notes on threads and queues in Qt.",
                     "The train was late again this morning.", "A few photos from the weekend."]
# A detector that samples this many bytes sees only the English part of a late post.
SAMPLE_SIZE = 4096
UNICODE_ONLY = ["𠮷野家でご飯を食べました😀", "髙橋さんから便りが届きました。"]
TITLES = ["春の散歩", "旅の記録", "読書メモ", "週末の料理", "仕事の覚え書き", "Qt notes", "日記"]
CATEGORIES = ["日記", "技術", "旅行", "写真", "料理", "misc"]
FOLDERS = ["posts", "posts/2023", "posts/2024/春", "日記", "日記/2024年/03月", "技術 メモ",
           "技術 メモ/qt/スレッド", "drafts", "about", "a/b/c/d/e/f"]

# Front-matter kinds: (name, lines) with {t} title, {c} category, {v} a draft value.
KINDS = [
    ("draft true", ["---", "draft: true", "title: {t}", "categories: [{c}]", "---"]),
    ("draft false", ["---", "draft: false", "title: {t}", "categories: [{c}]", "---"]),
    ("bare draft key", ["---", "draft:", "title: {t}", "categories: [{c}]", "---"]),
    ("parked", ["---", "draft:park", "title: {t}", "categories: [{c}]", "---"]),
    ("park with a blank", ["---", "draft: park", "title: {t}", "---"]),
    ("no draft line", ["---", "title: {t}", "categories: [{c}]", "---"]),
    ("draft as third line", ["---", "title: {t}", "draft: true", "categories: [{c}]", "---"]),
    ("draft below the front matter", ["---", "title: {t}", "categories: [{c}]", "---", "", "draft: true"]),
    ("capital Draft", ["---", "Draft: true", "title: {t}", "---"]),
    ("drafts key", ["---", "drafts: yes", "categories: [{c}]", "---"]),
    ("draft then park", ["---", "draft: true", "title: {t}", "draft:park", "---"]),
    ("park then draft", ["---", "draft:park", "title: {t}", "draft: true", "---"]),
    ("no front matter", ["# {t}"]),
    ("four hyphens", ["----", "draft: true", "title: {t}", "----"]),
    ("draft inside categories", ["---", "title: {t}", "categories: draft: {c}", "---"]),
    ("blank before hyphens", [" ---", "draft: true", "title: {t}", "---"]),
    ("empty first line", ["", "---", "draft: true", "title: {t}", "---"]),
    ("drafting key", ["---", "drafting: no", "categories: [{c}]", "---"]),
    ("indented draft", ["---", "  draft: true", "categories: [{c}]", "---"]),
    ("Japanese draft value", ["---", "draft: {v}", "title: {t}", "categories: [{c}]", "---"]),
    ("upper-case CATEGORIES", ["---", "draft: true", "CATEGORIES: [{c}]", "---"]),
    ("only categories", ["categories: [{c}]", "title: {t}"]),
    ("draft line only", ["---", "draft:"]),
]

HIT = re.compile(r"\b^categories:|^draft\b", re.IGNORECASE)


def lines_of(text, lb):
    """The lines as the search reads them: cut at CR in a post whose line breaks
    are CR, else at LF; the other of the two is dropped."""
    if lb == "CR":
        return text.replace("\n", "").split("\r")
    return text.replace("\r", "").split("\n")


def hit_lines(lines):
    """Numbers of the lines a search reports."""
    return [n for n, line in enumerate(lines, 1) if line and HIT.search(line)]


def draft_state(lines, hits):
    draft_at = max((n for n in hits if "draft:" in lines[n - 1]), default=0)
    if not draft_at:
        return "undrafted", 0
    return ("parked" if "draft:park" in lines[draft_at - 1] else "drafted"), draft_at


def looks_like_utf8(sample):
    """The detector's lead/continuation test; a character cut off at the end passes."""
    i = 0
    while i < len(sample):
        b = sample[i]
        size = (1 if b < 0x80 else 0 if b < 0xC0 else 2 if b < 0xE0 else 3 if b < 0xF0
                else 4 if b < 0xF8 else 5 if b < 0xFC else 6 if b < 0xFE else 0)
        if not size or any(c & 0xC0 != 0x80 for c in sample[i + 1:i + size]):
            return False
        i += size
    return True


def signless(word):
    """True when neither the UTF-8 nor the EUC-JP form of `word` holds one of the
    bytes that make the detection test a short sample."""
    return not any(b in word.encode(codec)
                   for codec in ("utf-8", "euc_jp") for b in b"\x80\xfd\xfe\xff")


def sample_codec(data, has_mark, encoding, check_size=SAMPLE_SIZE, detect_size=2048):
    """The codec the detection rules pick from a post's first bytes alone, with
    the default settings."""
    if has_mark:
        return encoding
    sample = data[:check_size]
    crs, lfs = sample.count(b"\r"), sample.count(b"\n")
    lf = lfs > 2 * crs
    high = any(b >= 0x80 for b in sample)
    if not high:
        return "ISO-2022-JP" if b"\x1b" in sample else ("UTF-8" if lf else "Shift-JIS")
    if len(sample) > detect_size or lf or any(b in sample for b in b"\x80\xfd\xfe\xff"):
        if not any(0x7F <= b <= 0x8D or 0x90 <= b <= 0xA0 for b in sample):
            return "EUC-JP"
        if looks_like_utf8(sample):
            return "UTF-8"
    return "Shift-JIS"


class Site:
    def __init__(self, root, rng, text_dir):
        self.root, self.rng, self.text_dir = root, rng, text_dir
        self.manifest, self.skipped = [], []

    def write(self, rel, data):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def post(self, i, only_utf8):
        rng = self.rng
        encoding, bom, lb = ("UTF-8", 0, "LF") if only_utf8 else FORMS[i % len(FORMS)]
        kind, template = KINDS[i % len(KINDS)]
        # A quarter of the short UTF-8/EUC-JP posts with CR or CRLF ends are
        # built so that their first bytes alone read as Shift-JIS; the rest
        # carry a byte that rules it out.
        trap_form = encoding in ("UTF-8", "EUC-JP") and not bom and lb != "LF"
        trap = trap_form and (i // len(FORMS)) % 4 == 1
        # Another quarter of the posts without a mark (UTF-8, Shift-JIS,
        # EUC-JP, ISO-2022-JP) begin with a long English part: their first
        # byte beyond ASCII, or first escape, lies past the sample.
        late = not only_utf8 and not bom and (i // len(FORMS)) % 4 == 2
        unicode_form = encoding.startswith("UTF")
        if trap:
            values = {"t": rng.choice([t for t in TITLES if signless(t)]),
                      "c": rng.choice([c for c in CATEGORIES if signless(c)]), "v": "下書き"}
            body = [rng.choice(PLAIN_SENTENCES) for _ in range(rng.randint(1, 6))]
        elif late:
            values = {"t": "Note %d" % i, "c": "misc", "v": "yes"}
            body = self.late_body(unicode_form)
        else:
            values = {"t": rng.choice(TITLES), "c": rng.choice(CATEGORIES), "v": "下書き"}
            body = self.body(i, unicode_form)
            if trap_form:
                body[0] += "対応しました。"  # 。 has 0x80 in UTF-8, 応 0xFE in EUC-JP
        lines = [line.format(**values) for line in template] + body
        ending = [1, 1, 1, 0, 2][i % 5]  # mostly one final break, some none, some two
        text = BREAKS[lb].join(lines) + BREAKS[lb] * ending
        codec, mark = CODECS[encoding]
        data = (mark if bom else b"") + text.encode(codec)
        sample = data[:SAMPLE_SIZE]
        if late and (len(data) <= SAMPLE_SIZE or any(b >= 0x80 or b == 0x1B for b in sample)):
            raise SystemExit("post %d: its first bytes beyond ASCII are not past the sample" % i)

        name = rng.choice(["post-%05d.md", "記事-%05d.md", "my post %05d.md", "note-%05d.MD"]) % i
        rel = "%s/%s" % (FOLDERS[rng.randrange(len(FOLDERS))], name)
        path = self.write(rel, data)
        readonly = i % 37 == 5
        if readonly:
            os.chmod(path, stat.S_IRUSR | stat.S_IRGRP | stat.S_IROTH)
        if self.text_dir:
            out = os.path.join(self.text_dir, rel)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            with open(out, "w", encoding="utf-8", newline="") as f:
                f.write(text)

        guess = sample_codec(data, bool(bom), encoding)
        misread = data[len(mark) if bom else 0:].decode(CODECS[guess][0], errors="replace") != text
        if trap and (not misread or guess != "Shift-JIS") or misread and not (trap or late):
            raise SystemExit("%s: its first bytes read %s as %s" % (rel, encoding, guess))
        lines = lines_of(text, lb)
        hits = hit_lines(lines)
        state, draft_at = draft_state(lines, hits)
        own = text.split(BREAKS[lb])
        line2 = own[1] if len(own) > 1 else ""
        self.manifest.append([rel, encoding, lb, str(bom), state, ",".join(map(str, hits)),
                              guess if misread else "", str(int(own[0].startswith("---"))), line2,
                              str(draft_at), str(int(readonly))])

    def late_body(self, unicode_form):
        """English lines past the sample, then Japanese ones with a hit line among them."""
        rng = self.rng
        lines, size = [], 0
        while size < SAMPLE_SIZE + 200:
            lines.append(" ".join(rng.choice(ENGLISH_SENTENCES) for _ in range(rng.randint(1, 4))))
            size += len(lines[-1]) + 2
        words = SENTENCES + (UNICODE_ONLY if unicode_form else [])
        japanese = [rng.choice(words) for _ in range(rng.randint(2, 6))]
        japanese.insert(rng.randint(0, len(japanese)), "categories: と書いた行も拾われます")
        return lines + japanese

    def body(self, i, unicode_form):
        rng = self.rng
        # Every tenth post is long enough that the detection samples only its start.
        count = rng.randint(60, 150) if i % 10 == 3 else rng.randint(2, 30)
        lines = []
        for _ in range(count):
            roll = rng.random()
            if roll < 0.05:
                lines.append("categories: と書いた行も拾われます")
            elif roll < 0.08:
                lines.append("Draft of the next post")
            elif roll < 0.12:
                lines.append("")
            elif roll < 0.16 and unicode_form:
                lines.append(rng.choice(UNICODE_ONLY))
            else:
                lines.append("".join(rng.choice(SENTENCES) for _ in range(rng.randint(1, 4))))
        return lines

    def leftovers(self):
        """Files and a folder the walk must leave out, the same on every site."""
        # A PNG header: its size field holds four zero bytes in a row.
        png = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x01\x00\x00\x00\x00\xc8"
        fm = "---\ndraft: true\ncategories: [日記]\n---\n本文\n".encode("utf-8")
        for rel, reason, message, data in [
            ("posts/notes.txt", "suffix", "", fm),
            ("posts/README.mdx", "suffix", "", fm),
            ("日記/画像.png", "suffix", "", png),
            ("posts/post.md.bak", "backup", "", fm),
            ("posts/bak/post.md.bak.1", "backup", "", fm),
            ("posts/壊れた画像.md", "binary", "Error Binary File:", png + bytes(range(256)) * 4),
        ]:
            self.write(rel, data)
            self.skipped.append([rel, reason, message])
        # Posts without hit lines, so that a search without exclusions agrees with grep.
        for n in range(3):
            self.write("%s/sub/post-%d.md" % (EXCLUDED_FOLDER, n), "# 除外\n本文\n".encode("utf-8"))
        self.skipped.append([EXCLUDED_FOLDER + "/", "excluded", "Warning exclution folder:"])

    def save_tables(self):
        write_table(os.path.join(self.root, "manifest.tsv"),
                    ["path", "encoding", "linebreak", "bom", "draft", "hits", "sampleguess",
                     "frontmatter", "line2", "draftat", "readonly"], self.manifest)
        write_table(os.path.join(self.root, "skipped.tsv"), ["path", "reason", "message"], self.skipped)


def write_table(path, header, rows):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for row in [header] + rows:
            if any("\t" in cell or "\n" in cell or "\r" in cell for cell in row):
                raise SystemExit("%s: a cell holds a tab or line break: %r" % (path, row))
            f.write("\t".join(row) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("site_dir")
    parser.add_argument("--files", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--only-utf8", action="store_true")
    parser.add_argument("--text-dir")
    args = parser.parse_args()
    os.makedirs(args.site_dir, exist_ok=True)
    site = Site(args.site_dir, random.Random(args.seed), args.text_dir)
    for i in range(args.files):
        site.post(i, args.only_utf8)
    site.leftovers()
    site.save_tables()


if __name__ == "__main__":
    main()
