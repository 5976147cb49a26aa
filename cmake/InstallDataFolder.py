#!/usr/bin/env python3
"""Run by `cmake --install` after the shared data folder got its shipped files: points each plug-in
format at that folder by a link "Korvane.data.lnk" and moves into it what a user made in the data
folders that older installs put beside each plug-in file.

  InstallDataFolder.py --shipped SRC [--also-shipped REL]... --shared DIR --link-target DIR
                       --place FORMAT OLD_FOLDER LINK [--place ...]

SRC is the source tree's data folder (what the install ships); REL a path below it that the install
adds (the font). DIR is the shared data folder as it lies on disk now (below DESTDIR), the link
target the same folder where it will be used. Each place names a format, the data folder an older
install left for it and the link to make.

Whatever below an old folder the install does not ship is the user's: it moves to the same place in
the shared folder unless something of that name is there already; then it is kept beside it under a
name with the format's ("Bass (VST3).vkp"); a file equal to the one there is kept once. A database
goes together with its "-wal", "-shm", "-journal" and ".lock" files. The old folder's shipped copies
are removed only when nothing of the user's is left in it; otherwise the install fails and says what
stayed. A link or old folder of the user's own (older installs made no links) is left as it is.
"""

import argparse
import filecmp
import os
import shutil
import sys

COMPANIONS = ("-wal", "-shm", "-journal", ".lock")
# What older installs shipped that the source tree no longer holds: shipped copies too.
FORMERLY_SHIPPED = ("Data/Images/Icons/Kv_Next.svg", "Data/Images/Icons/Kv_Prev.svg", "Data/Scripts/Korvane.nksmap",
                    "Data/Scripts/Korvane_Presets.tags")


def say(text):
    print("-- Korvane.data: " + text, flush=True)


def shipped_paths(source, extra):
    files, folders = set(), {""}
    for folder, dirs, names in os.walk(source):
        rel = os.path.relpath(folder, source)
        rel = "" if rel == "." else rel
        folders.add(rel)
        for name in names:
            files.add(os.path.join(rel, name))
    for rel in list(extra) + list(FORMERLY_SHIPPED):
        files.add(rel)
        parent = os.path.dirname(rel)
        while parent:
            folders.add(parent)
            parent = os.path.dirname(parent)
    return files, folders


class Migration:
    def __init__(self, files, folders, fmt):
        self.files = files
        self.folders = folders
        self.fmt = fmt
        self.failed = False

    def companions(self, folder, name):
        return [s for s in COMPANIONS if os.path.lexists(os.path.join(folder, name + s))]

    # Names of a listing that move with a database file of the same listing.
    def companion_names(self, folder, names):
        found = set()
        for name in names:
            base = os.path.join(folder, name)
            if os.path.isfile(base) and not os.path.islink(base):
                found.update(name + s for s in COMPANIONS)
        return found

    # A plain file equal to one already in the shared folder, neither with a database's companions.
    def same_file(self, source, target, companions):
        if companions or os.path.islink(source) or os.path.islink(target) or not os.path.isfile(target):
            return False
        if any(os.path.lexists(target + s) for s in COMPANIONS):
            return False
        return filecmp.cmp(source, target, shallow=False)

    def taken(self, path):
        return os.path.lexists(path) or any(os.path.lexists(path + s) for s in COMPANIONS)

    def aside(self, folder, name, is_dir):
        stem, ext = (name, "") if is_dir else os.path.splitext(name)
        n = 1
        while True:
            label = self.fmt if n == 1 else "%s %d" % (self.fmt, n)
            candidate = os.path.join(folder, "%s (%s)%s" % (stem, label, ext))
            if not self.taken(candidate):
                return candidate
            n += 1

    def move(self, source, target, what):
        try:
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.move(source, target)
            say("%s %s -> %s" % (what, source, target))
        except OSError as e:
            say("could not move %s to %s: %s" % (source, target, e))
            self.failed = True

    def merge(self, old, shared, rel):
        try:
            names = sorted(os.listdir(old))
        except OSError as e:
            say("could not read %s: %s" % (old, e))
            self.failed = True
            return
        companions_here = self.companion_names(old, names)
        for name in names:
            try:
                self.merge_entry(old, shared, rel, name, companions_here)
            except OSError as e:
                say("could not move %s: %s" % (os.path.join(old, name), e))
                self.failed = True

    def merge_entry(self, old, shared, rel, name, companions_here):
        r = os.path.join(rel, name)
        source = os.path.join(old, name)
        target = os.path.join(shared, name)
        real_dir = os.path.isdir(source) and not os.path.islink(source)
        if r in self.files and not real_dir:
            return  # a shipped copy: removed with the old folder
        if real_dir:
            if r in self.folders or (os.path.isdir(target) and not os.path.islink(target)):
                self.merge(source, target, r)
            elif not os.path.lexists(target):
                self.move(source, target, "moved")
            else:
                self.move(source, self.aside(shared, name, True), "kept beside a folder of that name:")
            return
        if name in companions_here:
            return  # moves with its database
        companions = self.companions(old, name)
        if not self.taken(target):
            destination, what = target, "moved"
        elif self.same_file(source, target, companions):
            try:
                os.remove(source)
                say("%s is the same as %s: removed" % (source, target))
            except OSError as e:
                say("could not remove %s: %s" % (source, e))
                self.failed = True
            return
        else:
            destination, what = self.aside(shared, name, False), "kept beside a file of that name:"
        self.move(source, destination, what)
        for s in companions:
            self.move(source + s, destination + s, what)


def users_files(old, files):
    """The paths below old that are not shipped copies (folders emptied of them do not count)."""
    left = []
    for folder, dirs, names in os.walk(old):
        rel = os.path.relpath(folder, old)
        rel = "" if rel == "." else rel
        for name in names + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            if os.path.join(rel, name) not in files:
                left.append(os.path.join(folder, name))
    return left


# A link of the user's own (older installs made none) that leads to a folder is kept.
def place_link(link, target):
    if os.path.lexists(link) and not os.path.islink(link):
        say("%s exists and is no link: left as it is; this format does not find %s through it" % (link, target))
        return False
    if os.path.islink(link):
        if os.readlink(link) == target:
            return True
        if os.path.isdir(link):
            say("%s leads to %s: left as it is, and this format uses that folder" % (link, os.readlink(link)))
            return True
        os.remove(link)
        say("replaced the broken link %s" % link)
    os.makedirs(os.path.dirname(link), exist_ok=True)
    os.symlink(target, link)
    say("%s -> %s" % (link, target))
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shipped", required=True)
    parser.add_argument("--also-shipped", action="append", default=[])
    parser.add_argument("--shared", required=True)
    parser.add_argument("--link-target", required=True)
    parser.add_argument("--place", nargs=3, action="append", default=[], metavar=("FORMAT", "OLD", "LINK"))
    args = parser.parse_args()

    files, folders = shipped_paths(args.shipped, args.also_shipped)
    args.shared, args.link_target = os.path.abspath(args.shared), os.path.abspath(args.link_target)
    if not os.path.isdir(os.path.join(args.shared, "Data")):
        say("the shared folder %s has no Data folder: nothing moved" % args.shared)
        return 1
    ok = True
    for fmt, old, link in args.place:
        if os.path.islink(old):
            say("%s is a link of yours (to %s): left as it is, and %s uses it" % (old, os.readlink(old), fmt))
        elif os.path.isdir(old):
            say("moving what you made in %s into %s" % (old, args.shared))
            migration = Migration(files, folders, fmt)
            migration.merge(old, args.shared, "")
            left = users_files(old, files)
            if migration.failed or left:
                for path in left:
                    say("stays: %s" % path)
                say("%s is kept (and %s goes on using it) until what stays in it is moved by hand" % (old, fmt))
                ok = False
            else:
                try:
                    shutil.rmtree(old)
                    say("removed the shipped copies in %s" % old)
                    parent = os.path.dirname(old)
                    if os.path.basename(parent) == "Resources" and not os.listdir(parent):
                        os.rmdir(parent)
                except OSError as e:
                    say("could not remove %s: %s; %s goes on using it" % (old, e, fmt))
                    ok = False
        ok = place_link(link, args.link_target) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
