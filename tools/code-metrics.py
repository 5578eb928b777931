#!/usr/bin/env python3
"""Counts three things a reader of the sources should not meet.

- functions longer than 60 lines (tables of data are not functions and are
  not counted);
- numbered-step comments ("// 2. Read the header.", "// 3-4.") outside the
  example program, whose walkthrough follows the README's numbered list;
- header openings (the comment block a header starts with) longer than
  20 lines.

Each offender is printed as FILE:LINE with what it is, then the three counts.
Usage: tools/code-metrics.py [--quiet] [PATH ...]; a PATH is a file or a
folder below the project (the default: every source folder). It always exits
0: the counts are a report, not a gate.
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_FOLDERS = ["platform", "generator", "widget", "module", "host", "examples", "tests", "bench"]
SOURCE_SUFFIXES = (".h", ".cpp")
EXAMPLE_FOLDER = "examples"
MAX_FUNCTION_LINES = 60
MAX_OPENING_LINES = 20

# "// 2. Read the header.", "// 3-4. ...", "// 5) Then ..."; not "// 0) fits",
# the end of a parenthesis that a comment's earlier line opened.
NUMBERED_STEP = re.compile(
    r"^\s*(?://+|/?\*+)\s*\d+[a-z]?(?:\s*[-\u2013]\s*\d+[a-z]?)?(?:\.(?:\s|$)|\)\s+[A-Z])")
SCOPE_KEYWORDS = re.compile(r"\b(namespace|class|struct|union|enum)\b")


def strip_code(text):
    """The text with comments, string and character literals and
    preprocessor lines blanked out; newlines stay, so lines keep their
    numbers."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#" or (at_line_start and c in " \t" and text[i:].lstrip(" \t").startswith("#")):
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    out.append(" \n")
                    i += 2
                    continue
                out.append(" ")
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out.append(" ")
                i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            delimiter = text[i + 2:open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append("".join("\n" if ch == "\n" else " " for ch in text[i:end]))
            i = end
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():
                out.append(" ")  # a digit separator, as in 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j, n - 1) - i + 1))
            i = j + 1
        else:
            out.append(c)
            if c == "\n":
                at_line_start = True
            i += 1
    return "".join(out)


def matching_brace(code, open_at):
    depth = 0
    for k in range(open_at, len(code)):
        if code[k] == "{":
            depth += 1
        elif code[k] == "}":
            depth -= 1
            if depth == 0:
                return k
    return len(code) - 1


def classify_head(head):
    """What a brace opened at namespace or class scope after `head` opens:
    'scope' (namespace, class, extern "C"), 'function' or 'data' (an
    initializer, an enumeration)."""
    paren = 0
    flat = []  # the head with what parentheses hold left out
    for ch in head:
        if ch == "(":
            if paren == 0:
                flat.append("(")
            paren += 1
        elif ch == ")":
            paren -= 1
            if paren == 0:
                flat.append(")")
        elif paren == 0:
            flat.append(ch)
    flat = "".join(flat)
    if re.search(r"\bnamespace\b", flat) or re.search(r"\bextern\s*$", flat):
        return "scope"
    if re.search(r"\benum\b", flat):
        return "data"
    if re.search(r"\b(class|struct|union)\b[^()]*$", flat):
        return "scope"
    if "()" not in flat:
        return "data"
    if re.search(r"(?<![=!<>])=(?!=)", re.sub(r"\boperator\s*\S*=", " ", flat)):
        return "data"
    return "function"


def table_lines(code, body, close):
    """The lines of the tables of data (a braced initializer after `=` or
    `return` over several lines) in the body from `body` to `close`, less the one line each
    would take written in full."""
    lines = 0
    k = body + 1
    while k < close:
        before = code[body:k].rstrip()
        if code[k] == "{" and (before.endswith("=") or re.search(r"\breturn$", before)):
            end = matching_brace(code, k)
            lines += code.count("\n", k, end)
            k = end
        k += 1
    return lines


def find_function_body(code, head_start, brace_at):
    """For a head with a constructor's initializer list, the brace that opens
    the body rather than a member's braced initializer."""
    head = code[head_start:brace_at]
    match = re.search(r"\)\s*(?:noexcept\s*)?:(?!:)", head)
    if not match:
        return brace_at
    k = brace_at
    while True:
        before = code[head_start:k].rstrip()
        if before.endswith(")") or before.endswith("}"):
            return k
        k = matching_brace(code, k) + 1
        while k < len(code) and code[k] != "{":
            k += 1
        if k >= len(code):
            return brace_at


def functions(code):
    """(first line, length in lines less its tables of data, name) of every
    function defined at namespace or class scope."""
    found = []
    line_of = [0] * (len(code) + 1)
    line = 1
    for k, ch in enumerate(code):
        line_of[k] = line
        if ch == "\n":
            line += 1
    line_of[len(code)] = line

    def walk(start, end):
        head_start = start
        k = start
        while k < end:
            ch = code[k]
            if ch in ";}":
                head_start = k + 1
            elif ch == ":" and re.search(r"\b(public|private|protected)\s*$", code[head_start:k]):
                head_start = k + 1
            elif ch == "{":
                kind = classify_head(code[head_start:k])
                if kind == "scope":
                    close = matching_brace(code, k)
                    walk(k + 1, close)
                    k = close
                elif kind == "data":
                    k = matching_brace(code, k)
                else:
                    body = find_function_body(code, head_start, k)
                    close = matching_brace(code, body)
                    first = head_start
                    while first < body and code[first].isspace():
                        first += 1
                    head = code[first:body]
                    name = re.findall(r"([~\w:]+(?:\s*operator\s*[^\s(]+)?)\s*\(", head)
                    length = line_of[close] - line_of[first] + 1 - table_lines(code, body, close)
                    found.append((line_of[first], length, name[0] if name else "?"))
                    k = close
                head_start = k + 1
            k += 1

    walk(0, len(code))
    return found


def header_opening(lines):
    """(first line, number of lines) of the comment block a header opens
    with, after `#pragma once`."""
    k = 0
    while k < len(lines) and (not lines[k].strip() or lines[k].startswith("#pragma")):
        k += 1
    first = k
    if k < len(lines) and lines[k].lstrip().startswith("/*"):
        while k < len(lines) and "*/" not in lines[k]:
            k += 1
        return first + 1, k - first + 1
    while k < len(lines) and lines[k].lstrip().startswith("//"):
        k += 1
    return first + 1, k - first


def source_files(paths):
    for path in paths:
        full = os.path.join(ROOT, path)
        if os.path.isfile(full):
            yield os.path.relpath(full, ROOT)
            continue
        for folder, subfolders, names in os.walk(full):
            subfolders[:] = sorted(s for s in subfolders if s not in ("build", "corpus"))
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), ROOT)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quiet", action="store_true", help="print the counts only")
    parser.add_argument("paths", nargs="*", default=SOURCE_FOLDERS)
    arguments = parser.parse_args()

    long_functions = numbered = openings = 0
    for path in source_files(arguments.paths):
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as file:
            text = file.read()
        lines = text.split("\n")
        for first, length, name in functions(strip_code(text)):
            if length > MAX_FUNCTION_LINES:
                long_functions += 1
                if not arguments.quiet:
                    print(f"{path}:{first}: function {name} is {length} lines")
        if not path.startswith(EXAMPLE_FOLDER + os.sep):
            for number, line in enumerate(lines, 1):
                if NUMBERED_STEP.match(line):
                    numbered += 1
                    if not arguments.quiet:
                        print(f"{path}:{number}: numbered step: {line.strip()}")
        if path.endswith(".h"):
            first, count = header_opening(lines)
            if count > MAX_OPENING_LINES:
                openings += 1
                if not arguments.quiet:
                    print(f"{path}:{first}: header opening is {count} lines")

    print(f"functions over {MAX_FUNCTION_LINES} lines: {long_functions}")
    print(f"numbered-step comments outside the example: {numbered}")
    print(f"header openings over {MAX_OPENING_LINES} lines: {openings}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
