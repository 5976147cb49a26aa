#!/usr/bin/env python3
"""The install's data folder step (cmake/InstallDataFolder.py) on small trees, for what the whole
install test does not meet: links and old folders of the user's own, files older installs shipped,
a folder whose name is taken by a file, and a move that fails (the old folder then stays whole).

  install_data_folder_script_test.py SCRIPT
"""

import os
import shutil
import subprocess
import sys
import tempfile

FAILURES = []


def check(ok, text):
    if not ok:
        FAILURES.append(text)
        print("FAILED: " + text)


def write(path, text="x"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(here, n), folder) for here, _, names in os.walk(folder) for n in names)


class Tree:
    def __init__(self, temp, name):
        self.root = os.path.join(temp, name)
        self.source = os.path.join(self.root, "source", "Korvane.data")
        self.shared = os.path.join(self.root, "share", "Korvane.data")
        self.plugins = os.path.join(self.root, "clap")
        self.old = os.path.join(self.plugins, "Korvane.data")
        self.link = os.path.join(self.plugins, "Korvane.data.lnk")
        for tree in (self.source, self.shared):
            write(os.path.join(tree, "Data/Scripts/Korvane.txt"), "skin")
            write(os.path.join(tree, "Presets/Korvane/Bass/Deep.vkp"), "factory")
        os.makedirs(self.plugins)

    def old_install(self):
        shutil.copytree(self.source, self.old)

    def run(self, script):
        run = subprocess.run([sys.executable, script, "--shipped", self.source, "--shared", self.shared,
                              "--link-target", self.shared, "--place", "CLAP", self.old, self.link],
                             capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr


def users_link_is_kept(t, script):
    own = os.path.join(t.root, "elsewhere", "Korvane.data")
    os.makedirs(os.path.join(own, "Data"))
    os.symlink(own, t.link)
    rc, out = t.run(script)
    check(rc == 0 and os.readlink(t.link) == own, "a link of the user's own was replaced:\n" + out)


def broken_link_is_replaced(t, script):
    os.symlink(os.path.join(t.root, "gone"), t.link)
    rc, out = t.run(script)
    check(rc == 0 and os.readlink(t.link) == t.shared, "a broken link was not replaced:\n" + out)


def users_old_folder_link_is_left(t, script):
    own = os.path.join(t.root, "elsewhere", "Korvane.data")
    write(os.path.join(own, "UserPresets/Korvane/Mine.vkp"))
    os.symlink(own, t.old)
    rc, out = t.run(script)
    check(rc == 0 and os.readlink(t.old) == own and os.path.exists(os.path.join(own, "UserPresets/Korvane/Mine.vkp")),
          "an old folder that is a link of the user's was touched:\n" + out)


def formerly_shipped_files_are_not_moved(t, script):
    t.old_install()
    write(os.path.join(t.old, "Data/Images/Icons/Kv_Next.svg"), "<svg/>")
    rc, out = t.run(script)
    check(rc == 0 and not os.path.lexists(t.old), "the old folder stayed:\n" + out)
    check(files_below(t.shared) == ["Data/Scripts/Korvane.txt", "Presets/Korvane/Bass/Deep.vkp"],
          "shipped copies moved into the shared folder: %s" % files_below(t.shared))


def folder_whose_name_is_a_file_is_kept_beside(t, script):
    t.old_install()
    write(os.path.join(t.old, "UserPresets/Korvane/Pads/Warm.vkp"), "warm")
    write(os.path.join(t.shared, "UserPresets/Korvane/Pads"), "a file")
    rc, out = t.run(script)
    check(rc == 0, "the install failed:\n" + out)
    with open(os.path.join(t.shared, "UserPresets/Korvane/Pads (CLAP)/Warm.vkp"), encoding="utf-8") as f:
        check(f.read() == "warm", "the folder was not kept beside the file")


def failed_move_keeps_the_old_folder_whole(t, script):
    t.old_install()
    write(os.path.join(t.old, "Presets/Korvane/MIDI Programs/Prog.vkp"), "program")
    # A shipped folder of the shared tree that is a file: nothing can move below it.
    shutil.rmtree(os.path.join(t.shared, "Presets"))
    write(os.path.join(t.shared, "Presets"), "not a folder")
    before = files_below(t.old)
    rc, out = t.run(script)
    check(rc != 0, "a failed move was reported as success:\n" + out)
    check(files_below(t.old) == before, "the old folder lost files: %s" % files_below(t.old))
    check("stays: " in out and "Prog.vkp" in out, "the install did not say what stayed:\n" + out)


def main():
    script = sys.argv[1]
    temp = tempfile.mkdtemp(prefix="korvane-data-step-")
    try:
        for case in (users_link_is_kept, broken_link_is_replaced, users_old_folder_link_is_left,
                     formerly_shipped_files_are_not_moved, folder_whose_name_is_a_file_is_kept_beside,
                     failed_move_keeps_the_old_folder_whole):
            before = len(FAILURES)
            case(Tree(temp, case.__name__), script)
            print("%s: %s" % (case.__name__, "ok" if len(FAILURES) == before else "FAILED"))
    finally:
        shutil.rmtree(temp, ignore_errors=True)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
