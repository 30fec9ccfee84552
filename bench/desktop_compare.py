#!/usr/bin/env python3
"""Measures the real game as a player's desktop runs it, side by side with
Debian's SDL typing game tuxtype.

Each program gets its own virtual X server (Xvfb, 1024x768x24) with openbox,
since an unfocused game window draws nothing; both run at the same time so
they see the same machine load. For each run the script measures:

  start      launch to the first frame handed to the screen (ms)
  title      CPU (% of one core, from /proc/PID/stat) at the title / main menu
  play       CPU while xdotool types keys into a game
  window     CPU at the title in the 640x480 window
  rss        resident memory (MB, VmRSS) at the end of the title window
  fps, p95   frames handed to the screen per second at the title and the
             95th percentile of the interval between them (ms)

Frames are counted by bench/present_probe.c, loaded with LD_PRELOAD, which
logs every SDL present call. It repeats the runs (3 by default) and prints
the medians with the ratio game / tuxtype.

Needs: xvfb, openbox, xdotool, tuxtype, a C compiler.
  bench/desktop_compare.py [--game build/src/app/hebikagi] [--seconds 10] [--runs 3]
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime + stime of all threads


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def maps_llvm(pid):
    """1 when Mesa's libLLVM (the software rasteriser's compiler) is loaded."""
    with open(f"/proc/{pid}/maps") as f:
        return 1.0 if "libLLVM" in f.read() else 0.0


def build_probe(work):
    out = os.path.join(work, "present_probe.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", out, os.path.join(ROOT, "bench", "present_probe.c"), "-ldl"],
                   check=True)
    return out


class Desktop:
    """An Xvfb display with openbox."""

    def __init__(self, number, size="1024x768"):
        self.display = f":{number}"
        self.xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", f"{size}x24", "-nolisten", "tcp", "-br"],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{number}"):
                break
            time.sleep(0.05)
        self.env = dict(os.environ, DISPLAY=self.display)
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.8)

    def key(self, *keys, delay_ms=60):
        subprocess.run(["xdotool", "key", "--delay", str(delay_ms), *keys], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, stderr=subprocess.DEVNULL)

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()


def free_display():
    n = 90
    while os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
        n += 1
    return n


class Program:
    def __init__(self, name, argv, desktop, probe, home, env_extra=None):
        self.name = name
        self.desktop = desktop
        self.log = os.path.join(home, "presents.log")
        env = dict(desktop.env, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CONFIG_HOME=os.path.join(home, ".config"), SDL_AUDIODRIVER="dummy",
                   LD_PRELOAD=probe, PRESENT_PROBE_LOG=self.log)
        env.pop("SDL_VIDEODRIVER", None)
        env.update(env_extra or {})
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen(argv, cwd=home, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def presents(self):
        try:
            with open(self.log) as f:
                return [int(line.split()[0]) / 1e6 for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def first_frame_ms(self, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            p = self.presents()
            if p:
                return (p[0] - self.t0) * 1000.0
            time.sleep(0.005)
        return float("nan")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def frame_stats(times, start, end):
    """Frames per second and the 95th percentile interval (ms) of the presents
    in [start, end); calls closer than 2 ms together count as one frame."""
    frames = []
    for t in times:
        if start <= t < end and (not frames or t - frames[-1] > 0.002):
            frames.append(t)
    if len(frames) < 2:
        return 0.0, float("nan")
    intervals = sorted((b - a) * 1000.0 for a, b in zip(frames, frames[1:]))
    p95 = intervals[min(len(intervals) - 1, int(0.95 * len(intervals)))]
    return len(frames) / (end - start), p95


def measure(programs, seconds, action=None):
    """CPU % of a core of each program over `seconds` while `action` runs
    (called about every 0.3 s with the elapsed time)."""
    begin = {p.name: cpu_seconds(p.proc.pid) for p in programs}
    t_begin = time.monotonic()
    while time.monotonic() - t_begin < seconds:
        if action:
            action(time.monotonic() - t_begin)
        time.sleep(0.3)
    t_end = time.monotonic()
    cpu = {p.name: 100.0 * (cpu_seconds(p.proc.pid) - begin[p.name]) / (t_end - t_begin) for p in programs}
    return cpu, t_begin, t_end


def make_records(game, probe, work):
    """A first start writes the default records; later runs start from them."""
    home = os.path.join(work, "records-home")
    os.makedirs(home)
    d = Desktop(free_display())
    try:
        g = Program("game", [game, *GAME_ARGS], d, probe, home)
        time.sleep(2.5)
        d.key("Return")  # the message box for a first start
        time.sleep(2.0)
        d.key("Escape")
        g.proc.wait(15)
    finally:
        d.close()
    found = []
    for root, _, files in os.walk(home):
        for f in files:
            if f == "hisc.dat":
                found.append(os.path.relpath(os.path.join(root, f), home))
    if not found:
        sys.exit("the game wrote no hisc.dat")
    return home, found


def fresh_home(work, tag, records):
    home = os.path.join(work, tag)
    os.makedirs(home)
    if records:
        src, rels = records
        for rel in rels:
            os.makedirs(os.path.dirname(os.path.join(home, rel)) or home, exist_ok=True)
            shutil.copy(os.path.join(src, rel), os.path.join(home, rel))
    return home


GAME_ARGS = []
TYPED = "kaisetunomorihaeki"


def one_run(index, args, probe, work, records, shots):
    # The installed tuxtype is setgid, which makes the loader ignore
    # LD_PRELOAD: a plain copy runs the same (its data paths are absolute).
    tuxtype = os.path.join(work, "tuxtype")
    if not os.path.exists(tuxtype):
        shutil.copy(args.tuxtype, tuxtype)
    dg, dt = Desktop(free_display()), None
    dt = Desktop(free_display())
    game = tux = None
    r = {}
    try:
        game = Program("game", [args.game, *GAME_ARGS], dg, probe, fresh_home(work, f"game{index}", records))
        tux = Program("tuxtype", [tuxtype], dt, probe, fresh_home(work, f"tux{index}", None))
        r["start_game"] = game.first_frame_ms()
        r["start_tux"] = tux.first_frame_ms()
        subprocess.run(["xdotool", "mousemove", "1010", "10"], env=dt.env)  # off tuxtype's menu
        time.sleep(6.0)  # the logo lands and the title comes
        progs = [game, tux]

        def stay_at_title(elapsed, last=[-10.0]):
            # The title returns to the logo after 20 passes; an arrow key
            # starts the passes again (Right then Left keeps the first mode).
            if elapsed - last[0] >= 5.0:
                last[0] = elapsed
                dg.key("Right", "Left")

        cpu, a, b = measure(progs, args.seconds, stay_at_title)
        r["title_game"], r["title_tux"] = cpu["game"], cpu["tuxtype"]
        r["rss_game"], r["rss_tux"] = rss_mb(game.proc.pid), rss_mb(tux.proc.pid)
        r["llvm_game"], r["llvm_tux"] = maps_llvm(game.proc.pid), maps_llvm(tux.proc.pid)
        r["fps_game"], r["p95_game"] = frame_stats(game.presents(), a, b)
        r["fps_tux"], r["p95_tux"] = frame_stats(tux.presents(), a, b)
        if shots:
            dg.screenshot(os.path.join(shots, f"title-game-{index}.png"))
            dt.screenshot(os.path.join(shots, f"title-tux-{index}.png"))

        # The 640x480 window at the title (Alt+F8; F10 in tuxtype).
        dg.key("alt+F8")
        dt.key("F10")
        time.sleep(2.0)
        cpu, _, _ = measure(progs, args.seconds, lambda e, last=[-10.0]: stay_at_title(e, last))
        r["window_game"], r["window_tux"] = cpu["game"], cpu["tuxtype"]
        if shots:
            dg.screenshot(os.path.join(shots, f"window-game-{index}.png"))
            dt.screenshot(os.path.join(shots, f"window-tux-{index}.png"))
        dg.key("alt+F8")
        dt.key("F10")
        time.sleep(1.5)

        # Play: the first mode, and tuxtype's first game with its first level.
        dg.key("space")
        for _ in range(3):  # Fish Cascade, its first level, its first word list
            dt.key("Down", "Return", delay_ms=300)
            time.sleep(0.8)
        time.sleep(1.5)
        typed = [0]

        def type_keys(elapsed):
            while typed[0] < int(elapsed * 3):  # three keys a second
                c = TYPED[typed[0] % len(TYPED)]
                dg.key(c, delay_ms=0)
                dt.key(c, delay_ms=0)
                typed[0] += 1

        cpu, _, _ = measure(progs, args.seconds, type_keys)
        r["play_game"], r["play_tux"] = cpu["game"], cpu["tuxtype"]
        r["rss_game_end"], r["rss_tux_end"] = rss_mb(game.proc.pid), rss_mb(tux.proc.pid)
        if shots:
            dg.screenshot(os.path.join(shots, f"play-game-{index}.png"))
            dt.screenshot(os.path.join(shots, f"play-tux-{index}.png"))
    finally:
        for p in (game, tux):
            if p:
                p.stop()
        for d in (dg, dt):
            if d:
                d.close()
    return r


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--game", default=os.path.join(ROOT, "build", "src", "app", "hebikagi"))
    ap.add_argument("--game-arg", action="append", default=[], help="an argument for the game (repeatable)")
    ap.add_argument("--tuxtype", default=shutil.which("tuxtype") or "/usr/games/tuxtype")
    ap.add_argument("--seconds", type=float, default=10.0, help="length of each measuring window")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--screenshots", help="a folder for screenshots of each phase")
    args = ap.parse_args()
    GAME_ARGS.extend(args.game_arg)
    for tool in ("Xvfb", "openbox", "xdotool", "cc"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing (apt-get install xvfb openbox xdotool tuxtype gcc)")
    if not os.path.exists(args.tuxtype):
        sys.exit("tuxtype is missing (apt-get install tuxtype)")
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)
    with open("/proc/loadavg") as f:
        load_before = f.read().split()[:3]
    work = tempfile.mkdtemp(prefix="hk-compare-")
    try:
        probe = build_probe(work)
        records = make_records(args.game, probe, work)
        runs = []
        for i in range(args.runs):
            runs.append(one_run(i, args, probe, work, records, args.screenshots))
            print(f"run {i + 1}: " + ", ".join(f"{k}={v:.1f}" for k, v in runs[-1].items()), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    with open("/proc/loadavg") as f:
        load_after = f.read().split()[:3]

    def med(key):
        return statistics.median(r[key] for r in runs)

    rows = [
        ("CPU at the title (% of a core)", "title_game", "title_tux"),
        ("CPU during play (% of a core)", "play_game", "play_tux"),
        ("CPU in the 640x480 window (% of a core)", "window_game", "window_tux"),
        ("resident memory at the title (MB)", "rss_game", "rss_tux"),
        ("resident memory after play (MB)", "rss_game_end", "rss_tux_end"),
        ("start to first frame (ms)", "start_game", "start_tux"),
        ("libLLVM loaded (1 yes, 0 no)", "llvm_game", "llvm_tux"),
        ("frames per second at the title", "fps_game", "fps_tux"),
        ("p95 frame interval at the title (ms)", "p95_game", "p95_tux"),
    ]
    print(f"\nmedians of {len(runs)} runs, {args.seconds:g} s windows; load average before {' '.join(load_before)}, "
          f"after {' '.join(load_after)}")
    print(f"{'':42} {'game':>9} {'tuxtype':>9} {'ratio':>7}")
    for label, g, t in rows:
        gv, tv = med(g), med(t)
        ratio = gv / tv if tv else float("nan")
        print(f"{label:42} {gv:9.1f} {tv:9.1f} {ratio:7.2f}")


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    main()
