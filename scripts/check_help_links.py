#!/usr/bin/env python3
"""Reports every link or image of the help pages that does not resolve to a file (or to an
anchor of that file). Exit status 1 when something is broken.

Usage: scripts/check_help_links.py [HELP_FOLDER]   (default: data/help beside this script)
"""
import html.parser
import pathlib
import sys
import urllib.parse


class Refs(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.refs, self.ids = [], set()

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for key in ("id", "name") if tag == "a" else ("id",):
            if a.get(key):
                self.ids.add(a[key])
        for key in ("href", "src"):
            if a.get(key):
                self.refs.append((self.getpos()[0], a[key]))


def parse(path):
    p = Refs()
    p.feed(path.read_text(encoding="utf-8"))
    return p


def main():
    folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                          pathlib.Path(__file__).resolve().parent.parent / "data" / "help")
    broken = 0
    for page in sorted(folder.glob("*.html")):
        for line, ref in parse(page).refs:
            url = urllib.parse.urlsplit(ref)
            if url.scheme or url.netloc:  # web addresses and mail are not files
                continue
            target = (page.parent / urllib.parse.unquote(url.path)).resolve() if url.path else page
            problem = None
            if not target.is_file():
                problem = "no such file"
            elif url.fragment and target.suffix == ".html" and url.fragment not in parse(target).ids:
                problem = "no such anchor"
            if problem:
                broken += 1
                print(f"{page.name}:{line}: {ref}: {problem}")
    print(f"{broken} broken" if broken else "every link and image resolves")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
