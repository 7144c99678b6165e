#!/usr/bin/env python3
"""Times our project open and save against Python's json.load and json.dump on the same file.

Usage: compare_with_json_load.py <path of rhv_project_file_bench> [rounds] [--core N]

Both sides do the same work on one thread, pinned to the same core: opening is reading the file
and parsing it (our open also checks every record and builds the project); saving is making the
text of the document and writing it to a file (ours also makes the document from the project).
Rounds alternate between the two sides, so that a change in the machine's load falls on both;
each round runs every measurement three times. Medians of CPU time decide the ratios, wall time
is shown beside them. The editor's whole save (lock, checks, flushed replacement with backup) is
shown too, for its CPU time.
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

RUNS_PER_ROUND = 3

# Python's side, in a fresh interpreter per round. The dump gives the bytes our writer gives,
# keys sorted, no spaces, text as UTF-8, up to the digits of numbers with fractions.
PYTHON_SIDE = r"""
import json, sys, time
path, out_path, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
times = {"load": [], "dump": [], "dumps": []}
def timed(name, work):
    cpu, wall = time.process_time(), time.perf_counter()
    result = work()
    times[name].append((time.process_time() - cpu, time.perf_counter() - wall))
    return result
def load():
    with open(path, "rb") as f:
        return json.load(f)
def dump(document):
    with open(out_path, "w", encoding="utf-8") as f:
        json.dump(document, f, ensure_ascii=False, separators=(",", ":"), sort_keys=True)
def dumps(document):
    with open(out_path, "w", encoding="utf-8") as f:
        f.write(json.dumps(document, ensure_ascii=False, separators=(",", ":"), sort_keys=True))
for _ in range(runs):
    document = timed("load", load)
    timed("dump", lambda: dump(document))
    timed("dumps", lambda: dumps(document))
print(json.dumps(times))
"""

OURS = {
    "BM_OpenProject": "open: read, parse, check, build",
    "BM_WriteProjectFile": "save: document, text, file",
    "BM_SaveProject": "editor's save: also lock, checks, flush, backup",
}
PYTHON = {
    "load": "python json.load of the file",
    "dump": "python json.dump into a file",
    "dumps": "python json.dumps, then a file write",
}


def parse_arguments():
    arguments = sys.argv[1:]
    core = None
    if "--core" in arguments:
        at = arguments.index("--core")
        core = arguments[at + 1]
        del arguments[at:at + 2]
    if not arguments:
        sys.exit(__doc__)
    rounds = int(arguments[1]) if len(arguments) > 1 else 5
    if core is None:
        core = str(max(os.sched_getaffinity(0)))
    return arguments[0], rounds, core


def main():
    bench, rounds, core = parse_arguments()
    folder = tempfile.mkdtemp(prefix="rhv-bench-")
    project = os.path.join(folder, "bench-10000-clips.rhvproj")
    python_out = os.path.join(folder, "python-dump.json")
    env = dict(os.environ, RHV_BENCH_PROJECT_FILE=project)
    pin = ["taskset", "-c", core]
    cpu = {name: [] for name in list(OURS) + list(PYTHON)}
    wall = {name: [] for name in cpu}
    for _ in range(rounds):
        run = subprocess.run(
            pin + [bench, "--benchmark_format=json", f"--benchmark_repetitions={RUNS_PER_ROUND}",
                   "--benchmark_filter=^(" + "|".join(OURS) + ")$"],
            env=env, check=True, capture_output=True, text=True)
        for entry in json.loads(run.stdout)["benchmarks"]:
            if entry.get("run_type") == "iteration":
                cpu[entry["run_name"]].append(entry["cpu_time"])  # milliseconds
                wall[entry["run_name"]].append(entry["real_time"])
        timing = subprocess.run(
            pin + [sys.executable, "-c", PYTHON_SIDE, project, python_out, str(RUNS_PER_ROUND)],
            check=True, capture_output=True, text=True)
        for name, pairs in json.loads(timing.stdout).items():
            cpu[name] += [seconds * 1000 for seconds, _ in pairs]
            wall[name] += [seconds * 1000 for _, seconds in pairs]

    median = {name: statistics.median(values) for name, values in cpu.items()}
    median_wall = {name: statistics.median(values) for name, values in wall.items()}
    print(f"project file: {os.path.getsize(project) / 1e6:.1f} MB, 10000 clips; "
          f"{rounds} rounds of {RUNS_PER_ROUND} runs a side, one thread, core {core}")
    print(f"{'':50s} {'CPU ms':>9s} {'wall ms':>9s}")
    for name, label in list(OURS.items()) + list(PYTHON.items()):
        print(f"{label:50s} {median[name]:9.1f} {median_wall[name]:9.1f}")
    for ours, python in [("BM_OpenProject", "load"), ("BM_WriteProjectFile", "dump"),
                         ("BM_WriteProjectFile", "dumps"), ("BM_SaveProject", "dump")]:
        print(f"{OURS[ours].split(':')[0]} is {median[python] / median[ours]:5.2f}x as fast as "
              f"{PYTHON[python].removeprefix('python ')} (CPU; wall "
              f"{median_wall[python] / median_wall[ours]:.2f}x)")
    shutil.rmtree(folder)


if __name__ == "__main__":
    main()
