#!/usr/bin/env python3
"""Kills `vantiro --refresh` at random moments, a few hundred times, and counts
what a kill may leave behind in the data folder: documents that no longer
parse (index.xml, saved with a flush, and the feed copies in rss/, saved
without one) and temporary files of cut-short saves that a following start
does not clear. Both counts must be zero.

The feeds come from a server on 127.0.0.1 started by this script; every copy
is made due again before each run, so each run downloads and saves them all
and a kill lands in a save often.

Usage: bench/kill_during_save.py [--program build/vantiro] [--kills 300] [--feeds 20] [--items 2000]
(--kills: how many runs are killed before their end; at most four times as many runs)
"""

import argparse
import http.server
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import xml.etree.ElementTree as ET

TEMPORARY = re.compile(r"^\..+\.tmp-\d+-\d+$")


def feed(items):
    entries = "".join(
        "<item><title>条目 %d</title><link>http://e.test/%d</link>"
        "<description>%s</description></item>" % (i, i, "说明" * 20)
        for i in range(items)
    )
    return ('<?xml version="1.0" encoding="utf-8"?><rss version="2.0"><channel>'
            "<title>t</title>%s</channel></rss>" % entries).encode("utf-8")


def serve(body):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/xml; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def documents(data):
    yield os.path.join(data, "index.xml")
    rss = os.path.join(data, "rss")
    if os.path.isdir(rss):
        for name in os.listdir(rss):
            if name.endswith(".xml") and not name.startswith("."):
                yield os.path.join(rss, name)


def corrupt(data):
    bad = []
    for path in documents(data):
        try:
            ET.parse(path)
        except (ET.ParseError, OSError):
            bad.append(path)
    return bad


def temporaries(data):
    found = []
    for folder in (data, os.path.join(data, "rss"), os.path.join(data, "fav"), os.path.join(data, "url")):
        if os.path.isdir(folder):
            found += [os.path.join(folder, n) for n in os.listdir(folder) if TEMPORARY.match(n)]
    return found


def make_due(data):
    old = time.time() - 3600
    for path in documents(data):
        if os.path.basename(os.path.dirname(path)) == "rss":
            os.utime(path, (old, old))


def run(program, data, env, kill_after=None):
    process = subprocess.Popen([program, "--refresh", "--data-dir", data], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if kill_after is None:
        return process.wait(timeout=300)
    try:
        return process.wait(timeout=kill_after)
    except subprocess.TimeoutExpired:
        process.send_signal(signal.SIGKILL)
        process.wait(timeout=60)
        return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=os.path.join(os.path.dirname(__file__), "..", "build", "vantiro"))
    parser.add_argument("--kills", type=int, default=300)
    parser.add_argument("--feeds", type=int, default=20)
    parser.add_argument("--items", type=int, default=2000)
    args = parser.parse_args()

    server = serve(feed(args.items))
    base = "http://127.0.0.1:%d" % server.server_address[1]
    with tempfile.TemporaryDirectory() as data, tempfile.TemporaryDirectory() as config:
        env = dict(os.environ, XDG_CONFIG_HOME=config, QT_QPA_PLATFORM="offscreen")
        children = "".join('<TreeNode Title="新闻 %d" Rss="%s/feed/%d"/>' % (i, base, i)
                           for i in range(args.feeds))
        with open(os.path.join(data, "index.xml"), "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="utf-8"?><Tree><TreeNode Title="Feeds">%s'
                    "</TreeNode></Tree>" % children)

        start = time.monotonic()
        status = run(args.program, data, env)
        whole_run = time.monotonic() - start
        if status != 0:
            print("the first, uninterrupted run failed with status %s" % status)
            return 1

        rng = random.Random(1)
        runs = 0
        killed = 0
        seen_temporaries = 0
        corrupt_documents = 0
        # Bounded: a run that ends before its kill counts as a run, not a kill.
        while killed < args.kills and runs < 4 * args.kills:
            runs += 1
            make_due(data)
            if run(args.program, data, env, kill_after=rng.uniform(0.0, whole_run)) is None:
                killed += 1
            seen_temporaries += len(temporaries(data))
            bad = corrupt(data)
            corrupt_documents += len(bad)
            for path in bad:
                print("corrupt after a kill: %s" % path)

        # One start that is not killed clears what the kills left.
        run(args.program, data, env)
        stray = temporaries(data)
        for path in stray:
            print("stray after a clean start: %s" % path)
        corrupt_documents += len(corrupt(data))

    print("one whole refresh of %d feeds x %d items: %.2f s" % (args.feeds, args.items, whole_run))
    print("runs: %d, killed before the end: %d" % (runs, killed))
    print("temporary files seen right after a kill (cleared by the next start): %d" % seen_temporaries)
    print("corrupt documents: %d" % corrupt_documents)
    print("stray files after a clean start: %d" % len(stray))
    server.shutdown()
    return 0 if corrupt_documents == 0 and not stray else 1


if __name__ == "__main__":
    sys.exit(main())
