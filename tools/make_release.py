#!/usr/bin/env python3
"""Makes the release that the application's update flow downloads.

    tools/make_release.py <built folder> --version X.Y.Z [--min-supported X.Y.Z]
                          [--notes-file F] [--build N] [--out DIR]

Writes into DIR (default: the current folder):
  lumara-laundry-<version>-windows.zip   the folder's contents at the archive's root
  lumara-laundry-<version>-windows.zip.sha256   in sha256sum's format
  release-<version>.json                 the release manifest served on /v1/app

The archive depends only on the files' names and bytes: entries in sorted order,
one fixed time stamp and fixed permissions, so the same folder gives the same
bytes on every run. Nothing is written when an argument is refused (exit code 2);
each output is written under a temporary name and renamed at the end.
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import sys
import tempfile
import zipfile

EXE_NAME = "lumara-laundry.exe"
# The earliest time a zip entry can carry; any fixed value would do.
FIXED_TIME = (1980, 1, 1, 0, 0, 0)
FILE_MODE = 0o100644
DIR_MODE = 0o040755
# The application reads each version part as a signed 64-bit integer.
MAX_PART = 2**63 - 1
VERSION = re.compile(r"(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)", re.ASCII)


class Refused(Exception):
    pass


class Parser(argparse.ArgumentParser):
    def error(self, message):
        raise Refused(message)


def parse_version(text, what):
    # The application compares versions part by part as integers and reads anything
    # else as 0, so only plain X.Y.Z with decimal parts means what it says.
    m = VERSION.fullmatch(text)
    if not m or any(int(p) > MAX_PART for p in m.groups()):
        raise Refused(f"{what} {text!r} is not three dot-separated decimal numbers "
                      "without leading zeros, such as 1.5.0")
    return tuple(int(p) for p in m.groups())


def read_notes(path):
    try:
        with open(path, encoding="utf-8-sig") as f:
            text = f.read()
    except FileNotFoundError:
        raise Refused(f"notes file {path!r} does not exist")
    except UnicodeDecodeError:
        raise Refused(f"notes file {path!r} is not UTF-8 text")
    except OSError as e:
        raise Refused(f"notes file {path!r} cannot be read: {e.strerror}")
    return [line.strip() for line in text.splitlines() if line.strip()]


def collect(folder):
    """The archive's entries as (name, path or None for a folder), sorted by name."""
    def unreadable(error):
        raise error

    entries = []
    for root, dirs, files in os.walk(folder, onerror=unreadable):
        rel = os.path.relpath(root, folder)
        prefix = "" if rel == "." else rel.replace(os.sep, "/") + "/"
        if prefix and not dirs and not files:
            entries.append((prefix, None))  # an empty folder keeps its place
        for name in files:
            path = os.path.join(root, name)
            if not os.path.isfile(path):
                raise Refused(f"{path!r} is not a regular file")
            entries.append((prefix + name, path))
    entries.sort(key=lambda e: e[0])
    return entries


def check_folder(folder, out):
    if not os.path.isdir(folder):
        raise Refused(f"built folder {folder!r} does not exist or is not a folder")
    if not os.listdir(folder):
        raise Refused(f"built folder {folder!r} is empty")
    if not os.path.isfile(os.path.join(folder, EXE_NAME)):
        raise Refused(f"built folder {folder!r} has no {EXE_NAME} at its top")
    real_folder, real_out = os.path.realpath(folder), os.path.realpath(out)
    if os.path.commonpath([real_folder, real_out]) == real_folder:
        # The next run would pack this run's outputs.
        raise Refused(f"output folder {out!r} lies inside the built folder {folder!r}")


def write_zip(target, entries):
    with zipfile.ZipFile(target, "w", compression=zipfile.ZIP_DEFLATED, compresslevel=9) as zf:
        for name, path in entries:
            info = zipfile.ZipInfo(name, date_time=FIXED_TIME)
            info.create_system = 3  # Unix, so the fixed modes read the same everywhere
            if path is None:
                info.external_attr = (DIR_MODE << 16) | 0x10
                zf.writestr(info, b"")
                continue
            info.external_attr = FILE_MODE << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            info.file_size = os.path.getsize(path)
            with open(path, "rb") as src, zf.open(info, "w") as dst:
                shutil.copyfileobj(src, dst, 1 << 20)


def sha256_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()


def main(argv):
    parser = Parser(prog="make_release.py", description="Makes the Windows release archive and its manifest.")
    parser.add_argument("folder", help="the built application folder, with lumara-laundry.exe at its top")
    parser.add_argument("--version", required=True, help="the release's version, X.Y.Z")
    parser.add_argument("--min-supported", help="the oldest version still allowed to run (default: the version)")
    parser.add_argument("--notes-file", help="release notes, one a line, UTF-8")
    parser.add_argument("--build", type=int, help="the build number")
    parser.add_argument("--out", default=".", help="where the outputs go (default: the current folder)")
    args = parser.parse_args(argv)

    version = parse_version(args.version, "version")
    min_supported = args.min_supported if args.min_supported is not None else args.version
    if parse_version(min_supported, "minimum supported version") > version:
        raise Refused(f"minimum supported version {min_supported!r} is above the version {args.version!r}")
    notes = read_notes(args.notes_file) if args.notes_file is not None else []
    check_folder(args.folder, args.out)
    entries = collect(args.folder)

    zip_name = f"lumara-laundry-{args.version}-windows.zip"
    outputs = [os.path.join(args.out, n) for n in (zip_name, zip_name + ".sha256", f"release-{args.version}.json")]
    os.makedirs(args.out, exist_ok=True)
    temps = []
    try:
        for final in outputs:
            fd, temp = tempfile.mkstemp(prefix="." + os.path.basename(final) + ".", suffix=".tmp", dir=args.out)
            os.close(fd)
            temps.append(temp)
        write_zip(temps[0], entries)
        digest = sha256_of(temps[0])
        with open(temps[1], "w", encoding="utf-8", newline="\n") as f:
            f.write(f"{digest}  {zip_name}\n")
        manifest = {"latest": args.version, "min_supported": min_supported, "notes": notes}
        if args.build is not None:
            manifest["build"] = args.build
        # "size" lets the program refuse an answer longer than the archive.
        manifest["windows"] = {"file": zip_name, "sha256": digest, "size": os.path.getsize(temps[0])}
        with open(temps[2], "w", encoding="utf-8", newline="\n") as f:
            f.write(json.dumps(manifest, ensure_ascii=False, indent=2) + "\n")
        # The manifest last: once it is there, what it names is there too.
        for temp, final in list(zip(temps, outputs)):
            os.chmod(temp, 0o644)  # mkstemp makes them private
            os.replace(temp, final)
            temps.remove(temp)
    finally:
        for temp in temps:
            try:
                os.remove(temp)
            except OSError:
                pass
    for path in outputs:
        print(os.path.abspath(path))


if __name__ == "__main__":
    sys.stdout.reconfigure(errors="backslashreplace")
    try:
        main(sys.argv[1:])
    except Refused as e:
        print(f"make_release.py: refused: {e}", file=sys.stderr)
        sys.exit(2)
    except OSError as e:
        print(f"make_release.py: failed: {e}", file=sys.stderr)
        sys.exit(1)
