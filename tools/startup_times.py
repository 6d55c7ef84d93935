#!/usr/bin/env python3
"""How long the game's window takes to show the main menu, cold and warm.

    tools/startup_times.py [--runs N] [--binary build/release/quarnel]... [--resolution 1280x720]

Starts one Xvfb for all runs (its own start is not the game's), then runs the game with
--startup-times N times cold and N times warm, interleaved, so a change in the machine's load
hits both alike (with several --binary, every binary's runs are interleaved the same way, so
an old build and a new one are compared under the same load):
  cold: an empty XDG_CACHE_HOME (no sounds, textures or linked programs from an earlier run)
        and Mesa's own shader cache off (MESA_SHADER_CACHE_DISABLE=true);
  warm: a cache folder an earlier run filled, Mesa's cache on (it lives in the same folder).
Each run starts from a copy of one profile that has seen its first start, so every run shows
the main menu. Times are from the moment the process was started (this script's clock is the
game's: CLOCK_MONOTONIC) to:
  first frame   the first frame presented, whatever it shows;
  backdrop      the first one with the menu's 3D backdrop drawn;
  full picture  the first one that shows everything its plan asked for.
It prints the median and the range of each, the breakdown of the start into its parts (medians),
the main thread's and the whole process's CPU time to the full picture (far steadier than wall
time on a loaded machine), and the machine's load average (1 minute) before each run.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Consecutive main-thread parts: (label, from mark, to mark). "exec" is the process's start.
PARTS = [
    ("process start to main (loading libraries)", "exec", "main"),
    ("profile and content load", "main", "contentLoaded"),
    ("SDL video", "contentLoaded", "sdlStarted"),
    ("window and GL context", "sdlStarted", "contextCreated"),
    ("GL device (programs started/linked)", "contextCreated", "deviceReady"),
    ("subsystems (audio, physics, nav, ui)", "deviceReady", "subsystemsInstalled"),
    ("scene build", "subsystemsInstalled", "sceneBuilt"),
    ("starts", "sceneBuilt", "booted"),
    ("first frame: update, draw, present", "booted", "firstFrameShown"),
    ("then to the backdrop", "firstFrameShown", "backdropShown"),
    ("then to the full picture", "backdropShown", "fullPictureShown"),
]
SPANS = ["shaderCompile", "textureGenerate", "textureCacheRead", "textureUpload", "textureMipLevels", "lightmapUpload", "uiTextureUpload", "firstSubmit", "firstSwap"]
MILESTONES = [("first frame", "firstFrameShown"), ("backdrop", "backdropShown"), ("full picture", "fullPictureShown")]


def start_xvfb(size):
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", size + "x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        display = f.readline().strip()
    if not display:
        proc.kill()
        sys.exit("startup_times: Xvfb did not start")
    return proc, ":" + display


def run_game(binary, args, display, cache, cold, profile_seed):
    profile_dir = tempfile.mkdtemp(prefix="quarnel-startup-profile-")
    profile = os.path.join(profile_dir, "profile.json")
    if profile_seed:
        shutil.copy(profile_seed, profile)
    env = dict(os.environ, DISPLAY=display, XDG_CACHE_HOME=cache)
    env.pop("WAYLAND_DISPLAY", None)
    if cold:
        env["MESA_SHADER_CACHE_DISABLE"] = "true"
    else:
        env.pop("MESA_SHADER_CACHE_DISABLE", None)
    cmd = [binary, "--profile", profile, "--resolution", args.resolution, "--startup-times"]
    load = os.getloadavg()[0]
    t0 = time.monotonic()
    out = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    report = None
    for line in out.stdout.splitlines():
        if line.startswith('{"startup"'):
            report = json.loads(line)["startup"]
    if report is None:
        sys.exit("startup_times: no report from the game (exit %d):\n%s" % (out.returncode, out.stderr[-2000:]))
    exec_to_main_ms = (report["mainSteadySeconds"] - t0) * 1e3
    marks = {k: v + exec_to_main_ms for k, v in report["marksMs"].items()}
    marks["exec"] = 0.0
    return {"marks": marks, "spans": report["spansMs"], "cpu": report.get("marksThreadCpuMs", {}),
            "processCpu": report.get("processCpuMs", 0.0), "load": load, "profile": profile, "profileDir": profile_dir}


def describe(values):
    if not values:
        return "      -"
    return "%7.0f ms  (%.0f to %.0f)" % (statistics.median(values), min(values), max(values))


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--runs", type=int, default=7, help="runs of each kind (default 7)")
    p.add_argument("--binary", action="append", help="the game (repeatable; default build/release/quarnel)")
    p.add_argument("--resolution", default="1280x720")
    p.add_argument("--json", help="also write every run's figures to this file")
    args = p.parse_args()

    binaries = args.binary or [os.path.join(ROOT, "build", "release", "quarnel")]
    xvfb, display = start_xvfb("2400x1200")
    work = tempfile.mkdtemp(prefix="quarnel-startup-")
    try:
        # Per binary, a profile past its first start and a warm cache: one run each, not measured.
        seeds, warm = {}, {}
        for n, binary in enumerate(binaries):
            seed_run = run_game(binary, args, display, os.path.join(work, "seed-cache-%d" % n), True, None)
            seeds[binary] = os.path.join(work, "profile-%d.json" % n)
            shutil.copy(seed_run["profile"], seeds[binary])
            warm[binary] = os.path.join(work, "warm-cache-%d" % n)
            run_game(binary, args, display, warm[binary], False, seeds[binary])
        runs = {(b, k): [] for b in binaries for k in ("cold", "warm")}
        order = list(runs.keys())
        for i in range(args.runs):
            for binary, kind in order[i % len(order):] + order[:i % len(order)]:
                cache = warm[binary] if kind == "warm" else tempfile.mkdtemp(dir=work, prefix="cold-")
                r = run_game(binary, args, display, cache, kind == "cold", seeds[binary])
                shutil.rmtree(r["profileDir"], ignore_errors=True)
                if kind == "cold":
                    shutil.rmtree(cache, ignore_errors=True)
                runs[(binary, kind)].append(r)
        print("%d runs of each kind, %s, %d cores" % (args.runs, args.resolution, os.cpu_count()))
        for (binary, kind), rs in runs.items():
            loads = [r["load"] for r in rs]
            print("\n== %s %s (load %.1f, %.1f to %.1f)" % (binary, kind, statistics.median(loads), min(loads), max(loads)))
            for label, mark in MILESTONES:
                print("  %-14s %s" % (label, describe([r["marks"][mark] for r in rs if mark in r["marks"]])))
            cpu = [r["cpu"]["fullPictureShown"] for r in rs if "fullPictureShown" in r["cpu"]]
            if cpu:
                print("  CPU to the full picture: main thread %.0f ms, all threads %.0f ms (medians)" %
                      (statistics.median(cpu), statistics.median([r["processCpu"] for r in rs])))
            print("  parts (median ms):")
            for label, a, b in PARTS:
                vals = [r["marks"][b] - r["marks"][a] for r in rs if a in r["marks"] and b in r["marks"]]
                if vals:
                    print("    %-42s %7.1f" % (label, statistics.median(vals)))
            print("  spans, any thread (median ms):")
            for s in SPANS:
                vals = [r["spans"].get(s, 0.0) for r in rs]
                if any(vals):
                    print("    %-42s %7.1f" % (s, statistics.median(vals)))
        if args.json:
            with open(args.json, "w") as f:
                json.dump({"%s %s" % k: [{"marks": r["marks"], "spans": r["spans"], "load": r["load"]} for r in v]
                           for k, v in runs.items()}, f, indent=1)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
