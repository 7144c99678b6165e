#!/usr/bin/env python3
"""Tests of check_layers.py's refusal of threads started without crl::platform::StartThread.

Each case writes a small source tree into a temporary folder and runs the check over it.
Usage: check_layers_test.py (run by CTest as layers.check_self_test)
"""

import io
import json
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import check_layers  # noqa: E402


def write_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class RawThreadStartsTest(unittest.TestCase):
    # (what the case is, files of the tree, the findings expected as "path:line")
    CASES = [
        ("a temporary std::thread",
         {"media/queue.cpp": "void F() {\n  std::thread([] {}).detach();\n}\n"},
         ["media/queue.cpp:2"]),
        ("a named std::thread built with a body",
         {"audio/worker.cpp": "void F() {\n  std::thread t(&Run, this);\n  std::thread u{Body};\n}\n"},
         ["audio/worker.cpp:2", "audio/worker.cpp:3"]),
        ("std::jthread, pthread_create and std::async",
         {"gpu/pool.cpp": "std::jthread j;\nvoid F() {\n  pthread_create(&t, nullptr, Main, nullptr);\n"
                          "  auto f = std::async(std::launch::async, Work);\n}\n"},
         ["gpu/pool.cpp:1", "gpu/pool.cpp:3", "gpu/pool.cpp:4"]),
        ("a member started in its constructor's initializer list",
         {"platform/writers/writer.h": "class Writer {\n  std::thread worker_;\n};\n",
          "platform/writers/writer.cpp": "Writer::Writer()\n    : worker_([this] { Run(); }) {}\n"},
         ["platform/writers/writer.cpp:2"]),
        ("a vector of threads filled with raw threads",
         {"platform/threads/pool.h": "class Pool {\n  std::vector<std::thread> workers_;\n};\n",
          "platform/threads/pool.cpp": "void Pool::Start() {\n  workers_.emplace_back([this] { Main(); });\n}\n"},
         ["platform/threads/pool.cpp:2"]),
        ("threads started through the helper, and what names std::thread without starting one",
         {"media/queue.h": "class Queue {\n  std::thread worker_;\n  std::vector<std::thread> pool_;\n};\n",
          "media/queue.cpp":
              "Queue::Queue() : worker_(crl::platform::StartThread({\"queue\"}, [] {})) {\n"
              "  pool_.push_back(StartThread({\"pool\"}, [] {}));\n"
              "  std::thread other = platform::StartThread({\"other\"}, [] {});\n"
              "  std::thread empty;\n  worker_ = std::thread();\n"
              "  const std::thread::id id = std::this_thread::get_id();\n"
              "  const unsigned cores = std::thread::hardware_concurrency();\n}\n"},
         []),
        ("words in comments and literals",
         {"ui/splash.cpp": "// std::thread([] {}) would have no signal stack\n"
                           "/* pthread_create(&t, 0, f, 0) */\n"
                           "const char* kText = \"std::thread(\";\n"
                           "const char* kRaw = R\"x(std::async(f))x\";\n"
                           "const char kQuote = '\"'; void F() { std::thread(G).join(); }\n"},
         ["ui/splash.cpp:5"]),
        ("tests, test helpers and the helper itself",
         {"media/tests/queue_test.cpp": "std::thread t([] {});\n",
          "platform/testing/gate.h": "inline void F() { std::thread([] {}).join(); }\n",
          "platform/threads/thread_start.h": "return std::thread([] {});\n"},
         []),
        ("the crash reporter's pthread_create, but no other raw thread there",
         {"platform/crash_handlers/crash_capture.cpp":
              "void F() {\n  pthread_create(&t, &a, Main, nullptr);\n  std::thread([] {}).detach();\n}\n"},
         ["platform/crash_handlers/crash_capture.cpp:3"]),
    ]

    def test_finds_exactly_the_threads_started_without_the_helper(self):
        for name, files, expected in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as root:
                write_tree(root, files)
                found = [p.split(": ")[0] for p in check_layers.raw_thread_starts(root)]
                self.assertEqual(sorted(found), sorted(expected))

    def test_a_raw_thread_fails_the_whole_check(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"media/queue.cpp": "void F() { std::thread([] {}).detach(); }\n"})
            layers = os.path.join(root, "layers.json")
            with open(layers, "w", encoding="utf-8") as f:
                json.dump([{"name": "rhv_media_queue", "kind": "library", "folder": "media",
                            "deps": []}], f)
            out, err = io.StringIO(), io.StringIO()
            with redirect_stdout(out), redirect_stderr(err):
                status = check_layers.main(["check_layers.py", layers, root])
            self.assertEqual(status, 1)
            self.assertIn("media/queue.cpp:1: starts a thread with std::thread", out.getvalue())


if __name__ == "__main__":
    unittest.main()
