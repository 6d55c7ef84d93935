#!/usr/bin/env python3
"""Writes gui.json's repeated rows as uses of one named pattern each.

  tools/gui_rows.py [content/gui.json]

Re-runnable: rows already written "like" a pattern are first spelt out again (the same rules as
the loader's, engine/content/node_repeat.cpp), then every group below is converted afresh, so a
row added or changed by hand, spelt out or as a pattern use, comes through. For each group the
row that makes the others' overrides smallest becomes the pattern; a row that cannot be written
as that pattern plus overrides (its parts in another order, a field the pattern has and it lacks)
stays spelt out. The result is checked to spell out to exactly the file's former content before
it is written, and tests/fixtures/gui_spelt_out.json receives that spelt-out form, against which
the C++ loader's own expansion is tested (NodeRepeat.GuiRowsSpellOutAsBefore).
"""
import copy
import json
import os
import re
import sys

# pattern name, the rows' parents (paths from the root, "/"-joined names), which children are rows
GROUPS = [
    ("level row", ["LevelMenu/Panel/Body/List/Scroll"], r".*"),
    ("mission row", ["MissionMenu/Panel/Body/Parent"], r"^Mission \d+$"),
    ("mission summary row", ["PauseMenu/Panel/Body Missions/Parent", "DeathScreen/Panel/Body Missions/Parent"],
     r"^Mission \d+$"),
    ("upgrade row", ["UpgradeMenu/Panel/Body/Parent"], r".*"),
    ("settings row", ["SettingsMenu/Panel/Body Settings/List/Scroll"], r".*"),
    ("statistics row", ["SettingsMenu/Panel/Body Statistics"], r".*"),
]

LIST_KEYS = {"components": "type", "children": "name"}


# ---- the loader's rules, spelt out again
def merge(base, over):
    if not isinstance(base, dict) or not isinstance(over, dict):
        return copy.deepcopy(over)
    out = copy.deepcopy(base)
    for k, v in over.items():
        if k in LIST_KEYS and isinstance(v, list) and isinstance(out.get(k), list):
            out[k] = merge_list(out[k], v, LIST_KEYS[k])
        elif isinstance(out.get(k), dict) and isinstance(v, dict):
            out[k] = merge(out[k], v)
        else:
            out[k] = copy.deepcopy(v)
    return out


def merge_list(base, over, key):
    base = copy.deepcopy(base)
    for n, o in enumerate(over):
        if not isinstance(o, dict) or key not in o:
            base.append(copy.deepcopy(o))
            continue
        wanted = sum(1 for p in over[:n] if isinstance(p, dict) and p.get(key) == o[key])
        seen, merged = 0, False
        for i, b in enumerate(base):
            if isinstance(b, dict) and b.get(key) == o[key]:
                if seen == wanted:
                    if len(o) == 2 and o.get("remove") is True:
                        del base[i]
                    else:
                        base[i] = merge(b, o)
                    merged = True
                    break
                seen += 1
        if not merged and "remove" not in o:
            base.append(copy.deepcopy(o))
    return base


def like(node, patterns, chain=()):
    name = node["like"]
    if name in chain:
        raise SystemExit(f'pattern "{name}" is made from itself')
    pat = patterns[name]
    if "like" in pat:
        pat = like(pat, patterns, chain + (name,))
    over = {k: v for k, v in node.items() if k != "like"}
    return merge(pat, over)


def spell_out(node, patterns):
    if isinstance(node, dict):
        out = {}
        for k, v in node.items():
            if k == "children" and isinstance(v, list):
                kids = []
                for c in v:
                    if isinstance(c, dict) and "like" in c:
                        c = like(c, patterns)
                    if isinstance(c, dict) and "repeat" in c:
                        raise SystemExit("a repeat in gui.json: spell it out by hand first")
                    kids.append(spell_out(c, patterns))
                out[k] = kids
            else:
                out[k] = spell_out(v, patterns)
        return out
    if isinstance(node, list):
        return [spell_out(x, patterns) for x in node]
    return node


# ---- the overrides that turn a pattern into a row (None: it cannot be done)
def diff(base, target):
    if base == target:
        return {}
    if not isinstance(base, dict) or not isinstance(target, dict):
        return None
    if any(k not in target for k in base):
        return None
    out = {}
    for k, v in target.items():
        if k not in base:
            out[k] = copy.deepcopy(v)
        elif base[k] == v:
            continue
        elif k in LIST_KEYS and isinstance(v, list) and isinstance(base[k], list):
            d = diff_list(base[k], v, LIST_KEYS[k], k == "children")
            if d is None:
                return None
            out[k] = d
        elif isinstance(base[k], dict) and isinstance(v, dict):
            d = diff(base[k], v)
            if d is None:
                return None
            out[k] = d
        else:
            if isinstance(base[k], dict):
                return None  # the loader merges into an object; it cannot turn one into a value
            out[k] = copy.deepcopy(v)
    return out


def diff_list(base, target, key, removable):
    if any(not isinstance(x, dict) or key not in x for x in base + target):
        return None
    ident = lambda lst: [(x[key], sum(1 for y in lst[:i] if y[key] == x[key])) for i, x in enumerate(lst)]
    bi, ti = ident(base), ident(target)
    kept = [b for b in bi if b in ti]
    if not removable and len(kept) != len(bi):
        return None
    if ti[: len(kept)] != kept:
        return None  # the loader keeps the pattern's order and adds new parts after it
    out = []
    removed = [b for b in bi if b not in ti]
    if removed and any(sum(1 for x in bi if x[0] == r[0]) > 1 for r in removed):
        return None
    for i, b in enumerate(bi):
        if b in ti:
            t = target[ti.index(b)]
            d = diff(base[i], t)
            if d is None:
                return None
            if d:
                d = {key: t[key], **{k: v for k, v in d.items() if k != key}}
                out.append(d)
        else:
            out.append({key: b[0], "remove": True})
    # a part met by a name that occurs again later in the pattern: the overrides' order counts
    for t, tid in zip(target, ti):
        if tid not in bi:
            out.append(copy.deepcopy(t))
    if merge_list(base, out, key) != target:
        return None
    return out


def find(root, path):
    node = root
    for name in path.split("/"):
        kids = [c for c in node.get("children", []) if c.get("name") == name]
        if len(kids) != 1:
            return None
        node = kids[0]
    return node


def size(j):
    return len(json.dumps(j, separators=(",", ":")))


def convert(spelt):
    doc = copy.deepcopy(spelt)
    patterns = {}
    for name, parents, rx in GROUPS:
        rows = []
        for p in parents:
            parent = find(doc, p)
            if parent is None:
                print(f"{name}: no {p}, left as it is", file=sys.stderr)
                continue
            rows += [(parent, i) for i, c in enumerate(parent.get("children", [])) if re.match(rx, c.get("name", ""))]
        if len(rows) < 2:
            continue
        best = None
        for cand_parent, cand_i in rows:
            pat = cand_parent["children"][cand_i]
            overs = [diff(pat, par["children"][i]) for par, i in rows]
            total = sum(size(o) if o is not None else size(par["children"][i]) for o, (par, i) in zip(overs, rows))
            if best is None or total < best[0]:
                best = (total, pat, overs)
        _, pat, overs = best
        patterns[name] = copy.deepcopy(pat)
        used = 0
        for o, (par, i) in zip(overs, rows):
            if o is None:
                print(f'{name}: "{par["children"][i]["name"]}" stays spelt out', file=sys.stderr)
                continue
            row = par["children"][i]
            par["children"][i] = {"like": name, "name": row["name"], **{k: v for k, v in o.items() if k != "name"}}
            used += 1
        print(f"{name}: {used} of {len(rows)} rows written as the pattern", file=sys.stderr)
    out = {}
    for k, v in doc.items():
        if k == "children" and patterns:
            out["patterns"] = patterns
        out[k] = v
    return out


def dump(j):
    # the file's own layout, so a re-run changes only the rows it rewrites
    return json.dumps(j, indent=1, ensure_ascii=False) + "\n"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content", "gui.json")
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    patterns = doc.pop("patterns", {})
    spelt = spell_out(doc, patterns)
    converted = convert(spelt)
    again = copy.deepcopy(converted)
    if spell_out({k: v for k, v in again.items() if k != "patterns"}, again.get("patterns", {})) != spelt:
        raise SystemExit("the converted file would not spell out as before; nothing written")
    with open(path, "w", encoding="utf-8") as f:
        f.write(dump(converted))
    with open(os.path.join(root, "tests", "fixtures", "gui_spelt_out.json"), "w", encoding="utf-8") as f:
        json.dump(spelt, f, separators=(",", ":"), ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
