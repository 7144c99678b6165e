#!/usr/bin/env python3
"""Runs the project file benchmark and times Python's json.load on the very file it opened.

Usage: compare_with_json_load.py <path of rhv_project_file_bench> [repetitions]
Prints the CPU times of our write and open, of json.load and how many times faster our open is.
"""
import json
import os
import subprocess
import sys
import tempfile


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    bench = sys.argv[1]
    repetitions = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    folder = tempfile.mkdtemp(prefix="rhv-bench-")
    project = os.path.join(folder, "bench-10000-clips.rhvproj")
    env = dict(os.environ, RHV_BENCH_PROJECT_FILE=project)
    run = subprocess.run(
        ["taskset", "-c", "2-7", bench, "--benchmark_format=json",
         f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true"],
        env=env, check=True, capture_output=True, text=True)
    medians = {}
    for entry in json.loads(run.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            # CPU time: the machine is shared, and waiting for a core is not our cost.
            medians[entry["run_name"]] = entry["cpu_time"]  # milliseconds
    # json.load alone, in a fresh interpreter, median CPU time of the same number of runs.
    timing = subprocess.run(
        ["taskset", "-c", "2-7", "python3", "-c",
         "import json, statistics, sys, time\n"
         "times = []\n"
         "for _ in range(int(sys.argv[2])):\n"
         "    start = time.process_time()\n"
         "    with open(sys.argv[1], 'rb') as f: json.load(f)\n"
         "    times.append(time.process_time() - start)\n"
         "print(statistics.median(times) * 1000)\n",
         project, str(repetitions)],
        check=True, capture_output=True, text=True)
    python_ms = float(timing.stdout)
    size = os.path.getsize(project)
    write_ms = medians["BM_WriteProject"]
    open_ms = medians["BM_OpenProject"]
    print(f"project file: {size / 1e6:.1f} MB, 10000 clips")
    print(f"write (document + text):          {write_ms:8.1f} ms")
    print(f"open (read, parse, check, build): {open_ms:8.1f} ms")
    print(f"python json.load alone:           {python_ms:8.1f} ms")
    print(f"open is {python_ms / open_ms:.2f}x as fast as json.load")
    os.remove(project)
    os.rmdir(folder)


if __name__ == "__main__":
    main()
