#!/usr/bin/env python3
"""Keeps the user guide and the man pages true to the programs.

  check_docs.py SOURCE_DIR APP_DIR

Fails, one line per finding, when:
- a message the program can show is missing from the guide's table of messages
  (docs/el/odigos.md, the section marked <a id="minimata">), or a text the window shows is
  missing from the guide altogether;
- a link or a picture in the guide, the README or docs/dev/ leads nowhere;
- an option that a program's --help lists is missing from its man page (English and Greek), or a
  Greek man page is not the ASCII form of its UTF-8 source (scripts/man-ascii).

The texts come from the code itself, never from a list kept by hand, so a text rewritten in the
code fails here until the guide says it too. Which texts:
- every string literal with a letter in a file of texts: a file named *Texts.cpp, or one beside
  a header of its name and "Texts.h" that has no source of its own (casio/CasioStatus.cpp beside
  casio/CasioStatusTexts.h);
- every string literal whose first letter is Greek in the product's other source files and in
  the window's file of texts (ui/), every top folder with a CMakeLists.txt but tests/, bench/,
  fuzz/ and emulator/.
Of these, the texts of the files of texts and the sentences (a line break, or three words or
more with a full stop at the end or before a space) must stand in one row of the messages table; the rest (captions,
tooltips, the strip's words) anywhere in the guide. A text is cut at its placeholders (%1) and
line breaks; each piece with two letters or more must be there, where the guide writes "…" for
a placeholder. The audit report's own words (readout/AuditReport.cpp, report/) are on paper,
not messages, and are left out.
"""
import pathlib
import re
import subprocess
import sys
import unicodedata

# Folders that are no part of the programs a user runs: tests, benchmarks, fuzz targets and the
# emulated printer (a tool whose own texts are English).
NOT_PRODUCT_DIRS = {"tests", "bench", "fuzz", "emulator"}
NOT_MESSAGES = {"readout/AuditReport.cpp", "readout/AuditReport.h"}
GUIDE = "docs/el/odigos.md"
PROGRAMS = ["korvalen", "korvalen-read", "korvalen-emu"]

failures = []


def fail(text):
    failures.append(text)
    print("check_docs: " + text)


# --- string literals of C++ source --------------------------------------------------------

ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def literals(source):
    """The string literals of `source`, adjacent ones joined; comments, chars and the names of
    included files skipped."""
    source = re.sub(r"^\s*#\s*include[^\n]*", "", source, flags=re.M)
    found = []
    i, n = 0, len(source)
    current = None  # the text of a run of adjacent literals
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            i = source.find("\n", i)
            i = n if i < 0 else i
            continue
        if source.startswith("/*", i):
            end = source.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        if c == "'" and not (i > 0 and (source[i - 1].isalnum())):
            # A char literal ('x', '\''); a digit separator (1'000) is left alone.
            j = i + 1
            while j < n and source[j] != "'":
                j += 2 if source[j] == "\\" else 1
            i = j + 1
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', source[i:i + 40])
        if raw and (i == 0 or not (source[i - 1].isalnum() or source[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            start = i + raw.end()
            end = source.find(close, start)
            text = source[start:end]
            current = text if current is None else current + text
            i = end + len(close)
            continue
        if c == '"':
            j = i + 1
            text = []
            while j < n and source[j] != '"':
                if source[j] == "\\" and j + 1 < n:
                    nxt = source[j + 1]
                    if nxt == "x":
                        digits = re.match(r"[0-9a-fA-F]+", source[j + 2:])
                        text.append(chr(int(digits.group(0), 16)) if digits else "x")
                        j += 2 + (len(digits.group(0)) if digits else 0)
                        continue
                    text.append(ESCAPES.get(nxt, nxt))
                    j += 2
                    continue
                text.append(source[j])
                j += 1
            joined = "".join(text)
            current = joined if current is None else current + joined
            i = j + 1
            continue
        if not c.isspace() and current is not None:
            # A literal's prefix (u8"...") is no end of the run; anything else is.
            if not (c in "uUL8" and i + 1 < n and source[i + 1] in '"8'):
                found.append(current)
                current = None
        i += 1
    if current is not None:
        found.append(current)
    return found


def is_greek_letter(c):
    return c.isalpha() and "GREEK" in unicodedata.name(c, "")


def first_letter(text):
    for c in text:
        if c.isalpha():
            return c
    return ""


def letter_count(text):
    return sum(1 for c in text if c.isalpha())


def without_access_keys(text):
    """`text` as the user sees it: a menu's or a button's "&" before its access key is not shown;
    "&&" is a literal "&"."""
    return re.sub(r"&(&|(?=\w))", lambda m: m.group(1), text)


def pieces(text):
    """The parts of `text` between its placeholders and line breaks that have two letters."""
    parts = re.split(r"%\d+|\r?\n", without_access_keys(text))
    return [" ".join(p.split()) for p in parts if letter_count(p) >= 2]


def is_sentence(text):
    body = text.rstrip()
    words = len(body.split())
    return "\n" in text or (words >= 3 and (body.endswith(".") or ". " in body))


def is_texts_file(path):
    # A header of texts with a source of its own (archive/ArchiveTexts.cpp) leaves the file of
    # its stem (archive/Archive.cpp) an ordinary source.
    return path.name.endswith("Texts.cpp") or (
        path.with_name(path.stem + "Texts.h").exists()
        and not path.with_name(path.stem + "Texts.cpp").exists())


def product_dirs(root):
    """The library and program folders: those with a CMakeLists.txt, a new layer included."""
    return [d for d in sorted(root.iterdir())
            if d.is_dir() and (d / "CMakeLists.txt").exists() and d.name not in NOT_PRODUCT_DIRS
            and not d.name.startswith("build")]


def shown_texts(root):
    """(table texts, anywhere texts): lists of (source file, text)."""
    table, anywhere = [], []
    for folder in product_dirs(root):
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            relative = path.relative_to(root).as_posix()
            if relative in NOT_MESSAGES:
                continue
            texts_file = is_texts_file(path)
            for text in literals(path.read_text(encoding="utf-8")):
                if not pieces(text):
                    continue
                # The window's file of texts holds its captions, file types and the strip's
                # words beside its messages: they are sorted as in any other source file.
                if texts_file and path.suffix == ".cpp" and folder.name != "ui":
                    table.append((relative, text))
                elif is_greek_letter(first_letter(text)):
                    (table if is_sentence(text) else anywhere).append((relative, text))
    return table, anywhere


# --- the guide ----------------------------------------------------------------------------

MARK = re.compile(r'<a id="([^"]+)"></a>')


def plain(text):
    text = MARK.sub("", text)
    text = re.sub(r"<br\s*/?>", "\n", text)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = text.replace("**", "").replace("`", "").replace("\\|", "|").replace("\\*", "*")
    return text


def normalized(text):
    return " ".join(text.split())


def message_rows(guide):
    """The first cells of the rows of the messages table, as plain text."""
    start = guide.find('<a id="minimata">')
    if start < 0:
        fail(f'{GUIDE}: no section marked <a id="minimata"> (the table of messages)')
        return []
    end = guide.find("\n## ", start)
    section = guide[start:end if end > 0 else len(guide)]
    rows = []
    for line in section.splitlines():
        if line.startswith("|") and MARK.search(line):
            cells = re.split(r"(?<!\\)\|", line)
            rows.append(normalized(plain(cells[1])))
    return rows


def check_messages(root):
    guide = (root / GUIDE).read_text(encoding="utf-8")
    rows = message_rows(guide)
    whole = normalized(plain(guide))
    table, anywhere = shown_texts(root)
    if len(table) < 10:
        fail(f"only {len(table)} message texts found in the code: the extraction is broken")
    for source, text in table:
        wanted = pieces(text)
        if not any(all(piece in row for piece in wanted) for row in rows):
            fail(f"{source}: the message {text!r} has no row in the table of messages of {GUIDE}")
    for source, text in anywhere:
        for piece in pieces(text):
            if piece not in whole:
                fail(f"{source}: the text {text!r} is nowhere in {GUIDE} ({piece!r})")


# --- links and pictures -------------------------------------------------------------------

def github_slug(heading):
    heading = MARK.sub("", heading).strip().lower()
    heading = re.sub(r"[^\w\- ]", "", heading)
    return heading.replace(" ", "-")


def check_links(root):
    documents = [root / GUIDE, root / "README.md"] + sorted((root / "docs").rglob("*.md"))
    for document in dict.fromkeys(documents):
        if not document.exists():
            fail(f"{document.relative_to(root)} is missing")
            continue
        text = document.read_text(encoding="utf-8")
        # Code blocks and spans hold no links.
        prose = re.sub(r"```.*?```", "", text, flags=re.S)
        prose = "\n".join(l for l in prose.splitlines() if not l.startswith("    "))
        prose = re.sub(r"`[^`\n]*`", "", prose)
        marks = MARK.findall(text)
        for duplicate in sorted({m for m in marks if marks.count(m) > 1}):
            fail(f"{document.relative_to(root)}: the mark {duplicate!r} is set twice")
        anchors = set(marks) | {github_slug(h) for h in re.findall(r"^#+ (.*)$", text, re.M)}
        for target in re.findall(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)", prose):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, fragment = target.partition("#")
            where = document.relative_to(root)
            if path:
                resolved = (document.parent / path).resolve()
                if not resolved.exists():
                    fail(f"{where}: the link or picture {target!r} leads to no file")
                    continue
                if fragment and resolved.suffix == ".md":
                    other = resolved.read_text(encoding="utf-8")
                    if fragment not in set(MARK.findall(other)) | {
                            github_slug(h) for h in re.findall(r"^#+ (.*)$", other, re.M)}:
                        fail(f"{where}: the link {target!r} leads to no place in its file")
            elif fragment not in anchors:
                fail(f"{where}: the link {target!r} leads to no place in the document")


# --- man pages ----------------------------------------------------------------------------

def help_options(program):
    result = subprocess.run([str(program), "--help"], capture_output=True, text=True,
                            env={"PATH": "/usr/bin:/bin", "QT_QPA_PLATFORM": "offscreen"},
                            timeout=60)
    if result.returncode != 0:
        fail(f"{program.name} --help ended with status {result.returncode}")
        return []
    # An option starts its line after two spaces; deeper lines are its description.
    options = list(dict.fromkeys(
        re.findall(r"^  (?:-\w, )?(--[a-z][a-z0-9-]*)", result.stdout, re.M)))
    if not options:
        fail(f"{program.name} --help lists no options")
    return options


def ascii_man(text):
    return "".join(c if ord(c) < 128 else "\\[u%04X]" % ord(c) for c in text)


def check_man_pages(root, app_dir):
    for name in PROGRAMS:
        options = help_options(app_dir / name)
        pages = [root / "packaging" / f"{name}.1", root / "packaging" / "el" / f"{name}.1"]
        for page in pages:
            if not page.exists():
                fail(f"{page.relative_to(root)} is missing")
                continue
            text = page.read_text(encoding="ascii", errors="replace")
            if any(ord(c) > 127 for c in page.read_text(encoding="utf-8", errors="replace")):
                fail(f"{page.relative_to(root)} is not ASCII: write Greek as \\[uXXXX]")
            dashes = text.replace("\\-", "-")
            for option in options:
                if not re.search(re.escape(option) + r"(?![\w-])", dashes):
                    fail(f"{page.relative_to(root)} lacks {option}, which {name} --help lists")
        source = root / "packaging" / "el" / f"{name}.1.utf8"
        greek = root / "packaging" / "el" / f"{name}.1"
        if source.exists() and greek.exists():
            if ascii_man(source.read_text(encoding="utf-8")) != greek.read_text(encoding="ascii"):
                fail(f"{greek.relative_to(root)} is not scripts/man-ascii's output of its .utf8 "
                     "source: run scripts/man-ascii")
        elif not source.exists():
            fail(f"{source.relative_to(root)} is missing")


def synopsis(text):
    """The lines between a page's second and third section headings: its synopsis, with the
    placeholders in quotes left out, for those are words of the page's language."""
    sections = re.split(r"^\.SH .*$", text, flags=re.M)
    return re.sub(r'"[^"]*"', '""', sections[2].strip()) if len(sections) > 2 else ""


def long_options(text):
    return set(re.findall(r"--[a-z][a-z-]*[a-z]", text.replace("\\-", "-")))


def check_man_pages_agree(root):
    """The English and the Greek page of a program show the same synopsis and options."""
    for name in PROGRAMS:
        english = root / "packaging" / f"{name}.1"
        greek = root / "packaging" / "el" / f"{name}.1.utf8"
        if not english.exists() or not greek.exists():
            continue
        english_text = english.read_text(encoding="utf-8")
        greek_text = greek.read_text(encoding="utf-8")
        if synopsis(english_text) != synopsis(greek_text):
            fail(f"{name}: the synopses of {english.relative_to(root)} and "
                 f"{greek.relative_to(root)} differ")
        only = long_options(english_text) ^ long_options(greek_text)
        if only:
            fail(f"{name}: options in one man page and not the other: {sorted(only)}")


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    root, app_dir = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2]).resolve()
    check_messages(root)
    check_links(root)
    check_man_pages(root, app_dir)
    check_man_pages_agree(root)
    if failures:
        print(f"check_docs: {len(failures)} finding(s)")
        return 1
    print("check_docs: the guide, its links and the man pages agree with the code")
    return 0


if __name__ == "__main__":
    sys.exit(main())
