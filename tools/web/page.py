#!/usr/bin/env python3
"""Puts the page around the built game: page.py TOOLS_WEB_DIR OUT_DIR.

The game's big files (script, WebAssembly, preloaded content) get copies named after their
content's hash, which the server lets browsers keep for a year and the page asks for by name;
the page, its small scripts, the manifest and the icons (drawn by icons.py) go beside them, and
the service worker learns this build's files, so that it keeps exactly them offline and drops
the previous build's. Copies of earlier builds are removed.
"""
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

PAGE_FILES = ("index.html", "loader.js", "fullscreen.js", "orientation.js", "desktop.js", "sound_cache.js", "manifest.webmanifest")
BIG = ("js", "wasm", "data")
HASHED = re.compile(r"^quarnel\.[0-9a-f]{16}\.(js|wasm|data)$")


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()[:16]


def main():
    src, out = sys.argv[1], sys.argv[2]
    files = {}
    for ext in BIG:
        path = os.path.join(out, f"quarnel.{ext}")
        name = f"quarnel.{digest(path)}.{ext}"
        target = os.path.join(out, name)
        if not os.path.exists(target):
            shutil.copyfile(path, target)
        files[ext] = {"url": name, "size": os.path.getsize(path)}
    for old in os.listdir(out):
        if HASHED.match(old) and old not in {f["url"] for f in files.values()}:
            os.remove(os.path.join(out, old))

    icons = os.path.join(out, "icons")
    script = os.path.join(src, "icons.py")
    stamp = os.path.join(icons, "icon-512.png")
    if not os.path.exists(stamp) or os.path.getmtime(stamp) < os.path.getmtime(script):
        subprocess.run([sys.executable, script, icons], check=True)

    for name in PAGE_FILES:
        with open(os.path.join(src, name), encoding="utf-8") as f:
            text = f.read()
        if name == "loader.js":
            text = text.replace("/*QUARNEL_FILES*/ {", "/*QUARNEL_FILES*/ " + json.dumps(files) + " || {", 1)
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write(text)

    # What the offline copy holds: the page as "./", everything it loads, the icons.
    offline = ["./"] + [n for n in PAGE_FILES if n != "index.html"]
    offline += sorted("icons/" + n for n in os.listdir(icons))
    offline += [f["url"] for f in files.values()]
    build_id = hashlib.sha256()
    for n in offline:
        build_id.update(n.encode())
        build_id.update(digest(os.path.join(out, "index.html" if n == "./" else n)).encode())
    offline_json = json.dumps({"id": build_id.hexdigest()[:16], "files": offline,
                               "hashed": [f["url"] for f in files.values()]})
    with open(os.path.join(src, "sw.js"), encoding="utf-8") as f:
        text = f.read()
    text = text.replace("/*QUARNEL_OFFLINE*/ {", "/*QUARNEL_OFFLINE*/ " + offline_json + " || {", 1)
    with open(os.path.join(out, "sw.js"), "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
