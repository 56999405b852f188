"""Checks the README and the pages of docs/ against the tree they describe.

    check_docs.py links ROOT
        Every relative link of ROOT/README.md and ROOT/docs/*.md names a file or
        folder that exists, and an anchor (#name) names a heading of the page it
        points to; every file under ROOT/docs/ is reachable from the README,
        directly or through pages it links.

    check_docs.py tables ROOT TOOL
        The tables that restate something the build holds say what it holds:
        the fuzz targets against the list in ROOT/fuzz/CMakeLists.txt, the
        layers and their allowed includes against ROOT/src/layers.txt, the
        hosts and the layers they may include against ROOT/src/hosts.txt, the
        output formats against the --format choices of `TOOL add --help`.
        The files are read when the test runs, so a changed list fails it until
        the page follows.

Each finding is one line `PAGE: message`; the exit status is 1 if there is any.
"""

import os
import re
import subprocess
import sys

LINK = re.compile(r"!?\[([^\]]*)\]\(([^)\s]+)\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


def prose_lines(text):
    """The lines outside fenced code blocks, with inline code spans blanked."""
    fenced = False
    for number, line in enumerate(text.split("\n"), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if not fenced:
            yield number, re.sub(r"`[^`]*`", "x", line)


def slug(heading):
    """The anchor GitHub gives a heading: lower case, punctuation dropped,
    blanks as hyphens."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading).lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(path):
    found, seen = set(), {}
    fenced = False
    with open(path, encoding="utf-8") as page:
        for line in page.read().split("\n"):
            if line.lstrip().startswith("```"):
                fenced = not fenced
            match = None if fenced else HEADING.match(line)
            if match:
                base = slug(match.group(2))
                count = seen.get(base, 0)
                seen[base] = count + 1
                found.add(base if count == 0 else "%s-%d" % (base, count))
    return found


def links(path):
    with open(path, encoding="utf-8") as page:
        text = page.read()
    for number, line in prose_lines(text):
        for match in LINK.finditer(line):
            yield number, match.group(2)


def check_links(root):
    problems = []
    root = os.path.abspath(root)
    readme = os.path.join(root, "README.md")
    docs = os.path.join(root, "docs")
    pages = [readme] + sorted(
        os.path.join(docs, name) for name in os.listdir(docs) if name.endswith(".md"))
    edges = {}
    for page in pages:
        name = os.path.relpath(page, root)
        edges[page] = set()
        for number, target in links(page):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue  # https:, mailto: and the like
            file_part, _, anchor = target.partition("#")
            resolved = os.path.normpath(
                os.path.join(os.path.dirname(page), file_part)) if file_part else page
            if not os.path.exists(resolved):
                problems.append("%s:%d: link to %s: no such file" % (name, number, target))
                continue
            edges[page].add(resolved)
            if anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
                problems.append("%s:%d: link to %s: no heading #%s in %s" %
                                (name, number, target, anchor,
                                 os.path.relpath(resolved, root)))
    reached, todo = set(), [readme]
    while todo:
        page = todo.pop()
        if page in reached:
            continue
        reached.add(page)
        todo.extend(edges.get(page, ()))
    for folder, _, files in os.walk(docs):
        for file_name in files:
            path = os.path.normpath(os.path.join(folder, file_name))
            if path not in reached:
                problems.append("%s: not reachable from README.md" %
                                os.path.relpath(path, root))
    return problems


def split_row(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def find_table(root, header):
    """The rows (lists of cells) of the one table of README.md or docs/*.md
    whose header row begins with the cells `header`, and the page it is on."""
    docs = os.path.join(root, "docs")
    pages = [os.path.join(root, "README.md")] + sorted(
        os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".md"))
    for page in pages:
        with open(page, encoding="utf-8") as source:
            lines = source.read().split("\n")
        for i, line in enumerate(lines):
            if line.startswith("|") and split_row(line)[:len(header)] == header:
                rows = []
                for row in lines[i + 2:]:
                    if not row.startswith("|"):
                        break
                    rows.append(split_row(row))
                return os.path.relpath(page, root), rows
    return None, []


def names_in(cell):
    """The names of a cell such as "`fuzz_units`" or "entry, calendar" or "—"."""
    return {n.strip().strip("`") for n in cell.split(",") if n.strip().strip("`") not in
            ("", "-", "—")}


def fuzz_targets(root):
    with open(os.path.join(root, "fuzz", "CMakeLists.txt"), encoding="utf-8") as source:
        text = source.read()
    text = re.sub(r"#[^\n]*", "", text)
    targets = set()
    for match in re.finditer(
            r"\b(?:set|list)\s*\(\s*(?:APPEND\s+)?tallycal_fuzz_targets\b([^)]*)\)", text):
        targets.update(match.group(1).split())
    return targets


def layers(root, name="layers.txt"):
    """The rows of a table of src/ (layers.txt, hosts.txt): each row's first
    cell and the names of its third."""
    table = {}
    with open(os.path.join(root, "src", name), encoding="utf-8") as source:
        for line in source:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            cells = [c.strip() for c in line.split("|")]
            if len(cells) != 3:
                continue
            table[cells[0]] = set(cells[2].split()) - {"-"}
    return table


def formats(tool):
    out = subprocess.run([tool, "add", "--help"], capture_output=True, text=True,
                         check=False).stdout
    for line in out.split("\n"):
        if "--format" in line:
            choice = re.search(r"\{([^}]*)\}", line)
            if choice:
                return {c.strip() for c in choice.group(1).split(",")}
    return None


def compare(problems, page, what, documented, built, source):
    for name in sorted(built - documented):
        problems.append("%s: %s %s of %s is not in the table" % (page, what, name, source))
    for name in sorted(documented - built):
        problems.append("%s: %s %s of the table is not in %s" % (page, what, name, source))


def check_tables(root, tool):
    problems = []
    root = os.path.abspath(root)

    page, rows = find_table(root, ["target", "input", "properties"])
    built = fuzz_targets(root)
    if page is None:
        problems.append("no table of fuzz targets (| target | input | properties |)")
    elif not built:
        problems.append("fuzz/CMakeLists.txt: no list tallycal_fuzz_targets found")
    else:
        documented = {re.sub(r"^fuzz_", "", n) for row in rows for n in names_in(row[0])}
        compare(problems, page, "fuzz target", documented, built, "fuzz/CMakeLists.txt")

    for kind, table in (("layer", "layers.txt"), ("host", "hosts.txt")):
        page, rows = find_table(root, [kind, "folder", "may include"])
        built = layers(root, table)
        if page is None:
            problems.append("no table of %ss (| %s | folder | may include |)" % (kind, kind))
            continue
        documented = {row[0]: names_in(row[2]) for row in rows if len(row) >= 3}
        compare(problems, page, kind, set(documented), set(built), "src/" + table)
        for name in sorted(set(documented) & set(built)):
            if documented[name] != built[name]:
                problems.append("%s: %s %s may include %s in the table, %s in src/%s"
                                % (page, kind, name, ", ".join(sorted(documented[name])) or "nothing",
                                   ", ".join(sorted(built[name])) or "nothing", table))

    page, rows = find_table(root, ["format"])
    built = formats(tool)
    if page is None:
        problems.append("no table of output formats (| format | ...)")
    elif built is None:
        problems.append("%s add --help: no --format line with its choices" % tool)
    else:
        documented = {n for row in rows for n in names_in(row[0])}
        compare(problems, page, "format", documented, built, "tallycal add --help")
    return problems


def main(argv):
    if len(argv) == 3 and argv[1] == "links":
        problems = check_links(argv[2])
    elif len(argv) == 4 and argv[1] == "tables":
        problems = check_tables(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
